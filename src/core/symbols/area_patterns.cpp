/*
 * Fills an area outline with a repeated symbol by walking a staggered lattice over its bounding
 * box. The kind, the sink and the scale k give the steps, margins and node rule; these and the box
 * give the range, whose estimated size is checked against a budget before any geometry is made.
 * Depending on the rule, a node inside the outline gets a motif, or each node gets a stone tile
 * whose triangles are kept whole or chosen by centroid. A walk that does not end normally yields a
 * refusal and no partial pattern.
 */
#include "core/symbols/area_patterns.h"

#include "core/geometry/rings.h"
#include "core/symbols/ring_inside.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) { return degrees * kPi / 180.0; }

// Counts of the motif of one kept node: segments, circles, triangles.
struct MotifCounts {
    int segments, circles, triangles;
};

// These numbers must agree with what append_motif adds per node, and their sum with
// primitives_per_node in pattern_parameters; a change to a motif has to be made in all three.
MotifCounts motif_counts(AreaSymbolKind kind, PatternSink sink) {
    switch (kind) {
    case AreaSymbolKind::Forest: return {0, 1, 0};
    case AreaSymbolKind::Grass: return {2, 0, 0};
    case AreaSymbolKind::Bush: return {0, 7, 0};
    case AreaSymbolKind::Lawn: return {2, 2, 0};
    case AreaSymbolKind::Stone: return {0, 0, sink == PatternSink::GeoJson ? 3 : 12};
    }
    return {0, 0, 0};
}

void append_motif(AreaSymbolKind kind, double x, double y, double k, AreaPattern& out) {
    switch (kind) {
    case AreaSymbolKind::Forest:
        out.circles.push_back({{x, y}, 1.0 * k, false});
        break;
    case AreaSymbolKind::Grass:
        // Two parallel upright strokes, each 1.2k long and 0.8k apart. The node is the middle of
        // the left stroke, so the motif is not centred on it.
        out.segments.push_back({{x, y - 0.6 * k}, {x, y + 0.6 * k}});
        out.segments.push_back({{x + 0.8 * k, y - 0.6 * k}, {x + 0.8 * k, y + 0.6 * k}});
        break;
    case AreaSymbolKind::Bush: {
        const double r = 0.4 * k;
        out.circles.push_back({{x, y}, r, false});
        for (int i = 0; i < 3; ++i) {
            // Three arms at -12, 108 and 228 degrees carry two circles each, which with the
            // central one makes the 7 counted for this kind. For k = 1 the radii are 0.4 in the
            // centre, then 0.3 and 0.16 outwards.
            const double a = radians(-12.0 + 120.0 * i);
            const double c = std::cos(a), s = std::sin(a);
            out.circles.push_back({{x + 1.2 * k * c, y + 1.2 * k * s}, 0.75 * r, true});
            out.circles.push_back({{x + 2.4 * k * c, y + 2.4 * k * s}, 0.4 * r, true});
        }
        break;
    }
    case AreaSymbolKind::Lawn: {
        // Each stroke is 1.2k long at 60 degrees to the horizontal: it rises 1.2k * sin 60, about
        // 1.04k, and runs 1.2k * cos 60 = 0.6k sideways, the offset used below.
        const double top = y + 1.2 * k * std::sin(radians(60.0));
        out.segments.push_back({{x, y}, {x + 0.6 * k, top}});
        out.segments.push_back({{x, y}, {x - 0.6 * k, top}});
        out.circles.push_back({{x - 0.7 * k, y}, 0.1 * k, false});
        out.circles.push_back({{x + 0.7 * k, y}, 0.1 * k, false});
        break;
    }
    // Reached only under the NodeInside rule, which for stone means the GeoJson sink; the other
    // sinks take their triangles from the tile branch of build_area_pattern.
    case AreaSymbolKind::Stone:
        for (const PatternTriangle& t : geojson_stone_motif(x, y, k))
            out.triangles.push_back(t);
        break;
    }
}

}  // namespace

