/*
 * Triangulates the survey points inside each boundary and keeps locked edges in the result.
 * Boundary vertices are first matched to indices into `points`; each boundary then gets its own
 * vertex table of distinct positions and a set of fixed segments, and the triangles found over
 * that table are mapped back to global indices. A separate step can restore locked edges in such
 * triples by flipping pairs of neighbouring triangles. Triples are plain indices, so `points` must
 * keep its order between the calls that produce them and those that read them.
 */
#include "core/tin/tin_builder.h"

#include "core/geometry/rings.h"
#include "core/tin/constrained_triangulation.h"
#include "core/support/numbers.h"
#include "core/geometry/position_key.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <thread>
#include <unordered_set>

namespace {

// ---- static hash buckets -------------------------------------------------------------

// Items grouped by a cell key, built once: a CSR array over hash buckets.
class CellBuckets {
public:
    // Two passes: the first counts the items of each bucket, the second places them. Counts are
    // stored one slot to the right, so the running sum turns them into start offsets: counts 2, 0,
    // 3 become 0, 2, 2, 5, and bucket b occupies start_[b] up to start_[b + 1].
    void build(const std::vector<std::pair<CellKey, int>>& items) {
        std::size_t buckets = 16;
        // The bucket count stays a power of two, so that masking the hash can replace a modulo,
        // and at least twice the item count: 10 items get 32 buckets.
        while (buckets < items.size() * 2)
            buckets <<= 1;
        mask_ = buckets - 1;
        start_.assign(buckets + 1, 0);
        for (const auto& it : items)
            ++start_[(CellKeyHash()(it.first) & mask_) + 1];
        for (std::size_t b = 0; b < buckets; ++b)
            start_[b + 1] += start_[b];
        entries_.resize(items.size());
        // A moving copy of the offsets, because start_ itself must stay intact for the lookups.
        // Items with the same key keep their input order.
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (const auto& it : items)
            entries_[fill[CellKeyHash()(it.first) & mask_]++] = it;
    }
    // Calls f with the value of each item stored under the key. Different keys can share a bucket,
    // hence the comparison of the full key. Before build() there are no offsets and nothing is
    // visited.
    template <class F>
    void for_each(const CellKey& key, F&& f) const {
        if (start_.empty())
            return;
        const std::size_t b = CellKeyHash()(key) & mask_;
        for (int i = start_[b]; i < start_[b + 1]; ++i)
            if (entries_[i].first == key)
                f(entries_[i].second);
    }

private:
    std::size_t mask_ = 0;
    std::vector<int> start_;
    std::vector<std::pair<CellKey, int>> entries_;
};

// Rounds down rather than toward zero, so the cells on both sides of zero have equal width: with
// size 1, -0.5 falls in cell -1 and 0.5 in cell 0. Truncation would put both in cell 0.
CellKey cell_of(double east, double north, double size) {
    return {std::int64_t(std::floor(east / size)), std::int64_t(std::floor(north / size))};
}

// ---- vertex table ------------------------------------------------------------------------

// A boundary's vertex table: positions keyed exactly; the first global index that brings a
// position owns the vertex.
class VertexTable {
public:
    // The slot count is a power of two of at least twice the expected vertices, so 100 expected
    // vertices give 256 slots.
    explicit VertexTable(std::size_t expected) {
        std::size_t cap = 64;
        while (cap < expected * 2)
            cap <<= 1;
        slots_.assign(cap, -1);
        positions_.reserve(expected);
        owners_.reserve(expected);
    }

