#include "canvas/tools/edge_pick.h"

#include "canvas/tools/screen_geometry.h"
#include "core/geometry/position_key.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

bool same_position(const PlanPosition& a, const PlanPosition& b) {
    return a.east == b.east && a.north == b.north;
}

// Ordered by east, then north.
bool position_less(const PlanPosition& a, const PlanPosition& b) {
    return a.east < b.east || (a.east == b.east && a.north < b.north);
}

// Numbers the distinct positions in the order they are first seen: an open-addressing
// table of row numbers, the positions themselves kept once in `positions`.
class VertexNumbers {
public:
    explicit VertexNumbers(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < expected * 2)
            capacity <<= 1;
        slots_.assign(capacity, -1);
        positions.reserve(expected);
    }

    int number(const PlanPosition& p) {
        if ((positions.size() + 1) * 2 > slots_.size())
            grow();
        std::size_t mask = slots_.size() - 1;
        std::size_t at = PositionKeyHash()(PositionKey(p)) & mask;
        while (slots_[at] >= 0) {
            if (same_position(positions[std::size_t(slots_[at])], p))
                return slots_[at];
            at = (at + 1) & mask;
        }
        slots_[at] = int(positions.size());
        positions.push_back(p);
        return slots_[at];
    }

    std::vector<PlanPosition> positions;

private:
    void grow() {
        std::vector<int> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, -1);
        const std::size_t mask = slots_.size() - 1;
        for (int id : old) {
            if (id < 0)
                continue;
            std::size_t at = PositionKeyHash()(PositionKey(positions[std::size_t(id)])) & mask;
            while (slots_[at] >= 0)
                at = (at + 1) & mask;
            slots_[at] = id;
        }
    }

    std::vector<int> slots_;
};

// One side of an edge as a triangle has it: the other end (the larger number) and the
// place a-b, b-c or c-a of the triangle, 3 * triangle + side.
struct HalfEdge {
    int other;
    int place;
};

}  // namespace

