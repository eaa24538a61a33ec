#pragma once

// Fill patterns of the five area symbols (forest, grass, bush, stone, lawn), shared by
// every sink that shows them: the canvas, the DXF, PDF and GeoJSON exports.
//
// A pattern is never stored; each sink builds it afresh from the area's outline and the
// plan-scale factor k (symbol_scale_factor in symbol_kinds.h). The geometry is plain
// world-coordinate primitives in metres (segments, circles with a fill flag, triangles);
// each sink encodes them in its own way.
//
// The rule, the same for every sink with a parameter set per sink (pattern_parameters):
//   - a lattice of nodes over the outline's box: columns from the first column to the
//     last column bound, each column from its first row (plus the odd-column shift in
//     odd columns, the column index counting from the first column) to the last row
//     bound, both bounds included; positions grow by repeated addition of the step;
//     nodes are visited column by column, each column from south to north;
//   - forest, grass, bush and lawn keep a node when it is inside the outline
//     (inside_symbol_ring, ring_inside.h) and emit the kind's motif there;
//   - stones lay the 12-triangle tile in every visited cell (its lower-left corner is the
//     node): the canvas keeps each triangle whose centroid is inside, the DXF and the PDF
//     get every triangle and cut it to the outline themselves (the DXF intersects it
//     exactly, the PDF clips); GeoJSON instead keeps the nodes inside and emits three
//     small equilateral triangles at each (geojson_stone_motif).
//
// Budget: before building, columns x rows x primitives per node is estimated from the
// sink's own ranges; an area over kPatternBudget (2,000,000) primitives gets no pattern
// and comes back refused (OverBudget). A walk whose step no longer moves the position
// (x + step == x far from the origin at a large plan scale) stops and the area is refused
// too (StuckWalk). A refused pattern holds no primitives; the sink draws or writes the
// outline alone and reports the refusal its own way.
//
// Motif order: for the node-rule kinds the primitives of the n-th kept node are
// segments [n*S, (n+1)*S), circles [n*C, (n+1)*C) and triangles [n*T, (n+1)*T) with the
// per-node counts of the pattern, and a node's segments precede its circles in the
// motif (lawn: two blades, then two dots). for_each_in_motif_order walks them in that
// order; exporters that write entities one by one use it.

#include "core/geometry/plan_geometry.h"
#include "core/models/records.h"
#include "core/symbols/symbol_kinds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The consumers of area patterns.
enum class PatternSink { Canvas, Dxf, Pdf, GeoJson };

// At most this many primitives are built for one area in one sink.
inline constexpr double kPatternBudget = 2000000.0;

// A pattern line from a to b (world metres).
struct PatternSegment {
    PlanPosition a;
    PlanPosition b;
};

// A pattern circle; filled circles are the bush's satellite discs.
struct PatternCircle {
    PlanPosition centre;
    double radius = 0.0;
    bool filled = false;
};

using PatternTriangle = std::array<PlanPosition, 3>;

// How visited nodes become primitives.
enum class NodeRule {
    NodeInside,     // a node inside the outline emits the kind's motif
    TileCentroid,   // every cell gives the tile triangles whose centroid is inside
    TileWhole,      // every cell gives all 12 tile triangles; the sink cuts them
};

// One sink's lattice for one kind at one k. Steps and margins are in metres.
struct PatternParameters {
    AreaSymbolKind kind = AreaSymbolKind::Forest;
    PatternSink sink = PatternSink::Canvas;
    double k = 1.0;
    double column_step = 0.0;
    double row_step = 0.0;
    double odd_shift = 0.0;
    // First column at min x - column_before, last column bound max x + column_after; the
    // rows likewise from min y - row_before to max y + row_after.
    double column_before = 0.0, column_after = 0.0;
    double row_before = 0.0, row_after = 0.0;
    double cell_width = 0.0, cell_height = 0.0;  // the stone tile's cell (tile rules)
    NodeRule rule = NodeRule::NodeInside;
    // For the budget: 12 per tile cell, 3 per GeoJSON stone node, 7 bush, 4 lawn,
    // 2 grass, 1 forest.
    int primitives_per_node = 1;
};