    // Returns the local vertex number for a position, creating it if it is new. When the position
    // is already present, its number comes back and the owner stays as it was, so the order of the
    // calls decides which global index represents coinciding points.
    int add(int global_index, const PlanPosition& at) {
        // Keeps the slots at most half full, which also guarantees the empty slot that ends the
        // probe loop below. With 64 slots, the 33rd vertex triggers growth, since 33 * 2 > 64.
        if ((positions_.size() + 1) * 2 > slots_.size())
            grow();
        const PositionKey key(at);
        std::size_t mask = slots_.size() - 1;
        std::size_t s = PositionKeyHash()(key) & mask;
        while (slots_[s] != -1) {
            const PlanPosition& p = positions_[slots_[s]];
            if (PositionKey(p) == key)
                return slots_[s];
            s = (s + 1) & mask;
        }
        slots_[s] = int(positions_.size());
        positions_.push_back(at);
        owners_.push_back(global_index);
        return slots_[s];
    }

    std::size_t size() const { return positions_.size(); }
    const std::vector<PlanPosition>& positions() const { return positions_; }
    int owner(int vertex) const { return owners_[vertex]; }

private:
    // Only the slots are rebuilt; vertex numbers index positions_ and owners_, which do not move,
    // so numbers handed out earlier stay valid. The stored positions are already distinct, so
    // reinsertion needs no key comparison.
    void grow() {
        std::vector<int> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, -1);
        const std::size_t mask = slots_.size() - 1;
        for (int v : old) {
            if (v == -1)
                continue;
            std::size_t s = PositionKeyHash()(PositionKey(positions_[v])) & mask;
            while (slots_[s] != -1)
                s = (s + 1) & mask;
            slots_[s] = v;
        }
    }

    // Open-addressing table of vertex numbers, with -1 for an empty slot. positions_ and owners_
    // run parallel and are indexed by vertex number.
    std::vector<int> slots_;
    std::vector<PlanPosition> positions_;
    std::vector<int> owners_;
};

// Unordered segment pairs, each kept once.
class SegmentSet {
public:
    // The smaller index goes in the upper 32 bits of the key, so (7, 3) and (3, 7) count as one
    // segment; the direction added first is the one kept. A segment whose ends fell on the same
    // vertex has no length and is dropped.
    void add(int a, int b) {
        if (a == b)
            return;
        const std::uint64_t key = (std::uint64_t(std::uint32_t(std::min(a, b))) << 32) |
                                  std::uint32_t(std::max(a, b));
        if (keys_.insert(key).second)
            segments_.push_back({a, b});
    }
    const std::vector<IndexPair>& segments() const { return segments_; }

private:
    std::unordered_set<std::uint64_t> keys_;
    std::vector<IndexPair> segments_;
};

// Two positions are the same end when each coordinate lies within 1e-08 + 1e-05 m of the
// outline vertex's. The tolerance is absolute: scaled by the coordinate, it would reach tens
// of metres at survey northings and let a locked edge skip the crossing test of the outline
// edges near its ends.
bool same_end(const PlanPosition& p, const PlanPosition& outline_vertex) {
    constexpr double tolerance = 1e-08 + 1e-05;
    return std::fabs(p.east - outline_vertex.east) <= tolerance &&
           std::fabs(p.north - outline_vertex.north) <= tolerance;
}

// The last point of `points` bearing each of the given names.
QHash<QString, int> last_with_names(const std::vector<PointPtr>& points, const QSet<QString>& names) {
    QHash<QString, int> out;
    if (names.isEmpty())
        return out;
    // Walks forward and lets each insert overwrite the previous one, which is what makes the last
    // bearer win. Null points are skipped, and a name nobody bears has no entry in the result.
    for (int i = 0; i < int(points.size()); ++i)
        if (points[i] && names.contains(points[i]->name))
            out.insert(points[i]->name, i);
    return out;
}