std::shared_ptr<const EdgeGridIndex> EdgeGridIndex::build(const std::vector<TinTriangle>& triangles) {
    auto index = std::make_shared<EdgeGridIndex>();
    const std::size_t n = triangles.size();
    if (n == 0)
        return index;

    // Vertex numbers of each triangle; -1 for one that takes no part.
    std::vector<std::array<int, 3>> corners(n, {-1, -1, -1});
    {
        VertexNumbers numbers(n / 2 + 16);
        for (std::size_t t = 0; t < n; ++t) {
            const TinTriangle& tri = triangles[t];
            if (!tri[0] || !tri[1] || !tri[2])
                continue;
            bool finite = true;
            for (const PointPtr& p : tri)
                finite = finite && std::isfinite(p->east) && std::isfinite(p->north);
            if (!finite)
                continue;
            std::array<int, 3> ids;
            for (int k = 0; k < 3; ++k)
                ids[std::size_t(k)] = numbers.number(plan_position(*tri[std::size_t(k)]));
            if (ids[0] == ids[1] || ids[1] == ids[2] || ids[0] == ids[2])
                continue;
            corners[t] = ids;
        }
        index->vertices_ = std::move(numbers.positions);
    }
    const std::size_t vertex_count = index->vertices_.size();
    if (vertex_count == 0)
        return index;

    // Every side filed under its smaller vertex number, in the order of the triangles.
    std::vector<int> start(vertex_count + 1, 0);
    for (const auto& c : corners) {
        if (c[0] < 0)
            continue;
        for (int s = 0; s < 3; ++s)
            ++start[std::size_t(std::min(c[std::size_t(s)], c[std::size_t((s + 1) % 3)])) + 1];
    }
    for (std::size_t v = 0; v < vertex_count; ++v)
        start[v + 1] += start[v];
    std::vector<HalfEdge> sides(static_cast<std::size_t>(start[vertex_count]));
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (std::size_t t = 0; t < n; ++t) {
            const auto& c = corners[t];
            if (c[0] < 0)
                continue;
            for (int s = 0; s < 3; ++s) {
                const int a = c[std::size_t(s)], b = c[std::size_t((s + 1) % 3)];
                sides[std::size_t(fill[std::size_t(std::min(a, b))]++)] =
                    HalfEdge{std::max(a, b), int(t) * 3 + s};
            }
        }
    }

    // For the first side of each edge that has exactly two triangles: the place of its
    // second side. Edges then come out in the order of their first appearance.
    std::vector<int> second(n * 3, -1);
    std::size_t distinct = 0;
    for (std::size_t v = 0; v < vertex_count; ++v) {
        const int lo = start[v], hi = start[v + 1];
        for (int j = lo; j < hi; ++j) {
            const int other = sides[std::size_t(j)].other;
            bool seen = false;
            for (int k = lo; k < j && !seen; ++k)
                seen = sides[std::size_t(k)].other == other;
            if (seen)
                continue;
            ++distinct;
            int count = 1, partner = -1;
            for (int k = j + 1; k < hi; ++k)
                if (sides[std::size_t(k)].other == other) {
                    ++count;
                    partner = sides[std::size_t(k)].place;
                }
            if (count == 2)
                second[std::size_t(sides[std::size_t(j)].place)] = partner;
        }
    }
    index->distinct_edges_ = distinct;
    std::vector<HalfEdge>().swap(sides);
    std::vector<int>().swap(start);

    const auto& vx = index->vertices_;
    std::vector<Edge>& edges = index->edges_;
    for (std::size_t place = 0; place < n * 3; ++place) {
        const int partner = second[place];
        if (partner < 0)
            continue;
        const std::size_t t1 = place / 3, t2 = std::size_t(partner) / 3;
        const int s1 = int(place % 3), s2 = partner % 3;
        int a = corners[t1][std::size_t(s1)], b = corners[t1][std::size_t((s1 + 1) % 3)];
        if (position_less(vx[std::size_t(b)], vx[std::size_t(a)]))
            std::swap(a, b);
        edges.push_back(Edge{a, b, int(t1), int(t2), corners[t1][std::size_t((s1 + 2) % 3)],
                             corners[t2][std::size_t((s2 + 2) % 3)]});
    }
    std::vector<int>().swap(second);
    std::vector<std::array<int, 3>>().swap(corners);

    // The grid over the extent of every vertex.
    double min_e = vx[0].east, max_e = vx[0].east, min_n = vx[0].north, max_n = vx[0].north;
    for (const PlanPosition& p : vx) {
        min_e = std::min(min_e, p.east);
        max_e = std::max(max_e, p.east);
        min_n = std::min(min_n, p.north);
        max_n = std::max(max_n, p.north);
    }
    double width = max_e - min_e, height = max_n - min_n;
    if (!(width > 0.0))
        width = 1.0;
    if (!(height > 0.0))
        height = 1.0;
    const int target =
        std::max(64, std::min(512, int(std::sqrt(double(std::max<std::size_t>(distinct, 1)) * 4.0))));
    // Cells are square; the rows follow from the height. An extent so flat that the grid
    // would outgrow the memory keeps at most kMaxCells cells, the last column or row then
    // taking in the rest of the extent.
    constexpr double kMaxCells = 4.0e6;
    const double columns = std::max(8.0, std::floor(std::min(std::sqrt(width / height) * target, kMaxCells)));
    const double cell = width / columns;
    // A column index runs from 0 to floor(width / cell) inclusive, a row index likewise.
    const double rows_wanted = std::floor(height / cell) + 1.0;
    index->min_e_ = min_e;
    index->min_n_ = min_n;
    index->cell_ = cell;
    index->columns_ = int(columns) + 1;
    index->rows_ = std::max(1, int(std::min(rows_wanted, std::floor(kMaxCells / (columns + 1.0)))));

    const int cols = index->columns_, rows = index->rows_;
    auto col_of = [&](double e) {
        return std::clamp(int(std::floor((e - min_e) / cell)), 0, cols - 1);
    };
    auto row_of = [&](double nn) {
        return std::clamp(int(std::floor((nn - min_n) / cell)), 0, rows - 1);
    };
    std::vector<int>& cell_start = index->cell_start_;
    cell_start.assign(std::size_t(cols) * std::size_t(rows) + 1, 0);
    auto for_cells = [&](const Edge& e, auto&& visit) {
        const PlanPosition& a = vx[std::size_t(e.v0)];
        const PlanPosition& b = vx[std::size_t(e.v1)];
        const int c0 = col_of(std::min(a.east, b.east)), c1 = col_of(std::max(a.east, b.east));
        const int r0 = row_of(std::min(a.north, b.north)), r1 = row_of(std::max(a.north, b.north));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                visit(std::size_t(r) * std::size_t(cols) + std::size_t(c));
    };
    for (const Edge& e : edges)
        for_cells(e, [&](std::size_t at) { ++cell_start[at + 1]; });
    for (std::size_t k = 1; k < cell_start.size(); ++k)
        cell_start[k] += cell_start[k - 1];
    index->cell_edges_.resize(std::size_t(cell_start.back()));
    std::vector<int> fill(cell_start.begin(), cell_start.end() - 1);
    for (std::size_t k = 0; k < edges.size(); ++k)
        for_cells(edges[k], [&](std::size_t at) { index->cell_edges_[std::size_t(fill[at]++)] = int(k); });
    return index;
}