// For the first four kinds the sink is only recorded and the spacing depends on k alone. Stone
// falls through to the code below, where the sink also sets the tile size, margins and node rule.
PatternParameters pattern_parameters(AreaSymbolKind kind, PatternSink sink, double k) {
    PatternParameters p;
    p.kind = kind;
    p.sink = sink;
    p.k = k;
    switch (kind) {
    case AreaSymbolKind::Forest:
        p.column_step = 8 * k, p.row_step = 12 * k, p.odd_shift = 6 * k;
        p.primitives_per_node = 1;
        return p;
    case AreaSymbolKind::Grass:
        p.column_step = 6 * k, p.row_step = 12 * k, p.odd_shift = 6 * k;
        p.primitives_per_node = 2;
        return p;
    case AreaSymbolKind::Bush:
        p.column_step = 10 * k, p.row_step = 10 * k, p.odd_shift = 5 * k;
        p.primitives_per_node = 7;
        return p;
    case AreaSymbolKind::Lawn:
        p.column_step = 10.0 / 1.5 * k, p.row_step = 10 * k, p.odd_shift = 5 * k;
        p.primitives_per_node = 4;
        return p;
    case AreaSymbolKind::Stone:
        break;
    }
    const double w = (sink == PatternSink::Canvas ? 10.0 : sink == PatternSink::GeoJson ? 12.0 : 15.0) * k;
    // The height follows from the width, so the tile keeps its proportions for every sink and
    // scale.
    const double h = w * kStoneTileHeight / kStoneTileWidth;
    p.column_step = w, p.row_step = h, p.odd_shift = h / 2;
    p.cell_width = w, p.cell_height = h;
    switch (sink) {
    case PatternSink::Canvas:
        // The margins widen the walk beyond the outline's box, so that tiles anchored outside it
        // are visited too.
        p.column_before = 2 * w, p.column_after = 2 * w, p.row_before = 2 * h, p.row_after = 2 * h;
        p.rule = NodeRule::TileCentroid;
        p.primitives_per_node = 12;
        break;
    case PatternSink::Dxf:
        p.column_after = 2 * w, p.row_before = 2 * h, p.row_after = 2 * h;
        p.rule = NodeRule::TileWhole;
        p.primitives_per_node = 12;
        break;
    case PatternSink::Pdf:
        p.column_before = w, p.column_after = w, p.row_before = h, p.row_after = h;
        p.rule = NodeRule::TileWhole;
        p.primitives_per_node = 12;
        break;
    case PatternSink::GeoJson:
        // This sink draws the three-triangle motif, sized by k, so it has no tile cell; w and h
        // serve only as lattice steps.
        p.cell_width = p.cell_height = 0.0;
        p.rule = NodeRule::NodeInside;
        p.primitives_per_node = 3;
        break;
    }
    return p;
}

OutlineBox outline_box(const std::vector<PlanPosition>& outline) {
    OutlineBox b;
    if (outline.empty())
        return b;
    // Starts from the first vertex, not from zero: for an outline between 500 and 600 a zero start
    // would leave the minimum at 0 and stretch the lattice across empty ground.
    b.min_x = b.max_x = outline[0].east;
    b.min_y = b.max_y = outline[0].north;
    for (const PlanPosition& v : outline) {
        b.min_x = std::min(b.min_x, v.east);
        b.max_x = std::max(b.max_x, v.east);
        b.min_y = std::min(b.min_y, v.north);
        b.max_y = std::max(b.max_y, v.north);
    }
    return b;
}

LatticeRange lattice_range(const PatternParameters& p, const OutlineBox& box) {
    LatticeRange r;
    r.first_column = box.min_x - p.column_before;
    r.last_column = box.max_x + p.column_after;
    r.first_row = box.min_y - p.row_before;
    r.last_row = box.max_y + p.row_after;
    r.column_step = p.column_step;
    r.row_step = p.row_step;
    r.odd_shift = p.odd_shift;
    return r;
}

double estimate_pattern_primitives(const PatternParameters& p, const LatticeRange& r) {
    auto count = [](double first, double last, double step) {
        // A zero, negative or NaN step would never cross the range, so it counts as infinite and
        // the budget check refuses it.
        if (!(step > 0.0))
            return std::numeric_limits<double>::infinity();
        // Both ends count: from 0 to 25 in steps of 10 gives floor(2.5) + 1 = 3 positions, at 0,
        // 10 and 20. A range that ends before it starts can go negative, hence the clamp to 0
        // below.
        const double n = std::floor((last - first) / step) + 1.0;
        if (std::isnan(n))
            return std::numeric_limits<double>::infinity();
        return std::max(0.0, n);
    };
    const double columns = count(r.first_column, r.last_column, r.column_step);
    const double rows = count(r.first_row, r.last_row, r.row_step);
    // Tested before multiplying, because zero times an infinite count would be NaN instead of an
    // empty pattern.
    if (columns == 0.0 || rows == 0.0)
        return 0.0;
    return columns * rows * double(p.primitives_per_node);
}

// Scales the tile table from its own width and height to w by h and moves it to (x, y). Each row
// holds three coordinate pairs, so vertex 1 is read from elements 2 and 3.
std::array<PatternTriangle, 12> stone_tile_triangles(double x, double y, double w, double h) {
    std::array<PatternTriangle, 12> out;
    for (std::size_t i = 0; i < kStoneTile.size(); ++i) {
        const auto& t = kStoneTile[i];
        for (int v = 0; v < 3; ++v)
            out[i][std::size_t(v)] = {x + t[std::size_t(2 * v)] / kStoneTileWidth * w,
                                      y + t[std::size_t(2 * v + 1)] / kStoneTileHeight * h};
    }
    return out;
}