// Which points lie inside: split over a few threads for large surveys.
std::vector<char> inside_mask(const std::vector<PointPtr>& points, const RingInsideTest& inside) {
    // One char per point, not vector<bool>, whose packed bits would make neighbouring threads
    // write to the same byte. Null points stay 0.
    std::vector<char> mask(points.size(), 0);
    auto work = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const Point* p = points[i].get();
            mask[i] = p && inside.contains(plan_position(*p));
        }
    };
    const std::size_t n = points.size();
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    // Below 100000 points a single thread does the work; above that there is one part per 50000
    // points, capped at 8 and at the hardware's thread count. 100000 points therefore give at most
    // 2 parts.
    const std::size_t parts = n < 100000 ? 1 : std::min<std::size_t>(std::min(hw, 8u), n / 50000);
    if (parts <= 1) {
        work(0, n);
        return mask;
    }
    std::vector<std::thread> threads;
    // Rounded up so that the parts cover every point: 100001 points in 2 parts give chunks of
    // 50001, and the second ends early at n. The calling thread takes the first chunk itself. The
    // workers refer to local variables, so they must be joined before the function returns.
    const std::size_t chunk = (n + parts - 1) / parts;
    for (std::size_t k = 1; k < parts; ++k)
        threads.emplace_back(work, std::min(n, k * chunk), std::min(n, (k + 1) * chunk));
    work(0, std::min(n, chunk));
    for (std::thread& t : threads)
        t.join();
    return mask;
}

// Lexicographic order of ascending triples: counting sort on the first index, then the
// small runs that share it.
void sort_triples(std::vector<IndexTriple>& triples, std::size_t index_count) {
    // Counting needs an array as long as the index range, which does not pay off for few triples
    // or sparse indices: 5000 triples over 50000 points exceed the factor of 8 and are sorted
    // directly. Both paths give the same order. The counting path needs every first index to lie
    // in 0 to index_count - 1.
    if (triples.size() < 4096 || index_count > triples.size() * 8) {
        std::sort(triples.begin(), triples.end());
        return;
    }
    std::vector<int> start(index_count + 1, 0);
    for (const IndexTriple& t : triples)
        ++start[t[0] + 1];
    for (std::size_t i = 0; i < index_count; ++i)
        start[i + 1] += start[i];
    std::vector<IndexTriple> sorted(triples.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (const IndexTriple& t : triples)
        sorted[fill[t[0]]++] = t;
    for (std::size_t i = 0; i < index_count; ++i)
        if (start[i + 1] - start[i] > 1)
            std::sort(sorted.begin() + start[i], sorted.begin() + start[i + 1]);
    triples.swap(sorted);
}

}  // namespace

// ---- boundary-vertex resolution --------------------------------------------------------------