//   kind    sink      column step  row step  shift   columns              rows
//   forest  all       8k           12k       6k      minx..maxx           miny..maxy
//   grass   all       6k           12k       6k      minx..maxx           miny..maxy
//   bush    all       10k          10k       5k      minx..maxx           miny..maxy
//   lawn    all       10k / 1.5    10k       5k      minx..maxx           miny..maxy
//   stone   canvas    w = 10k      h         h / 2   minx-2w..maxx+2w     miny-2h..maxy+2h
//   stone   DXF       w = 15k      h         h / 2   minx..maxx+2w        miny-2h..maxy+2h
//   stone   PDF       w = 15k      h         h / 2   minx-w..maxx+w       miny-h..maxy+h
//   stone   GeoJSON   12k          h         h / 2   minx..maxx           miny..maxy
// with h = w x 8.048 / 15.328 (the tile's aspect; GeoJSON: w = 12k).
PatternParameters pattern_parameters(AreaSymbolKind kind, PatternSink sink, double k);

// The absolute lattice of one area.
struct LatticeRange {
    double first_column = 0.0, last_column = 0.0;
    double first_row = 0.0, last_row = 0.0;
    double column_step = 0.0, row_step = 0.0, odd_shift = 0.0;
};

// The box of an outline (x east, y north).
struct OutlineBox {
    double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0;
};
OutlineBox outline_box(const std::vector<PlanPosition>& outline);

LatticeRange lattice_range(const PatternParameters& p, const OutlineBox& box);

// Columns x rows x primitives per node, in floating point (no overflow); infinite when
// the range is not finite.
double estimate_pattern_primitives(const PatternParameters& p, const LatticeRange& r);

enum class LatticeWalkEnd {
    Done,       // every node visited
    Stuck,      // a step did not move the position (or a step is not positive)
    NodeLimit,  // more than max_nodes nodes
};

// Visits the lattice's nodes with visit(x, y) in column order, south to north.
template <class Visit>
LatticeWalkEnd walk_lattice(const LatticeRange& r, Visit&& visit,
                            std::size_t max_nodes = std::numeric_limits<std::size_t>::max()) {
    if (!(r.column_step > 0.0) || !(r.row_step > 0.0))
        return LatticeWalkEnd::Stuck;
    std::size_t visited = 0;
    double x = r.first_column;
    for (std::uint64_t c = 0; x <= r.last_column; ++c) {
        double y = r.first_row + double(c % 2) * r.odd_shift;
        while (y <= r.last_row) {
            if (++visited > max_nodes)
                return LatticeWalkEnd::NodeLimit;
            visit(x, y);
            const double next = y + r.row_step;
            if (next == y)
                return LatticeWalkEnd::Stuck;
            y = next;
        }
        const double next = x + r.column_step;
        if (next == x)
            return LatticeWalkEnd::Stuck;
        x = next;
    }
    return LatticeWalkEnd::Done;
}

// The stone tile: 12 triangles (ax, ay, bx, by, cx, cy) in a design box of
// kStoneTileWidth x kStoneTileHeight units.
inline constexpr double kStoneTileWidth = 15.328;
inline constexpr double kStoneTileHeight = 8.048;
inline constexpr std::array<std::array<double, 6>, 12> kStoneTile = {{
    {1.598, 0.0, 2.324, 1.406, 1.336, 1.56},
    {1.582, 2.266, 0.316, 3.216, 0.0, 2.266},
    {2.294, 2.492, 3.78, 1.952, 3.808, 2.95},
    {4.786, 4.824, 5.664, 4.346, 5.942, 5.902},
    {4.96, 6.37, 5.546, 7.18, 4.038, 7.654},
    {6.064, 6.64, 7.484, 7.336, 6.782, 8.048},
    {11.818, 5.708, 13.226, 6.428, 11.668, 6.698},
    {13.328, 5.686, 14.27, 4.416, 14.278, 5.996},
    {13.758, 6.952, 15.328, 7.146, 14.898, 8.048},
    {8.604, 3.544, 9.046, 2.026, 7.782, 2.974},
    {9.632, 0.002, 9.65, 1.584, 10.584, 0.308},
    {10.366, 1.804, 11.468, 2.936, 9.906, 2.692},
}};