std::array<PatternTriangle, 3> geojson_stone_motif(double x, double y, double k) {
    const double s = 1.0 * k;
    const double t = 0.8660254038 * s;
    // An equilateral triangle of side s and height t, placed with its mid-height at the origin.
    // Its centroid therefore lies t/6 below the origin, and turning it by 120 degrees gives a
    // different triangle; centred on the centroid, all three would coincide.
    const PlanPosition base[3] = {{0.0, t / 2}, {-s / 2, -t / 2}, {s / 2, -t / 2}};
    std::array<PatternTriangle, 3> out;
    for (int r = 0; r < 3; ++r) {
        const double b = radians(120.0 * r);
        const double c = std::cos(b), sn = std::sin(b);
        for (int v = 0; v < 3; ++v) {
            const double u = base[v].east, w = base[v].north;
            out[std::size_t(r)][std::size_t(v)] = {x + u * c - w * sn, y + u * sn + w * c};
        }
    }
    return out;
}

AreaPattern build_area_pattern(AreaSymbolKind kind, PatternSink sink,
                               const std::vector<PlanPosition>& outline, double k, double budget) {
    // A caller can lower the budget but not raise it above kPatternBudget.
    budget = std::min(budget, kPatternBudget);
    AreaPattern out;
    const MotifCounts counts = motif_counts(kind, sink);
    const PatternParameters p = pattern_parameters(kind, sink, k);
    out.segments_per_node = counts.segments;
    out.circles_per_node = counts.circles;
    // Under the centroid rule the number of triangles kept varies from node to node, so -1 stands
    // in place of a fixed count; tile_masks tells which were kept.
    out.triangles_per_node = p.rule == NodeRule::TileCentroid ? -1 : counts.triangles;
    // Fewer than three vertices enclose nothing: the result has no nodes and is not marked as a
    // refusal.
    if (outline.size() < 3)
        return out;

    const LatticeRange range = lattice_range(p, outline_box(outline));
    out.estimated_primitives = estimate_pattern_primitives(p, range);
    // Written as a negation so that a NaN on either side is refused as well; an infinite estimate
    // also fails here.
    if (!(out.estimated_primitives <= budget)) {
        out.refusal = PatternRefusal::OverBudget;
        return out;
    }
    // The estimate bounds the nodes; the walk checks it again, since far from the
    // origin a step that rounds down visits more columns than the range suggests.
    const std::size_t max_nodes =
        std::size_t(std::max(0.0, budget)) / std::size_t(std::max(1, p.primitives_per_node));
    // Prepared once, after the budget check, and then queried for each node or triangle.
    const PreparedSymbolRing ring(outline);

    LatticeWalkEnd end = LatticeWalkEnd::Done;
    if (p.rule == NodeRule::NodeInside) {
        end = walk_lattice(range, [&](double x, double y) {
            // Counts nodes outside the outline too, so visited can exceed the number of nodes
            // kept.
            ++out.visited;
            if (!ring.contains(x, y))
                return;
            out.nodes.push_back({x, y});
            append_motif(kind, x, y, k, out);
        }, max_nodes);
    } else {
        const bool whole = p.rule == NodeRule::TileWhole;
        end = walk_lattice(range, [&](double x, double y) {
            ++out.visited;
            // Each visited node is stored, even if none of its triangles survives, so nodes and
            // tile_masks stay parallel: entry i of one belongs to entry i of the other.
            out.nodes.push_back({x, y});
            std::uint16_t mask = 0;
            const auto tile = stone_tile_triangles(x, y, p.cell_width, p.cell_height);
            for (std::size_t i = 0; i < tile.size(); ++i) {
                const PatternTriangle& t = tile[i];
                if (!whole) {
                    const double cx = (t[0].east + t[1].east + t[2].east) / 3.0;
                    const double cy = (t[0].north + t[1].north + t[2].north) / 3.0;
                    if (!ring.contains(cx, cy))
                        continue;
                }
                out.triangles.push_back(t);
                // Bit i marks triangle i of the tile: keeping triangles 0 and 3 gives 1 + 8 = 9,
                // and a whole tile of 12 gives 4095. Triangles are appended in rising bit order,
                // so the mask tells which tile triangle each one is.
                mask = std::uint16_t(mask | (1u << i));
            }
            out.tile_masks.push_back(mask);
        }, max_nodes);
    }
    // Geometry from an interrupted walk is discarded, so a refused pattern is never drawn half
    // filled; the estimate, the visited count and the counts per node remain.
    if (end != LatticeWalkEnd::Done) {
        out.nodes = {};
        out.segments = {};
        out.circles = {};
        out.triangles = {};
        out.tile_masks = {};
        out.refusal = end == LatticeWalkEnd::Stuck ? PatternRefusal::StuckWalk
                                                   : PatternRefusal::OverBudget;
    }
    return out;
}

// Gives the figure build_area_pattern checks against its budget, by the same helpers but without
// walking the lattice, so the cost can be known beforehand.
double estimated_pattern_primitives(AreaSymbolKind kind, PatternSink sink,
                                    const std::vector<PlanPosition>& outline, double k) {
    if (outline.size() < 3)
        return 0.0;
    const PatternParameters p = pattern_parameters(kind, sink, k);
    return estimate_pattern_primitives(p, lattice_range(p, outline_box(outline)));
}

std::vector<PlanPosition> area_outline(const AreaSymbol& area) { return ring_positions(area.contour); }