std::vector<std::vector<int>> resolve_boundary_vertices(const std::vector<PointPtr>& points,
                                                        const std::vector<SurfaceBoundary>& boundaries) {
    // One boundary vertex on its way to an index into `points`; -1 means not found yet. A vertex
    // goes through the stages below in turn, by object, by name and by position, and the first
    // stage that finds it settles it.
    struct Query {
        const Point* point = nullptr;
        int resolved = -1;
    };
    std::vector<std::vector<Query>> queries(boundaries.size());
    std::unordered_map<const Point*, int> first_place;
    for (std::size_t b = 0; b < boundaries.size(); ++b) {
        for (const PointPtr& p : boundaries[b]) {
            queries[b].push_back({p.get(), -1});
            if (p)
                first_place.emplace(p.get(), -1);
        }
    }

    // The very same object.
    if (!first_place.empty()) {
        // Only the first occurrence is recorded, because a place that is no longer -1 is left
        // alone. Null points match nothing, as no null key was entered above.
        for (int i = 0; i < int(points.size()); ++i) {
            auto it = first_place.find(points[i].get());
            if (it != first_place.end() && it->second == -1)
                it->second = i;
        }
    }
    QSet<QString> wanted_names;
    for (auto& ring : queries)
        for (Query& q : ring) {
            if (!q.point)
                continue;
            q.resolved = first_place[q.point];
            if (q.resolved == -1 && !q.point->name.isEmpty())
                wanted_names.insert(q.point->name);
        }

    // The last point with the name.
    const QHash<QString, int> by_name = last_with_names(points, wanted_names);
    // Holds pointers into `queries`, whose vectors must not be resized from here on. A vertex
    // whose name has no bearer in `points` ends up here just like an unnamed one.
    std::vector<Query*> positional;
    for (auto& ring : queries)
        for (Query& q : ring) {
            if (!q.point || q.resolved != -1)
                continue;
            if (!q.point->name.isEmpty()) {
                auto it = by_name.find(q.point->name);
                if (it != by_name.end()) {
                    q.resolved = it.value();
                    continue;
                }
            }
            positional.push_back(&q);
        }

    // By position: the last point with the same position rounded to 6 decimals, else the
    // first within 1e-06. Both lie within about 1e-06, so only points in the cells around a
    // query are compared.
    if (!positional.empty()) {
        // Ten times wider than the 1e-06 reach, so a match can lie at most one cell away from the
        // query.
        constexpr double cell = 1e-05;
        std::vector<std::pair<CellKey, int>> items;
        struct Wanted {
            double e, n, re, rn;
            int rounded = -1, near = -1;
        };
        std::vector<Wanted> wanted;
        for (Query* q : positional) {
            const int id = int(wanted.size());
            wanted.push_back({q->point->east, q->point->north, round6(q->point->east),
                              round6(q->point->north)});
            const CellKey c = cell_of(q->point->east, q->point->north, cell);
            // Each query is entered in its own cell and the eight around it, so that a survey
            // point needs just one lookup, in its own cell, and meets a query at most once.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    items.push_back({CellKey{c.x + dx, c.y + dy}, id});
        }
        CellBuckets buckets;
        buckets.build(items);
        for (int i = 0; i < int(points.size()); ++i) {
            const Point* p = points[i].get();
            if (!p)
                continue;
            buckets.for_each(cell_of(p->east, p->north, cell), [&](int id) {
                Wanted& w = wanted[id];
                // `near` keeps the first hit and `rounded` the last. Both are needed because
                // rounding can separate close values: 10.0000004 and 10.0000006 lie 2e-07 apart
                // but round to 10.000000 and 10.000001, so only `near` matches them.
                if (std::fabs(p->east - w.e) <= 1e-06 && std::fabs(p->north - w.n) <= 1e-06 && w.near == -1)
                    w.near = i;
                if (round6(p->east) == w.re && round6(p->north) == w.rn)
                    w.rounded = i;
            });
        }
        for (std::size_t k = 0; k < positional.size(); ++k)
            positional[k]->resolved = wanted[k].rounded != -1 ? wanted[k].rounded : wanted[k].near;
    }

    // Vertices that no stage could place are left out, so a ring can be shorter than its boundary
    // and callers must check its length again. A null vertex is dropped in the same way.
    std::vector<std::vector<int>> out(boundaries.size());
    for (std::size_t b = 0; b < boundaries.size(); ++b)
        for (const Query& q : queries[b])
            if (q.resolved != -1)
                out[b].push_back(q.resolved);
    return out;
}

// ---- per-boundary triangulation ------------------------------------------------------------------