// The tile's triangles in the cell of width w and height h with its lower-left corner at
// (x, y), in table order.
std::array<PatternTriangle, 12> stone_tile_triangles(double x, double y, double w, double h);

// The GeoJSON stone motif: three equilateral triangles of side k about (x, y), the base
// triangle (0, t/2), (-k/2, -t/2), (k/2, -t/2) with t = 0.8660254038 k turned by 0, 120
// and 240 degrees.
std::array<PatternTriangle, 3> geojson_stone_motif(double x, double y, double k);

enum class PatternRefusal { None, OverBudget, StuckWalk };

// The pattern of one area in one sink.
struct AreaPattern {
    // The kept nodes (node rule) or every visited cell's lower-left corner (tile rules),
    // in visit order.
    std::vector<PlanPosition> nodes;
    std::vector<PatternSegment> segments;
    std::vector<PatternCircle> circles;
    std::vector<PatternTriangle> triangles;
    // Tile rules: for each entry of nodes, bit i set when the tile's triangle i (table
    // order) is among the triangles (all 12 for the DXF and the PDF).
    std::vector<std::uint16_t> tile_masks;
    // Primitives per entry of nodes; triangles_per_node is -1 for the canvas stones,
    // whose cells keep a varying number.
    int segments_per_node = 0, circles_per_node = 0, triangles_per_node = 0;
    std::size_t visited = 0;            // nodes the walk visited
    double estimated_primitives = 0.0;  // the budget estimate
    PatternRefusal refusal = PatternRefusal::None;

    bool refused() const { return refusal != PatternRefusal::None; }
    std::size_t primitive_count() const {
        return segments.size() + circles.size() + triangles.size();
    }
};

// The pattern of an outline (x east, y north, the closing edge implied) for a kind and a
// sink at scale factor k. An outline of fewer than 3 vertices gives an empty pattern
// (not refused): every sink skips such an area. A sink that bounds its patterns over all
// areas passes what is left of its own budget (never more than kPatternBudget is used).
AreaPattern build_area_pattern(AreaSymbolKind kind, PatternSink sink,
                               const std::vector<PlanPosition>& outline, double k,
                               double budget = kPatternBudget);

// The budget estimate of an area's pattern (estimate_pattern_primitives over its
// lattice); 0 for an outline of fewer than 3 vertices.
double estimated_pattern_primitives(AreaSymbolKind kind, PatternSink sink,
                                    const std::vector<PlanPosition>& outline, double k);

// The outline of an area record: its points' (east, north) in ring order.
std::vector<PlanPosition> area_outline(const AreaSymbol& area);

// Calls on_segment(const PatternSegment&), on_circle(const PatternCircle&) and
// on_triangle(const PatternTriangle&) for every primitive in motif order.
template <class OnSegment, class OnCircle, class OnTriangle>
void for_each_in_motif_order(const AreaPattern& p, OnSegment&& on_segment, OnCircle&& on_circle,
                             OnTriangle&& on_triangle) {
    if (p.triangles_per_node < 0) {
        for (const PatternTriangle& t : p.triangles)
            on_triangle(t);
        return;
    }
    const std::size_t s = std::size_t(p.segments_per_node), c = std::size_t(p.circles_per_node),
                      t = std::size_t(p.triangles_per_node);
    for (std::size_t n = 0; n < p.nodes.size(); ++n) {
        for (std::size_t i = n * s; i < (n + 1) * s && i < p.segments.size(); ++i)
            on_segment(p.segments[i]);
        for (std::size_t i = n * c; i < (n + 1) * c && i < p.circles.size(); ++i)
            on_circle(p.circles[i]);
        for (std::size_t i = n * t; i < (n + 1) * t && i < p.triangles.size(); ++i)
            on_triangle(p.triangles[i]);
    }
}
