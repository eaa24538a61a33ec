/*
 * Produces contours for a triangle list by trying up to three methods until one yields a line: the
 * regular generator, a trace over the same triangles by vertex index, and a trace over a regular
 * grid interpolated from the vertex positions. Both traces share one routine, which cuts every
 * triangle at the levels and joins the cuts through shared edges. Exceptions from the two traces
 * are absorbed by the top-level function, which then keeps the records it already had.
 */
#include "core/contours/contour_fallbacks.h"

#include "core/contours/contours.h"

#include "core/tin/constrained_triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr int kGridNodes = 200;

// Checks for polylines and not just for records, because the tracer returns a record for each
// level even when nothing crosses it.
bool has_any_line(const std::vector<ElevationContour>& records) {
    for (const ElevationContour& r : records)
        if (!r.polylines.empty())
            return true;
    return false;
}

std::vector<double> levels_of(const std::vector<ContourSurfaceVertex>& vertices, double interval) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // intervals.
    if (!(interval > 0.0) || !std::isfinite(interval))
        throw std::invalid_argument("contour interval must be a positive number");
    double zmin = std::numeric_limits<double>::infinity(), zmax = -zmin;
    for (const ContourSurfaceVertex& v : vertices) {
        if (std::isnan(v.height))
            continue;
        zmin = std::min(zmin, v.height);
        zmax = std::max(zmax, v.height);
    }
    // The limits start as +infinity and -infinity, so this holds when no height was usable,
    // including an empty input.
    if (!(zmin <= zmax))
        return {};
    return contour_detail::contour_levels(zmin, zmax, interval);
}