TinTriangulation triangulate_boundaries(const std::vector<PointPtr>& points,
                                        const std::vector<SurfaceBoundary>& boundaries,
                                        const LockedEdgeSet& locked_edges) {
    // Triples are appended boundary by boundary: they are sorted within one boundary but not
    // across the whole result.
    TinTriangulation result;
    const std::vector<std::vector<int>> resolved = resolve_boundary_vertices(points, boundaries);

    // Names are resolved once for all boundaries. If several points bear a name, the last one
    // stands for it in every boundary.
    QHash<QString, int> locked_name_map;
    if (!locked_edges.empty()) {
        QSet<QString> names;
        for (const LockedEdge& e : locked_edges)
            names << e.first << e.second;
        locked_name_map = last_with_names(points, names);
    }

    for (std::size_t b = 0; b < boundaries.size(); ++b) {
        const SurfaceBoundary& boundary = boundaries[b];
        if (boundary.size() < 3)
            continue;
        // Counts each boundary with at least three entries, even if too few of them can be
        // resolved or no triangle results.
        ++result.regions;

        // The inside and crossing tests use the boundary's own positions, while the fixed ring
        // segments use those of the resolved survey points.
        const std::vector<PlanPosition> outline = ring_positions(boundary);
        const std::vector<int>& ring = resolved[b];
        if (ring.size() < 3)
            continue;
        const RingInsideTest inside(outline, 1e-07);

        const std::vector<char> interior = inside_mask(points, inside);
        const std::size_t interior_count = std::size_t(std::count(interior.begin(), interior.end(), char(1)));
        // The ring, the interior points and two ends per locked edge are the most add calls that
        // can follow, so the table is sized to avoid growing.
        VertexTable table(ring.size() + interior_count + 2 * locked_edges.size() + 16);
        SegmentSet segments;
        std::vector<int> ring_vertices;
        ring_vertices.reserve(ring.size());
        // The ring goes in before the interior points, so that where positions coincide the
        // triangles refer to the ring's index.
        for (int g : ring)
            ring_vertices.push_back(table.add(g, plan_position(*points[g])));
        // The modulo closes the ring: four vertices give 0-1, 1-2, 2-3 and 3-0. Consecutive ring
        // points at one position share a vertex, and the segment set ignores the empty segment
        // between them.
        for (std::size_t k = 0; k < ring_vertices.size(); ++k)
            segments.add(ring_vertices[k], ring_vertices[(k + 1) % ring_vertices.size()]);

        for (int i = 0; i < int(points.size()); ++i)
            if (interior[i])
                table.add(i, plan_position(*points[i]));

        if (!locked_edges.empty()) {
            try {
                const std::size_t n = outline.size();
                for (const LockedEdge& edge : locked_edges) {
                    auto i1 = locked_name_map.find(edge.first);
                    auto i2 = locked_name_map.find(edge.second);
                    if (i1 == locked_name_map.end() || i2 == locked_name_map.end())
                        continue;
                    const Point& p1 = *points[i1.value()];
                    const Point& p2 = *points[i2.value()];
                    // Both ends must pass the inside test; an edge that leaves the boundary is not
                    // cut at the outline but skipped for this boundary.
                    if (!inside.contains(plan_position(p1)) || !inside.contains(plan_position(p2)))
                        continue;
                    const PlanPosition a{p1.east, p1.north}, c{p2.east, p2.north};
                    bool boundary_edge = false, crosses = false;
                    for (std::size_t k = 0; k < n && !boundary_edge && !crosses; ++k) {
                        const PlanPosition& v0 = outline[k];
                        const PlanPosition& v1 = outline[(k + 1) % n];
                        // An edge that coincides with an outline edge, in either direction, is
                        // already covered by the ring segments.
                        if ((same_end(a, v0) && same_end(c, v1)) || (same_end(a, v1) && same_end(c, v0)))
                            boundary_edge = true;
                    }
                    if (boundary_edge)
                        continue;
                    for (std::size_t k = 0; k < n && !crosses; ++k) {
                        const PlanPosition& v0 = outline[k];
                        const PlanPosition& v1 = outline[(k + 1) % n];
                        // Outline edges that meet the locked edge at one of its ends are not
                        // tested, so that a locked edge may start or finish on an outline vertex
                        // without the contact counting as a crossing.
                        const bool shares_end =
                            same_end(a, v0) || same_end(a, v1) || same_end(c, v0) || same_end(c, v1);
                        if (!shares_end && tin_segments_intersect(a, c, v0, v1))
                            crosses = true;
                    }
                    if (crosses)
                        continue;
                    // Both ends passed the same inside test as the interior points, so these calls
                    // look up existing vertices. The vertex may be owned by another point at the
                    // same position.
                    const int t1 = table.add(i1.value(), plan_position(p1));
                    const int t2 = table.add(i2.value(), plan_position(p2));
                    segments.add(t1, t2);
                }
            } catch (...) {
                // A failing locked-edge step leaves this boundary without further segments.
            }
        }

        // Counts distinct positions, so three or more points may still fall short here when some
        // coincide.
        if (table.size() < 3)
            continue;
        std::vector<IndexTriple> local = constrained_delaunay_triangles(table.positions(), segments.segments());
        if (local.empty())
            continue;
        for (IndexTriple& t : local) {
            // Translates local vertex numbers to global indices and sorts them, which gives up the
            // winding. With owners 40, 7 and 19 for vertices 0, 1 and 2, the triangle (2, 0, 1)
            // becomes (19, 40, 7) and then (7, 19, 40), the ascending form sort_triples expects.
            t = {table.owner(t[0]), table.owner(t[1]), table.owner(t[2])};
            std::sort(t.begin(), t.end());
        }
        sort_triples(local, points.size());
        result.triples.insert(result.triples.end(), local.begin(), local.end());
    }
    return result;
}