std::vector<int> EdgeGridIndex::candidates(double east, double north, double tol) const {
    std::vector<int> out;
    if (edges_.empty() || columns_ <= 0 || rows_ <= 0 || !(cell_ > 0.0))
        return out;
    if (!std::isfinite(east) || !std::isfinite(north) || !std::isfinite(tol))
        return out;
    // The range is clamped to the grid as the edges were when they were filed: the last
    // column and row hold whatever lies beyond them.
    auto range = [&](double lo, double hi, double origin, int count, int& first, int& last) {
        const double f = std::floor((lo - origin) / cell_), l = std::floor((hi - origin) / cell_);
        if (!(l >= 0.0))
            return false;
        first = int(std::clamp(f, 0.0, double(count - 1)));
        last = int(std::clamp(l, 0.0, double(count - 1)));
        return true;
    };
    int c0, c1, r0, r1;
    if (!range(east - tol, east + tol, min_e_, columns_, c0, c1) ||
        !range(north - tol, north + tol, min_n_, rows_, r0, r1))
        return out;
    std::vector<bool> seen(edges_.size(), false);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const std::size_t at = std::size_t(r) * std::size_t(columns_) + std::size_t(c);
            for (int k = cell_start_[at]; k < cell_start_[at + 1]; ++k) {
                const int e = cell_edges_[std::size_t(k)];
                if (!seen[std::size_t(e)]) {
                    seen[std::size_t(e)] = true;
                    out.push_back(e);
                }
            }
        }
    return out;
}

namespace {

// World to widget pixels for one pick.
struct PickMapping {
    const SceneState& view;
    bool whole_pixels;

    bool operator()(const PlanPosition& at, QPointF& out) const {
        if (whole_pixels) {
            const auto px = view.to_screen_pixel(at);
            if (!px)
                return false;
            out = QPointF(*px);
            return true;
        }
        out = view.valid ? view.to_screen_coords(at) : QPointF(at.east, at.north);
        return true;
    }
};

bool in_grown_box(const QPointF& p, std::initializer_list<QPointF> corners, double tol) {
    double min_x = corners.begin()->x(), max_x = min_x, min_y = corners.begin()->y(), max_y = min_y;
    for (const QPointF& c : corners) {
        min_x = std::min(min_x, c.x());
        max_x = std::max(max_x, c.x());
        min_y = std::min(min_y, c.y());
        max_y = std::max(max_y, c.y());
    }
    return p.x() >= min_x - tol && p.x() <= max_x + tol && p.y() >= min_y - tol &&
           p.y() <= max_y + tol;
}

}  // namespace