// Traces the lines of every level over a triangulation. A vertex counts as above a level
// when its height is greater; each triangle with vertices on both sides holds one segment
// between the crossings of its two cut edges, and segments join through shared edges.
// Lines that reach the surface's border start there; the others close on their first point.
std::vector<ElevationContour> trace_levels(const std::vector<ContourSurfaceVertex>& vertices,
                                           const std::vector<std::array<int, 3>>& triangles,
                                           const std::vector<double>& levels) {
    const int nv = int(vertices.size());
    // Every index is checked up front because the code below uses them to address vertices
    // directly.
    for (const auto& t : triangles)
        for (int i : t)
            if (i < 0 || i >= nv)
                throw std::out_of_range("triangle refers to a missing vertex");

    // Each triangle's segments, grouped by level: the two cut edges as vertex pairs.
    struct Cut {
        std::uint64_t edge[2];
    };
    std::vector<std::vector<Cut>> cuts(levels.size());
    // The smaller index goes into the high 32 bits, so edges (7,3) and (3,7) give the same key and
    // the two triangles sharing an edge meet there.
    auto edge_key = [](int a, int b) {
        if (a > b)
            std::swap(a, b);
        return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
    };
    for (const auto& t : triangles) {
        const double h[3] = {vertices[std::size_t(t[0])].height, vertices[std::size_t(t[1])].height,
                             vertices[std::size_t(t[2])].height};
        if (std::isnan(h[0]) || std::isnan(h[1]) || std::isnan(h[2]))
            continue;
        const double lo = std::min({h[0], h[1], h[2]}), hi = std::max({h[0], h[1], h[2]});
        // Levels L with lo <= L < hi have vertices on both sides.
        const auto first = std::lower_bound(levels.begin(), levels.end(), lo);
        // Both searches need the levels in ascending order. With corner heights 1, 2 and 3 and
        // levels 1, 2 and 3, only 1 and 2 are kept: nothing is greater than 3, so that level has
        // no cut.
        const auto last = std::lower_bound(first, levels.end(), hi);
        for (auto it = first; it != last; ++it) {
            const double level = *it;
            Cut cut{};
            int k = 0;
            for (int e = 0; e < 3; ++e) {
                const int p = e, q = (e + 1) % 3;
                // With corners on both sides of the level, going round the triangle changes side
                // exactly twice, which fills both slots.
                if ((h[p] > level) != (h[q] > level) && k < 2)
                    cut.edge[k++] = edge_key(t[std::size_t(p)], t[std::size_t(q)]);
            }
            if (k == 2)
                cuts[std::size_t(it - levels.begin())].push_back(cut);
        }
    }

    std::vector<ElevationContour> records;
    records.reserve(levels.size());
    for (std::size_t li = 0; li < levels.size(); ++li) {
        const double level = levels[li];
        ElevationContour record;
        record.elevation = level;
        const std::vector<Cut>& segs = cuts[li];
        // Maps each cut edge to the segments ending on it: one on the surface's border, two where
        // two triangles meet.
        std::unordered_map<std::uint64_t, std::vector<int>> at_edge;
        at_edge.reserve(segs.size() * 2);
        for (std::size_t s = 0; s < segs.size(); ++s)
            for (std::uint64_t e : segs[s].edge)
                at_edge[e].push_back(int(s));
        auto point_of = [&](std::uint64_t e) {
            const ContourSurfaceVertex& a = vertices[std::size_t(e >> 32)];
            const ContourSurfaceVertex& b = vertices[std::size_t(e & 0xffffffffu)];
            // The ends lie on different sides of the level, so their heights differ and the
            // divisor is not zero. Heights 10 and 14 at level 11 give t = 0.25. The key fixes the
            // order of the ends, so both triangles get an identical point.
            const double t = (level - a.height) / (b.height - a.height);
            return QPointF(a.east + t * (b.east - a.east), a.north + t * (b.north - a.north));
        };
        std::vector<char> used(segs.size(), 0);
        auto next_at = [&](std::uint64_t e) {
            for (int s : at_edge[e])
                if (!used[std::size_t(s)])
                    return s;
            return -1;
        };
        // Walks from segment s entered through edge `enter`, appending the exit points.
        auto walk = [&](int s, std::uint64_t enter, Polyline& out) {
            // Each step marks its segment as used before looking onward, which guarantees an end.
            // On a ring the last exit is the starting edge, so the first point is appended again
            // and closes the line.
            while (s >= 0) {
                used[std::size_t(s)] = 1;
                const Cut& c = segs[std::size_t(s)];
                const std::uint64_t exit = c.edge[0] == enter ? c.edge[1] : c.edge[0];
                out.push_back(point_of(exit));
                enter = exit;
                s = next_at(exit);
            }
        };
        auto trace_from = [&](int s, std::uint64_t start_edge) {
            Polyline line{point_of(start_edge)};
            walk(s, start_edge, line);
            // Where the start edge leads on (a border the walk did not close), grow backwards.
            const int back = next_at(start_edge);
            if (back >= 0) {
                Polyline before;
                walk(back, start_edge, before);
                // The backward part was collected moving away from the start, so it is inserted
                // reversed to make one continuous line.
                line.insert(line.begin(), before.rbegin(), before.rend());
            }
            // When a level equals a vertex height, several edges are crossed at that vertex and
            // give the same point repeatedly. Repeats are merged, and a line that shrinks to one
            // point, as around a pit exactly at the level, is dropped.
            Polyline clean;
            clean.reserve(line.size());
            for (const QPointF& p : line)
                if (clean.empty() || clean.back() != p)
                    clean.push_back(p);
            if (clean.size() >= 2)
                record.polylines.push_back(std::move(clean));
        };
        // Open lines go first, each from an edge holding a single segment. The used flag is tested
        // again for the second edge because a trace from the first may have consumed the segment.
        for (std::size_t s = 0; s < segs.size(); ++s) {
            if (used[s])
                continue;
            for (std::uint64_t e : segs[s].edge)
                if (!used[s] && at_edge[e].size() == 1)
                    trace_from(int(s), e);
        }
        // Segments left over were not reached from any border edge, so any of their edges can
        // serve as the start.
        for (std::size_t s = 0; s < segs.size(); ++s)
            if (!used[s])
                trace_from(int(s), segs[s].edge[0]);
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace

std::vector<ElevationContour> trace_triangulation_contours(
    const std::vector<ContourSurfaceVertex>& vertices,
    const std::vector<std::array<int, 3>>& triangles, double interval) {
    const std::vector<double> levels = levels_of(vertices, interval);
    return trace_levels(vertices, triangles, levels);
}

std::vector<ElevationContour> trace_grid_contours(const std::vector<ContourSurfaceVertex>& positions,
                                                  double interval) {
    const std::vector<double> levels = levels_of(positions, interval);

    // One height per position: the first one given.
    std::vector<ContourSurfaceVertex> sites;
    {
        struct Hash {
            std::size_t operator()(const std::pair<double, double>& p) const {
                return std::hash<double>()(p.first) * 31u ^ std::hash<double>()(p.second);
            }
        };
        // Positions match only when both coordinates compare equal; insert reports false for a
        // repeat, which keeps the earlier height.
        std::unordered_set<std::pair<double, double>, Hash> seen;
        for (const ContourSurfaceVertex& p : positions)
            if (std::isfinite(p.east) && std::isfinite(p.north) && !std::isnan(p.height) &&
                seen.insert({p.east, p.north}).second)
                sites.push_back(p);
    }
    if (sites.size() < 3)
        throw std::invalid_argument("fewer than three positions to interpolate");
    double emin = sites[0].east, emax = emin, nmin = sites[0].north, nmax = nmin;
    for (const ContourSurfaceVertex& p : sites) {
        emin = std::min(emin, p.east);
        emax = std::max(emax, p.east);
        nmin = std::min(nmin, p.north);
        nmax = std::max(nmax, p.north);
    }

    std::vector<double> xs(kGridNodes), ys(kGridNodes);
    // 200 nodes span 199 gaps, so a width of 398 gives a spacing of 2.
    const double dx = (emax - emin) / (kGridNodes - 1), dy = (nmax - nmin) / (kGridNodes - 1);
    for (int i = 0; i < kGridNodes; ++i) {
        xs[std::size_t(i)] = emin + i * dx;
        ys[std::size_t(i)] = nmin + i * dy;
    }
    // Set exactly, since rounding in emin + 199 * dx could push the last node slightly beyond the
    // sites.
    xs.back() = emax;
    ys.back() = nmax;

    std::vector<ContourSurfaceVertex> nodes(std::size_t(kGridNodes) * kGridNodes);
    std::vector<PlanPosition> queries(nodes.size());
    for (int j = 0; j < kGridNodes; ++j)
        for (int i = 0; i < kGridNodes; ++i) {
            // Nodes are stored row by row: column 3 of row 2 is 2 * 200 + 3 = 403. Queries use the
            // same order, so heights can be copied back by index.
            const std::size_t k = std::size_t(j) * kGridNodes + std::size_t(i);
            nodes[k].east = queries[k].east = xs[std::size_t(i)];
            nodes[k].north = queries[k].north = ys[std::size_t(j)];
        }
    std::vector<PlanSite> plan_sites(sites.size());
    for (std::size_t i = 0; i < sites.size(); ++i)
        plan_sites[i] = {sites[i].east, sites[i].north, sites[i].height};
    const std::vector<double> heights = interpolate_on_delaunay(plan_sites, queries, emin, nmin);
    for (std::size_t k = 0; k < nodes.size(); ++k)
        nodes[k].height = heights[k];

    // Two triangles per grid cell; a triangle with a corner outside the hull is left out.
    std::vector<std::array<int, 3>> cells;
    cells.reserve(std::size_t(kGridNodes - 1) * (kGridNodes - 1) * 2);
    auto id = [](int i, int j) { return j * kGridNodes + i; };
    auto defined = [&](int k) { return !std::isnan(nodes[std::size_t(k)].height); };
    for (int j = 0; j + 1 < kGridNodes; ++j)
        for (int i = 0; i + 1 < kGridNodes; ++i) {
            const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            // Both triangles share the diagonal from a to c, so lines continue across the cell. If
            // only d is undefined, the first triangle is still used.
            if (defined(a) && defined(b) && defined(c))
                cells.push_back({a, b, c});
            if (defined(a) && defined(c) && defined(d))
                cells.push_back({a, c, d});
        }
    return trace_levels(nodes, cells, levels);
}

std::vector<ElevationContour> generate_contours_with_fallbacks(const std::vector<TinTriangle>& triangles,
                                                               double interval) {
    std::vector<ElevationContour> records;
    if (triangles.empty())
        return records;
    records = generate_elevation_contours(triangles, interval);
    if (has_any_line(records))
        return records;

    // The distinct vertex objects in order of first use.
    std::vector<ContourSurfaceVertex> vertices;
    std::vector<std::array<int, 3>> indexed;
    {
        // Vertices are told apart by object, not by coordinates: triangles sharing a Point share
        // an index and so an edge, while two Points at one position stay separate.
        std::unordered_map<const Point*, int> index;
        for (const TinTriangle& t : triangles) {
            if (!t[0] || !t[1] || !t[2])
                continue;
            std::array<int, 3> triple{};
            for (int k = 0; k < 3; ++k) {
                // The current vertex count is offered as the index and taken only for a new Point.
                // Triangles (A,B,C) and (A,C,D) become (0,1,2) and (0,2,3).
                const auto found = index.emplace(t[std::size_t(k)].get(), int(vertices.size()));
                if (found.second)
                    vertices.push_back({t[std::size_t(k)]->east, t[std::size_t(k)]->north,
                                        t[std::size_t(k)]->height});
                triple[std::size_t(k)] = found.first->second;
            }
            indexed.push_back(triple);
        }
    }
    try {
        // The assignment happens only if the trace returns, so an exception leaves the first
        // generator's records in place.
        records = trace_triangulation_contours(vertices, indexed, interval);
    } catch (...) {
        // the records stay as they were
    }
    if (has_any_line(records))
        return records;

    // The distinct positions; the first vertex at a position gives the height.
    std::vector<ContourSurfaceVertex> positions;
    {
        struct Hash {
            std::size_t operator()(const std::pair<double, double>& p) const {
                return std::hash<double>()(p.first) * 31u ^ std::hash<double>()(p.second);
            }
        };
        std::unordered_set<std::pair<double, double>, Hash> seen;
        // Separate Points at one position, which the index trace could not join, are merged here
        // before the grid is interpolated.
        for (const ContourSurfaceVertex& v : vertices)
            if (seen.insert({v.east, v.north}).second)
                positions.push_back(v);
    }
    try {
        records = trace_grid_contours(positions, interval);
    } catch (...) {
        // the records stay as they were
    }
    // May still hold records without any lines when none of the attempts found one.
    return records;
}