std::vector<TinTriangle> triangles_from_triples(const std::vector<PointPtr>& points,
                                                const std::vector<IndexTriple>& triples) {
    std::vector<TinTriangle> out;
    out.reserve(triples.size());
    // Uses at(), so an index outside `points` throws std::out_of_range instead of reading past the
    // end.
    for (const IndexTriple& t : triples)
        out.push_back({points.at(t[0]), points.at(t[1]), points.at(t[2])});
    return out;
}

// ---- re-imposition of locked edges ---------------------------------------------------------------

namespace {

// Triangles by vertex, built once and extended as flips go; a listed triangle may no
// longer hold the vertex, so readers check.
class Incidence {
public:
    // Keeps a reference to the triples rather than a copy: the vector must outlive this object,
    // and rewritten triples are seen at once. Every index must lie below vertex_count.
    Incidence(const std::vector<IndexTriple>& triples, std::size_t vertex_count) : triples_(triples) {
        start_.assign(vertex_count + 1, 0);
        for (const IndexTriple& t : triples)
            for (int v : t)
                ++start_[v + 1];
        for (std::size_t v = 0; v < vertex_count; ++v)
            start_[v + 1] += start_[v];
        list_.resize(start_[vertex_count]);
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (int i = 0; i < int(triples.size()); ++i)
            for (int v : triples[i])
                list_[fill[v]++] = i;
    }

    // Does not check whether the triangle is already listed, so for_each may visit it more than
    // once. Must not be called from within a for_each callback, as it can reallocate the list
    // being walked.
    void add(int vertex, int triangle) { extra_[vertex].push_back(triangle); }