std::optional<EdgePick> pick_edge(const EdgeGridIndex& index, const EdgePickQuery& query) {
    const PickMapping map{query.view, query.whole_pixels};
    const auto& vx = index.vertices();
    const auto& edges = index.edges();
    const QPointF& press = query.press;
    const double tol = query.tol_px;
    int best = -1;
    double best_distance = 0.0;

    auto consider = [&](int k, const QPointF& a, const QPointF& b) {
        const double d = screen_geometry::distance_to_segment(press, a, b);
        if (d <= tol && (best < 0 || d < best_distance)) {
            best = k;
            best_distance = d;
        }
    };
    if (query.candidates) {
        for (int k : *query.candidates) {
            if (k < 0 || std::size_t(k) >= edges.size())
                continue;
            const EdgeGridIndex::Edge& e = edges[std::size_t(k)];
            QPointF a, b;
            if (!map(vx[std::size_t(e.v0)], a) || !map(vx[std::size_t(e.v1)], b))
                continue;
            if (in_grown_box(press, {a, b}, tol))
                consider(k, a, b);
        }
    } else {
        for (std::size_t k = 0; k < edges.size(); ++k) {
            const EdgeGridIndex::Edge& e = edges[k];
            QPointF a, b, o1, o2;
            if (!map(vx[std::size_t(e.v0)], a) || !map(vx[std::size_t(e.v1)], b))
                continue;
            const bool near1 = map(vx[std::size_t(e.o1)], o1) && in_grown_box(press, {a, b, o1}, tol);
            const bool near2 =
                !near1 && map(vx[std::size_t(e.o2)], o2) && in_grown_box(press, {a, b, o2}, tol);
            if (near1 || near2)
                consider(int(k), a, b);
        }
    }
    if (best < 0)
        return std::nullopt;
    const EdgeGridIndex::Edge& e = edges[std::size_t(best)];
    EdgePick pick;
    pick.distance = best_distance;
    pick.k0 = vx[std::size_t(e.v0)];
    pick.k1 = vx[std::size_t(e.v1)];
    pick.i1 = e.i1;
    pick.i2 = e.i2;
    pick.opp1 = vx[std::size_t(e.o1)];
    pick.opp2 = vx[std::size_t(e.o2)];
    return pick;
}

namespace {

// The vertices of a triangle at the positions a, b and c, each a different corner.
bool find_corners(const TinTriangle& t, const PlanPosition& a, const PlanPosition& b,
                  const PlanPosition& c, PointPtr& pa, PointPtr& pb, PointPtr& pc) {
    if (!t[0] || !t[1] || !t[2])
        return false;
    int ia = -1, ib = -1, ic = -1;
    for (int k = 0; k < 3; ++k) {
        const PlanPosition at = plan_position(*t[std::size_t(k)]);
        if (ia < 0 && same_position(at, a))
            ia = k;
        else if (ib < 0 && same_position(at, b))
            ib = k;
        else if (ic < 0 && same_position(at, c))
            ic = k;
    }
    if (ia < 0 || ib < 0 || ic < 0)
        return false;
    pa = t[std::size_t(ia)];
    pb = t[std::size_t(ib)];
    pc = t[std::size_t(ic)];
    return true;
}

}  // namespace

std::optional<EdgePreview> resolve_edge_pick(const std::vector<TinTriangle>& triangles,
                                             const EdgePick& pick) {
    const auto in_range = [&](int i) { return i >= 0 && std::size_t(i) < triangles.size(); };
    if (!in_range(pick.i1) || !in_range(pick.i2) || pick.i1 == pick.i2)
        return std::nullopt;
    EdgePreview edge;
    edge.i1 = pick.i1;
    edge.i2 = pick.i2;
    PointPtr q1, q2;
    if (!find_corners(triangles[std::size_t(pick.i1)], pick.k0, pick.k1, pick.opp1, edge.p1,
                      edge.p2, edge.opp1) ||
        !find_corners(triangles[std::size_t(pick.i2)], pick.k0, pick.k1, pick.opp2, q1, q2,
                      edge.opp2))
        return std::nullopt;
    return edge;
}

bool flip_is_convex(const EdgePreview& edge) {
    if (!edge.p1 || !edge.p2 || !edge.opp1 || !edge.opp2)
        return false;
    const PlanPosition p1 = plan_position(*edge.p1), p2 = plan_position(*edge.p2);
    const PlanPosition o1 = plan_position(*edge.opp1), o2 = plan_position(*edge.opp2);
    return plan_orient(p1, p2, o1) * plan_orient(p1, p2, o2) < 0.0 &&
           plan_orient(o1, o2, p1) * plan_orient(o1, o2, p2) < 0.0;
}