    template <class F>
    void for_each(int vertex, F&& f) const {
        auto visit = [&](int t) {
            const IndexTriple& tri = triples_[t];
            if (tri[0] == vertex || tri[1] == vertex || tri[2] == vertex)
                f(t);
        };
        for (int k = start_[vertex]; k < start_[vertex + 1]; ++k)
            visit(list_[k]);
        auto it = extra_.find(vertex);
        if (it != extra_.end())
            for (int t : it->second)
                visit(t);
    }

private:
    const std::vector<IndexTriple>& triples_;
    std::vector<int> start_;
    std::vector<int> list_;
    std::unordered_map<int, std::vector<int>> extra_;
};

void sort_unique(std::vector<int>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// Works on the triples in place and never changes their number, so triangle indices stay valid
// throughout. A locked edge is restored only where its two ends lie opposite each other across one
// shared triangle edge.
void reimpose_locked_edges(std::vector<IndexTriple>& triples, const std::vector<PointPtr>& points,
                           const LockedEdgeSet& locked_edges) {
    if (locked_edges.empty() || triples.empty())
        return;
    try {
        const int n_points = int(points.size());
        // One bad index or null point ends the call before anything is changed. The unchecked
        // accesses below rely on this.
        for (const IndexTriple& t : triples)
            for (int v : t)
                if (v < 0 || v >= n_points || !points[v])
                    return;

        QSet<QString> names;
        for (const LockedEdge& e : locked_edges)
            names << e.first << e.second;
        QSet<QString> present;  // names borne by some point of `points`
        for (const PointPtr& p : points)
            if (p && names.contains(p->name))
                present.insert(p->name);

        // The vertices the triangles use, the named ones and a position index over them.
        std::vector<char> used(points.size(), 0);
        for (const IndexTriple& t : triples)
            for (int v : t)
                used[v] = 1;
        constexpr double near_tol = 1e-09;
        constexpr double cell = 1e-08;
        QHash<QString, std::vector<int>> named;
        std::vector<std::pair<CellKey, int>> items;
        for (int v = 0; v < n_points; ++v) {
            if (!used[v])
                continue;
            // Unlike `present`, this covers only vertices used by a triangle, and one name can
            // have several of them.
            if (names.contains(points[v]->name))
                named[points[v]->name].push_back(v);
            items.push_back({cell_of(points[v]->east, points[v]->north, cell), v});
        }
        CellBuckets cells;
        cells.build(items);
        Incidence incidence(triples, points.size());

        auto pos = [&](int v) -> const Point& { return *points[v]; };
        auto near = [&](int a, int b) {
            return std::fabs(pos(a).east - pos(b).east) <= near_tol &&
                   std::fabs(pos(a).north - pos(b).north) <= near_tol;
        };
        // Triangles can meet along an edge without sharing indices, when separate points lie at
        // the same place. So ends match as the same object or within near_tol, in either
        // direction.
        auto same_edge = [&](int a, int b, int c, int d) {
            const Point *pa = points[a].get(), *pb = points[b].get(), *pc = points[c].get(),
                        *pd = points[d].get();
            if ((pa == pc && pb == pd) || (pa == pd && pb == pc))
                return true;
            return (near(a, c) && near(b, d)) || (near(a, d) && near(b, c));
        };
        auto orient = [&](int a, int b, int c) {
            return plan_orient({pos(a).east, pos(a).north}, {pos(b).east, pos(b).north},
                               {pos(c).east, pos(c).north});
        };
        // The vertices within the tolerance of v (v included).
        auto near_vertices = [&](int v, std::vector<int>& out) {
            const CellKey c = cell_of(pos(v).east, pos(v).north, cell);
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    cells.for_each(CellKey{c.x + dx, c.y + dy}, [&](int w) {
                        if (w == v || near(v, w))
                            out.push_back(w);
                    });
        };
        static const int kEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};

        std::vector<int> candidates, neighbours, around;
        // The second pass gives edges another chance, since a flip made for a later edge may have
        // created the pair of triangles an earlier one needs. Without any flip the situation is
        // unchanged and a repeat would find nothing.
        for (int pass = 0; pass < 2; ++pass) {
            bool flipped = false;
            for (const LockedEdge& edge : locked_edges) {
                const QString& n1 = edge.first;
                const QString& n2 = edge.second;
                if (!present.contains(n1) || !present.contains(n2))
                    continue;

                // Already an edge of some triangle (by names)?
                bool already = false;
                auto it1 = named.find(n1);
                if (it1 != named.end()) {
                    // An edge between the two names must have an end named n1, so the triangles
                    // around those vertices are enough to check.
                    for (int v : it1.value()) {
                        incidence.for_each(v, [&](int t) {
                            const IndexTriple& tri = triples[t];
                            for (int a = 0; a < 3 && !already; ++a)
                                for (int b = 0; b < 3 && !already; ++b)
                                    if (a != b && pos(tri[a]).name == n1 && pos(tri[b]).name == n2)
                                        already = true;
                        });
                        if (already)
                            break;
                    }
                }
                if (already)
                    continue;

                // The first pair (i, j) whose opposite vertices bear the two names: triangle i
                // holds one of them, so only triangles around named vertices are tried as i.
                candidates.clear();
                for (const QString* name : {&n1, &n2}) {
                    auto it = named.find(*name);
                    if (it == named.end())
                        continue;
                    for (int v : it.value())
                        incidence.for_each(v, [&](int t) { candidates.push_back(t); });
                }
                // A triangle can be collected through several vertices or listed twice after a
                // flip. Sorting also makes the lowest triangle index be tried first, so the choice
                // does not depend on the order of collection.
                sort_unique(candidates);

                bool done = false;
                for (int i : candidates) {
                    neighbours.clear();
                    for (int v : triples[i]) {
                        around.clear();
                        near_vertices(v, around);
                        for (int w : around)
                            incidence.for_each(w, [&](int t) {
                                // Looks at each pair once, from its lower index. No pair is lost:
                                // both triangles of a matching pair hold a named vertex, so the
                                // lower one is a candidate too.
                                if (t > i)
                                    neighbours.push_back(t);
                            });
                    }
                    sort_unique(neighbours);
                    for (int j : neighbours) {
                        const IndexTriple ti = triples[i];
                        const IndexTriple tj = triples[j];
                        int s0 = -1, s1 = -1, o1 = -1, o2 = -1;
                        for (int ei = 0; ei < 3 && s0 < 0; ++ei)
                            for (int ej = 0; ej < 3; ++ej)
                                if (same_edge(ti[kEdges[ei][0]], ti[kEdges[ei][1]], tj[kEdges[ej][0]],
                                              tj[kEdges[ej][1]])) {
                                    s0 = ti[kEdges[ei][0]];
                                    s1 = ti[kEdges[ei][1]];
                                    // The corner numbers add up to 3, so subtracting the edge's
                                    // two leaves the opposite corner: edge {2, 0} gives 1.
                                    o1 = ti[3 - kEdges[ei][0] - kEdges[ei][1]];
                                    o2 = tj[3 - kEdges[ej][0] - kEdges[ej][1]];
                                    break;
                                }
                        if (s0 < 0)
                            continue;
                        // The diagonals must cross strictly inside, or the flip would produce
                        // overlapping or flat triangles. For s0 (0,0), s1 (2,0) and o1 (1,1), an
                        // o2 at (1,-1) passes; at (3,-1) the line o1-o2 runs through s1, a product
                        // is 0 and the pair is refused.
                        if (!(orient(s0, s1, o1) * orient(s0, s1, o2) < 0 &&
                              orient(o1, o2, s0) * orient(o1, o2, s1) < 0))
                            continue;
                        const QString& a = pos(o1).name;
                        const QString& b = pos(o2).name;
                        if (!((a == n1 && b == n2) || (a == n2 && b == n1)))
                            continue;
                        // Replaces the shared edge s0-s1 by o1-o2. The ends come from triangle i,
                        // so triangle j takes over its indices even if it used other points at the
                        // same position. The new triples are not in ascending order.
                        triples[i] = {o1, s0, o2};
                        triples[j] = {o1, o2, s1};
                        // The new corners must be registered, or later lookups around o1 and o2
                        // would miss these triangles. Entries for corners a triangle has lost stay
                        // listed and are filtered out when read.
                        for (int v : triples[i])
                            incidence.add(v, i);
                        for (int v : triples[j])
                            incidence.add(v, j);
                        flipped = true;
                        // Both loops end here because the candidate and neighbour lists describe
                        // the triangles before the flip.
                        done = true;
                        break;
                    }
                    if (done)
                        break;
                }
            }
            if (!flipped)
                break;
        }
    } catch (...) {
        // The re-imposition is best effort: the triangles stay as they are.
    }
}
