// Area-symbol patterns: the scale factor, the inside test, the lattice walk, the motifs,
// the stone tile, the per-sink parameter sets and the budget.
#include "core/symbols/area_patterns.h"
#include "core/symbols/ring_inside.h"
#include "core/symbols/symbol_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

namespace {

// Checks the chain that fills an outline with area symbols. Scale text becomes a factor k, k sizes
// the lattice steps and motifs, the lattice is walked from the lower-left corner of the outline's
// box, and what passes the inside test is kept. The helpers (scale factor, ring test, walk) are
// tested alone first, then together through build_area_pattern. Most numbers are pinned on one 20
// m square so they can be worked out by hand. Later tests cover the differences between sinks and
// the refusals, where a pattern must come back empty. The last test covers the lookup from a
// symbol kind to its list in the document.
const std::vector<PlanPosition> kSquare20 = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};

// Copies the nodes into pairs, which compare as whole lists. The order is kept, so a test using
// this pins the walking order as well as the positions.
std::vector<std::pair<double, double>> node_list(const AreaPattern& p) {
    std::vector<std::pair<double, double>> out;
    for (const PlanPosition& n : p.nodes)
        out.emplace_back(n.east, n.north);
    return out;
}

}  // namespace

TEST(SymbolScaleFactor, FromTheScaleText) {
    // The divisor is raised to at least 1 before dividing by 1000, so "0.5" and "-20" both give
    // 0.001. Text that is no finite number, including the overflowing "1e999", falls back to 1.0.
    const std::pair<const char*, double> cases[] = {
        {"1000", 1.0}, {"500", 0.5}, {"1000.0", 1.0}, {"2000", 2.0}, {" 250 ", 0.25},
        {"0.5", 0.001}, {"1", 0.001}, {"-20", 0.001}, {"abc", 1.0}, {"", 1.0},
        {"inf", 1.0}, {"nan", 1.0}, {"1e999", 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(symbol_scale_factor(QString::fromLatin1(c.first)), c.second) << c.first;
}

// The half-open rule gives a node on a side shared by two adjoining squares to just one of them,
// so it is not drawn twice.
TEST(SymbolRingInside, LeftAndBottomSidesInRightAndTopOut) {
    const std::vector<PlanPosition> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const PreparedSymbolRing prepared(square);
    struct Case { double x, y; bool inside; };
    // The probes at -1e-9 show that the rule has no tolerance: a point just off the left or bottom
    // side is already out, while one exactly on it is in.
    const Case cases[] = {
        {5, 5, true},   {0, 5, true},   {5, 0, true},   {0, 0, true},  // left, bottom, corner
        {10, 5, false}, {5, 10, false}, {10, 10, false}, {0, 10, false}, {10, 0, false},
        {-1e-9, 5, false}, {5, -1e-9, false}, {9.999999, 9.999999, true}, {11, 5, false},
    };
    // The plain function and the prepared ring must give the same answer for each point, because
    // either may be used for the same outline.
    for (const Case& c : cases) {
        EXPECT_EQ(inside_symbol_ring(c.x, c.y, square), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(prepared.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    // The same ring clockwise: the rule does not depend on the orientation.
    const std::vector<PlanPosition> clockwise(square.rbegin(), square.rend());
    for (const Case& c : cases)
        EXPECT_EQ(inside_symbol_ring(c.x, c.y, clockwise), c.inside) << c.x << "," << c.y;
}

TEST(SymbolRingInside, RisingAndFallingEdgesUseTheSignedDifference) {
    // Both slanted sides of the triangle cross the row y = 5: the rising one at x = 7.5,
    // the falling one at x = 2.5 (with the constant on an absolute difference the falling
    // side would cross at 7.5 as well).
    const std::vector<PlanPosition> triangle = {{0, 0}, {10, 0}, {5, 10}};
    // The probes sit 0.1 to either side of the crossings at 2.5 and 7.5, so a crossing computed on
    // the wrong side of the triangle flips at least one answer.
    const std::pair<double, bool> row5[] = {{2.4, false}, {2.6, true}, {5, true}, {7.4, true}, {7.6, false}};
    for (const auto& c : row5)
        EXPECT_EQ(inside_symbol_ring(c.first, 5, triangle), c.second) << c.first;
    // An edge whose north difference is -1e-12 exactly divides by zero; the prepared
    // form gives the same answers there too.
    const std::vector<PlanPosition> ring = {{0, 0}, {10, 1e-12}, {10, 0}, {0, 10}};
    const PreparedSymbolRing prepared(ring);
    // The row 5e-13 runs halfway up the tiny edge from (10, 1e-12) to (10, 0), and the row 0
    // passes through vertices. The other two rows cross only the ordinary edges.
    for (double y : {0.0, 5e-13, 1.0, 5.0})
        for (double x : {-1.0, 0.0, 3.0, 9.0, 11.0})
            EXPECT_EQ(prepared.contains(x, y), inside_symbol_ring(x, y, ring)) << x << "," << y;
}

TEST(SymbolRingInside, PreparedFormAgreesOnLongRings) {
    // The fixed seed repeats the same rings and points on each run with a given standard library,
    // so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(0.6, 1.0);
    for (int n : {5, 17, 64, 500}) {
        // A star-shaped ring about a survey-sized origin, with some self-crossing spikes.
        std::vector<PlanPosition> ring;
        for (int i = 0; i < n; ++i) {
            // Each seventh vertex, starting at i = 3, goes out to 180 m; the others lie between 60
            // and 100 m. The outline therefore has many edges of very different slopes.
            const double a = 2 * M_PI * i / n, r = (i % 7 == 3 ? 1.8 : jitter(rng)) * 100.0;
            // Coordinates in the millions leave fewer digits for the fraction, so a prepared form
            // that rounds differently from the plain one would show here and not near zero.
            ring.push_back({512000.0 + r * std::cos(a), 6170000.0 + r * std::sin(a)});
        }
        // Repeating the first vertex makes the closing edge zero-length, which must neither add a
        // crossing nor divide by zero.
        ring.push_back(ring[0]);  // a repeated vertex is harmless
        const PreparedSymbolRing prepared(ring);
        // The box reaches 200 m each way from the centre, beyond the longest spike of 180 m, so
        // points fall on both sides of the outline.
        std::uniform_real_distribution<double> e(511800.0, 512200.0), nn(6169800.0, 6170200.0);
        int inside = 0;
        for (int k = 0; k < 4000; ++k) {
            // Each tenth point takes its north exactly from a vertex. On such a row the choice
            // between < and <= at an edge's end decides the answer, and random rows would almost
            // never hit it.
            const double x = e(rng), y = k % 10 == 0 ? ring[std::size_t(k) % ring.size()].north : nn(rng);
            const bool want = inside_symbol_ring(x, y, ring);
            ASSERT_EQ(prepared.contains(x, y), want) << n << ": " << x << "," << y;
            inside += want;
        }
        // Guards against an empty success: two forms that both answered "outside" everywhere would
        // also agree.
        EXPECT_GT(inside, 500) << n;
    }
    // A default-constructed ring has no edges and so contains nothing.
    EXPECT_FALSE(PreparedSymbolRing().contains(0, 0));
}

TEST(LatticeWalk, RepeatedAdditionBothBoundsIncludedAndTheOddColumnShift) {
    LatticeRange r;
    r.first_column = 0.0, r.last_column = 0.6, r.column_step = 0.1;
    // Even columns take the rows 0, 0.5 and 1.0, the last one lying on the bound. Odd columns
    // start at 0.25 and take 0.25 and 0.75, as 1.25 is beyond it.
    r.first_row = 0.0, r.last_row = 1.0, r.row_step = 0.5, r.odd_shift = 0.25;
    std::vector<std::pair<double, double>> nodes;
    EXPECT_EQ(walk_lattice(r, [&](double x, double y) { nodes.emplace_back(x, y); }),
              LatticeWalkEnd::Done);
    // 0.1 added six times is 0.6 and stays within the bound (6 x 0.1 would not): seven
    // columns, alternately three rows from 0 and two from the shift.
    std::set<double> columns;
    for (const auto& n : nodes)
        columns.insert(n.first);
    ASSERT_EQ(columns.size(), 7u);
    double x = 0.0;
    // Repeats the walk's own additions and compares exactly. Computing a column as index times
    // step would differ in the last bit and could lose the final column.
    for (double c : columns) {
        EXPECT_EQ(c, x);
        x += 0.1;
    }
    // Columns 0, 2, 4 and 6 have three rows and columns 1, 3 and 5 have two, 18 nodes in all.
    ASSERT_EQ(nodes.size(), 4u * 3 + 3u * 2);
    // The walk finishes a column from bottom to top before moving east, so node 3 is the first of
    // the second column and starts at the shift.
    EXPECT_EQ(nodes[0], std::make_pair(0.0, 0.0));
    EXPECT_EQ(nodes[2], std::make_pair(0.0, 1.0));
    EXPECT_EQ(nodes[3], std::make_pair(0.1, 0.25));
    EXPECT_EQ(nodes[4], std::make_pair(0.1, 0.75));
}

TEST(LatticeWalk, AStepThatNoLongerMovesStops) {
    LatticeRange r;
    // Doubles near 1e14 are 1/64 = 0.015625 apart. A step of 0.006 is less than half of that, so
    // adding it gives the same number back and a plain loop would never end.
    r.first_column = 1e14, r.last_column = 1e14 + 1.0, r.column_step = 0.006;
    r.first_row = 0.0, r.last_row = 1.0, r.row_step = 0.5;
    int visits = 0;
    EXPECT_EQ(walk_lattice(r, [&](double, double) { ++visits; }), LatticeWalkEnd::Stuck);
    // The first column is still walked, with its rows 0, 0.5 and 1.0, before the step to the next
    // column fails. Callers therefore may already hold nodes when the walk reports Stuck.
    EXPECT_EQ(visits, 3);
    r.first_column = 0.0, r.last_column = 1.0, r.column_step = 0.5;
    // Now the columns move but the rows do not: 0.005 is also lost at -1e14. The row step needs
    // its own check inside each column.
    r.first_row = -1e14, r.last_row = 1e14, r.row_step = 0.005;
    EXPECT_EQ(walk_lattice(r, [](double, double) {}), LatticeWalkEnd::Stuck);
    // A zero step is the same case at any coordinate and is reported the same way.
    r.row_step = 0.0;
    EXPECT_EQ(walk_lattice(r, [](double, double) {}), LatticeWalkEnd::Stuck);
    // Three columns of 201 rows make 603 nodes, so the limit of 10 ends a walk whose steps are all
    // sound.
    r.row_step = 0.5, r.first_row = 0, r.last_row = 100;
    EXPECT_EQ(walk_lattice(r, [](double, double) {}, 10), LatticeWalkEnd::NodeLimit);
}

TEST(AreaPatterns, TheTwentyMetreSquareAtScaleThousand) {
    // Forest steps are 8 m east and 12 m north with odd columns raised by 6 m. The next column at
    // 24 and the next rows at 24 and 30 fall outside the square.
    const AreaPattern forest = build_area_pattern(AreaSymbolKind::Forest, PatternSink::Canvas, kSquare20, 1.0);
    EXPECT_EQ(node_list(forest), (std::vector<std::pair<double, double>>{
                                     {0, 0}, {0, 12}, {8, 6}, {8, 18}, {16, 0}, {16, 12}}));
    ASSERT_EQ(forest.circles.size(), 6u);
    // A forest node has one circle, so circle 3 belongs to node 3 at (8, 18).
    EXPECT_EQ(forest.circles[3].centre.north, 18.0);
    EXPECT_EQ(forest.circles[3].radius, 1.0);
    EXPECT_FALSE(forest.circles[3].filled);
    EXPECT_FALSE(forest.refused());

    const AreaPattern grass = build_area_pattern(AreaSymbolKind::Grass, PatternSink::Canvas, kSquare20, 1.0);
    EXPECT_EQ(node_list(grass), (std::vector<std::pair<double, double>>{
                                    {0, 0}, {0, 12}, {6, 6}, {6, 18}, {12, 0}, {12, 12}, {18, 6}, {18, 18}}));
    // Two strokes per node for eight nodes. Index 2 is thus the first stroke of the second node at
    // (0, 12), an upright of 1.2 m centred on the node, and index 3 is its neighbour 0.8 m to the
    // east.
    ASSERT_EQ(grass.segments.size(), 16u);
    EXPECT_DOUBLE_EQ(grass.segments[2].a.east, 0.0);  // second node, first stroke
    EXPECT_DOUBLE_EQ(grass.segments[2].a.north, 11.4);
    EXPECT_DOUBLE_EQ(grass.segments[2].b.north, 12.6);
    EXPECT_DOUBLE_EQ(grass.segments[3].a.east, 0.8);

    const AreaPattern bush = build_area_pattern(AreaSymbolKind::Bush, PatternSink::Canvas, kSquare20, 1.0);
    EXPECT_EQ(node_list(bush), (std::vector<std::pair<double, double>>{{0, 0}, {0, 10}, {10, 5}, {10, 15}}));
    // Seven circles for each of four nodes: a centre, then a near and a far dot on each of three
    // arms. Index 7 starts the second node at (0, 10), and index 10 is the near dot of its second
    // arm, 120 degrees on from the first.
    ASSERT_EQ(bush.circles.size(), 28u);
    const PatternCircle& centre = bush.circles[7], &near = bush.circles[8], &far = bush.circles[9];
    EXPECT_EQ(centre.centre.east, 0.0);
    EXPECT_EQ(centre.centre.north, 10.0);
    EXPECT_DOUBLE_EQ(centre.radius, 0.4);
    EXPECT_FALSE(centre.filled);
    EXPECT_NEAR(near.centre.east, 1.2 * std::cos(-12 * M_PI / 180), 1e-12);
    EXPECT_NEAR(near.centre.north, 10 + 1.2 * std::sin(-12 * M_PI / 180), 1e-12);
    EXPECT_DOUBLE_EQ(near.radius, 0.3);
    EXPECT_TRUE(near.filled);
    EXPECT_NEAR(far.centre.east, 2.4 * std::cos(-12 * M_PI / 180), 1e-12);
    EXPECT_DOUBLE_EQ(far.radius, 0.16);
    EXPECT_TRUE(far.filled);
    EXPECT_NEAR(bush.circles[10].centre.east, 1.2 * std::cos(108 * M_PI / 180), 1e-12);

    const AreaPattern lawn = build_area_pattern(AreaSymbolKind::Lawn, PatternSink::Canvas, kSquare20, 1.0);
    // Three columns with two rows each. The row at 20 lies on the top side, and a fourth column
    // would come at about 20, on the right side, so neither is kept.
    ASSERT_EQ(lawn.nodes.size(), 6u);
    std::set<double> columns;
    for (const PlanPosition& n : lawn.nodes)
        columns.insert(n.east);
    EXPECT_EQ(columns, (std::set<double>{0.0, 10.0 / 1.5, 10.0 / 1.5 + 10.0 / 1.5}));
    EXPECT_EQ(lawn.segments.size(), 12u);
    ASSERT_EQ(lawn.circles.size(), 12u);
    EXPECT_EQ(lawn.segments[0].a.east, 0.0);  // the blades rise from the node
    // Each blade is 1.2 m long at 60 degrees from the horizontal: 1.2 x cos 60 = 0.6 m sideways,
    // mirrored for the second blade.
    EXPECT_DOUBLE_EQ(lawn.segments[0].b.east, 0.6);
    EXPECT_DOUBLE_EQ(lawn.segments[1].b.east, -0.6);
    EXPECT_DOUBLE_EQ(lawn.segments[0].b.north, 1.2 * std::sin(M_PI / 3));
    EXPECT_DOUBLE_EQ(lawn.circles[0].centre.east, -0.7);
    EXPECT_DOUBLE_EQ(lawn.circles[1].centre.east, 0.7);
    EXPECT_DOUBLE_EQ(lawn.circles[1].radius, 0.1);

    const AreaPattern stones = build_area_pattern(AreaSymbolKind::Stone, PatternSink::Canvas, kSquare20, 1.0);
    // Seven columns from -20 to 40 make 56 cells. All of them stay in the node list, even those
    // lying outside the outline, because stones are tested by triangle and not by node.
    EXPECT_EQ(stones.visited, 56u);
    EXPECT_EQ(stones.nodes.size(), 56u);
    EXPECT_EQ(stones.triangles.size(), 91u);
    EXPECT_EQ(stones.nodes.front().east, -20.0);  // two cells before the box
    for (const PatternTriangle& t : stones.triangles) {
        // A triangle is kept or dropped whole by its centroid, under the same half-open rule, so
        // its corners may still reach past the outline.
        const double cx = (t[0].east + t[1].east + t[2].east) / 3, cy = (t[0].north + t[1].north + t[2].north) / 3;
        EXPECT_TRUE(cx >= 0 && cx < 20 && cy >= 0 && cy < 20);
    }
    // Half the scale gives cells of a quarter of the area, so close to four times 91 triangles;
    // the edge makes it 362 and not 364.
    EXPECT_EQ(build_area_pattern(AreaSymbolKind::Stone, PatternSink::Canvas, kSquare20, 0.5).triangles.size(), 362u);
    // Each cell's mask names the tile triangles it kept, in table order.
    ASSERT_EQ(stones.tile_masks.size(), stones.nodes.size());
    std::size_t from_masks = 0, whole = 0;
    for (std::uint16_t m : stones.tile_masks) {
        // Bit i stands for triangle i of the tile. The bits over all cells must add up to the
        // triangle list, or a reader of the masks would draw something else than a reader of the
        // triangles.
        for (int i = 0; i < 12; ++i)
            from_masks += (m >> i) & 1u;
        whole += m == 0xFFF;
    }
    EXPECT_EQ(from_masks, 91u);
    EXPECT_GT(whole, 0u);

    // No kept node on the right or top side.
    for (AreaSymbolKind kind : {AreaSymbolKind::Forest, AreaSymbolKind::Grass, AreaSymbolKind::Bush, AreaSymbolKind::Lawn})
        for (const PlanPosition& n : build_area_pattern(kind, PatternSink::Canvas, kSquare20, 1.0).nodes)
            EXPECT_TRUE(n.east < 20 && n.north < 20) << area_symbol_kind_name(kind);
}

TEST(AreaPatterns, StoneSinksLayTheirOwnRanges) {
    // DXF: columns from minx (index 0) to maxx + 2w, 12 whole triangles per cell.
    const AreaPattern dxf = build_area_pattern(AreaSymbolKind::Stone, PatternSink::Dxf, kSquare20, 1.0);
    // The cell keeps the tile's proportions of 15.328 by 8.048, so a width of 15 m gives a height
    // of about 7.88 m.
    const double h15 = 15.0 * 8.048 / 15.328;
    ASSERT_FALSE(dxf.nodes.empty());
    EXPECT_EQ(dxf.nodes.front().east, 0.0);
    EXPECT_EQ(dxf.nodes.front().north, -2 * h15);
    // No triangle is dropped for this sink, even where a cell lies outside the outline, so each
    // mask is full.
    EXPECT_EQ(dxf.triangles.size(), 12 * dxf.nodes.size());
    for (std::uint16_t m : dxf.tile_masks)
        EXPECT_EQ(m, 0xFFF);
    std::set<double> dxf_columns;
    for (const PlanPosition& n : dxf.nodes)
        dxf_columns.insert(n.east);
    EXPECT_EQ(dxf_columns, (std::set<double>{0, 15, 30, 45}));  // 45 <= 20 + 30
    // The tile's first triangle in the first cell, in table order.
    EXPECT_DOUBLE_EQ(dxf.triangles[0][0].east, 1.598 / 15.328 * 15);
    // Tile coordinates are divided by the tile's size and multiplied by the cell's, then added to
    // the cell's lower-left corner.
    EXPECT_DOUBLE_EQ(dxf.triangles[0][2].north, -2 * h15 + 1.56 / 8.048 * h15);

    // PDF: the column at minx is odd (index 1), so it starts half a cell up.
    const AreaPattern pdf = build_area_pattern(AreaSymbolKind::Stone, PatternSink::Pdf, kSquare20, 1.0);
    ASSERT_FALSE(pdf.nodes.empty());
    EXPECT_EQ(pdf.nodes.front().east, -15.0);
    EXPECT_EQ(pdf.nodes.front().north, -h15);
    bool saw_minx = false;
    // Nodes run upwards within a column, so the first one found at east 0 is the column's lowest
    // and shows the half-cell shift.
    for (const PlanPosition& n : pdf.nodes)
        if (n.east == 0.0 && !saw_minx) {
            saw_minx = true;
            EXPECT_DOUBLE_EQ(n.north, -h15 + h15 / 2);
        }
    EXPECT_TRUE(saw_minx);
    EXPECT_EQ(pdf.triangles.size(), 12 * pdf.nodes.size());

    // GeoJSON: seven nodes inside (x = 0 with four rows, x = 12 with three), 21 triangles.
    const AreaPattern geo = build_area_pattern(AreaSymbolKind::Stone, PatternSink::GeoJson, kSquare20, 1.0);
    // Rows are 12 x 8.048 / 15.328 = 6.30 m apart. Column 0 holds 0, 6.30, 12.60 and 18.90; column
    // 12 starts at 3.15 and holds 9.45 and 15.75 as well.
    EXPECT_EQ(geo.nodes.size(), 7u);
    EXPECT_EQ(geo.triangles.size(), 21u);
    const PatternTriangle& up = geo.triangles[0];
    // The height of an equilateral triangle with side 1. The node lies at half this height and not
    // at the centroid, so turning by 120 degrees gives a different triangle and not the same one
    // again.
    const double t = 0.8660254038;
    EXPECT_DOUBLE_EQ(up[0].east, 0.0);
    EXPECT_DOUBLE_EQ(up[0].north, t / 2);
    EXPECT_DOUBLE_EQ(up[1].east, -0.5);
    EXPECT_DOUBLE_EQ(up[2].north, -t / 2);
    // The second triangle is the first turned by 120 degrees about the node.
    EXPECT_NEAR(geo.triangles[1][0].east, -std::sin(2 * M_PI / 3) * t / 2, 1e-12);
    // The apex (0, t/2) turned by 120 degrees lands at about (-0.375, -0.217).
    EXPECT_NEAR(geo.triangles[1][0].north, std::cos(2 * M_PI / 3) * t / 2, 1e-12);
}

TEST(AreaPatterns, ParameterSetsPerSink) {
    // Lengths are in metres at k = 1. before and after are how far the columns reach past the box
    // on the left and on the right, and per is the number of primitives a whole motif has.
    struct Case { AreaSymbolKind kind; PatternSink sink; double col, row, shift, before, after; int per; };
    const double w10 = 10, w15 = 15, h10 = 10 * 8.048 / 15.328, h15 = 15 * 8.048 / 15.328;
    const Case cases[] = {
        {AreaSymbolKind::Forest, PatternSink::Pdf, 8, 12, 6, 0, 0, 1},
        {AreaSymbolKind::Grass, PatternSink::GeoJson, 6, 12, 6, 0, 0, 2},
        {AreaSymbolKind::Bush, PatternSink::Dxf, 10, 10, 5, 0, 0, 7},
        {AreaSymbolKind::Lawn, PatternSink::Canvas, 10 / 1.5, 10, 5, 0, 0, 4},
        {AreaSymbolKind::Stone, PatternSink::Canvas, w10, h10, h10 / 2, 2 * w10, 2 * w10, 12},
        {AreaSymbolKind::Stone, PatternSink::Dxf, w15, h15, h15 / 2, 0, 2 * w15, 12},
        {AreaSymbolKind::Stone, PatternSink::Pdf, w15, h15, h15 / 2, w15, w15, 12},
        {AreaSymbolKind::Stone, PatternSink::GeoJson, 12, 12 * 8.048 / 15.328, 6 * 8.048 / 15.328, 0, 0, 3},
    };
    for (const Case& c : cases) {
        // Each length must grow in proportion to k, while the number of primitives per node stays
        // the same.
        for (double k : {1.0, 2.0}) {
            const PatternParameters p = pattern_parameters(c.kind, c.sink, k);
            SCOPED_TRACE(std::string(area_symbol_kind_name(c.kind)) + " " + std::to_string(int(c.sink)) +
                         " k " + std::to_string(k));
            EXPECT_DOUBLE_EQ(p.column_step, c.col * k);
            EXPECT_DOUBLE_EQ(p.row_step, c.row * k);
            EXPECT_DOUBLE_EQ(p.odd_shift, c.shift * k);
            EXPECT_DOUBLE_EQ(p.column_before, c.before * k);
            EXPECT_DOUBLE_EQ(p.column_after, c.after * k);
            EXPECT_EQ(p.primitives_per_node, c.per);
        }
    }
}

TEST(AreaPatterns, ScaleTwoThousandDoublesEveryStepAndSize) {
    const std::vector<PlanPosition> square40 = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    const AreaPattern at1000 = build_area_pattern(AreaSymbolKind::Forest, PatternSink::Canvas, kSquare20, 1.0);
    const AreaPattern at2000 = build_area_pattern(AreaSymbolKind::Forest, PatternSink::Canvas, square40, 2.0);
    ASSERT_EQ(at1000.circles.size(), at2000.circles.size());
    for (std::size_t i = 0; i < at1000.circles.size(); ++i) {
        // Exact comparison is sound here, since doubling a double only changes its exponent and
        // each sum in the walk doubles with it.
        EXPECT_EQ(at2000.circles[i].centre.east, 2 * at1000.circles[i].centre.east);
        EXPECT_EQ(at2000.circles[i].radius, 2.0);
    }
}

TEST(AreaPatterns, NarrowOrShortOutlinesKeepNothing) {
    // A thin wedge between the lattice's nodes (its box's lower-left corner lies outside).
    const std::vector<PlanPosition> wedge = {{0, 0}, {10, -0.5}, {10, 0.5}};
    // The walk starts at the box corner (0, -0.5), which is outside the wedge. The next row of
    // that column and the shifted rows of the odd columns all lie above 0.5, the wedge's top.
    for (AreaSymbolKind kind : {AreaSymbolKind::Forest, AreaSymbolKind::Grass, AreaSymbolKind::Bush})
        EXPECT_TRUE(build_area_pattern(kind, PatternSink::Canvas, wedge, 1.0).nodes.empty())
            << area_symbol_kind_name(kind);
    // The box is 4 m wide and high, less than either grass step, so its corner (1, 1) is the only
    // node, and the slanted side cuts that off.
    EXPECT_TRUE(build_area_pattern(AreaSymbolKind::Grass, PatternSink::Canvas, {{1, 5}, {5, 1}, {5, 5}}, 1.0).nodes.empty());
    // Two points enclose nothing. The result is empty but not refused, so a caller can tell
    // "nothing to draw" from "too much to draw".
    const AreaPattern two = build_area_pattern(AreaSymbolKind::Stone, PatternSink::Canvas, {{0, 0}, {20, 20}}, 1.0);
    EXPECT_EQ(two.primitive_count(), 0u);
    EXPECT_FALSE(two.refused());
}

TEST(AreaPatterns, BudgetRefusesHugeAreasAtOnce) {
    // A stone area of 300 m at 1:1 would need about 2e10 triangles.
    const std::vector<PlanPosition> big = {{0, 0}, {300, 0}, {300, 300}, {0, 300}};
    const double k = symbol_scale_factor(QStringLiteral("1"));
    for (PatternSink sink : {PatternSink::Canvas, PatternSink::Dxf, PatternSink::Pdf, PatternSink::GeoJson}) {
        const AreaPattern p = build_area_pattern(AreaSymbolKind::Stone, sink, big, k);
        EXPECT_EQ(p.refusal, PatternRefusal::OverBudget) << int(sink);
        EXPECT_EQ(p.primitive_count(), 0u);
        // The estimate is still reported with the refusal, although no primitive was made.
        EXPECT_GT(p.estimated_primitives, kPatternBudget);
        EXPECT_EQ(p.visited, 0u);  // refused from the estimate: nothing was walked
    }
    for (AreaSymbolKind kind : kAreaSymbolKinds)
        EXPECT_TRUE(build_area_pattern(kind, PatternSink::Canvas, big, k).refused()) << area_symbol_kind_name(kind);

    // Just under the budget a pattern is built: a forest of 1,000 x 1,000 nodes at most.
    const std::vector<PlanPosition> fits = {{0, 0}, {7.0, 0}, {7.0, 11.0}, {0, 11.0}};
    // With steps of 0.008 and 0.012 m this gives 876 columns of up to 917 rows, about 803,000
    // nodes with one circle each.
    const AreaPattern ok = build_area_pattern(AreaSymbolKind::Forest, PatternSink::Canvas, fits, k);
    EXPECT_FALSE(ok.refused());
    EXPECT_LE(ok.estimated_primitives, kPatternBudget);
    EXPECT_GT(ok.circles.size(), 700000u);
    // A sink's own smaller budget refuses it.
    const AreaPattern capped = build_area_pattern(AreaSymbolKind::Forest, PatternSink::Canvas, fits, k, 1000.0);
    // The same outline that passed above is refused when the last argument lowers the limit to
    // 1,000, again before any node is visited.
    EXPECT_EQ(capped.refusal, PatternRefusal::OverBudget);
    EXPECT_EQ(capped.visited, 0u);
}

TEST(AreaPatterns, FarFromTheOriginAtScaleOneTheWalkEnds) {
    // At east 1e14 a step of 0.006 m (grass at 1:1) is below half the spacing of
    // doubles there: x + step == x. Forest steps of 0.008 m still move (rounded up).
    const double k = symbol_scale_factor(QStringLiteral("1"));
    // The sizes reach both ways of refusing. Grass on 0.05 m would need only about a hundred
    // strokes, so there it can only be the step that no longer moves; at 300 m the count alone is
    // too large.
    for (double size : {0.05, 5.0, 300.0}) {
        const std::vector<PlanPosition> far = {{1e14, 0}, {1e14 + size, 0}, {1e14 + size, size}, {1e14, size}};
        for (AreaSymbolKind kind : kAreaSymbolKinds) {
            const AreaPattern p = build_area_pattern(kind, PatternSink::Canvas, far, k);
            EXPECT_LE(double(p.primitive_count()), kPatternBudget);
            if (kind == AreaSymbolKind::Grass) {
                EXPECT_TRUE(p.refused()) << size;
            }
            // Some nodes may have been visited before a walk gets stuck. They must not be handed
            // out, or half a pattern would be drawn as if it were complete.
            if (p.refused()) {
                EXPECT_EQ(p.primitive_count(), 0u);
            }
        }
        // Rows far north: the canvas stone rows of 0.00525 m no longer move.
        const std::vector<PlanPosition> north = {{0, 1e14}, {size, 1e14}, {size, 1e14 + size}, {0, 1e14 + size}};
        const AreaPattern p = build_area_pattern(AreaSymbolKind::Stone, PatternSink::Canvas, north, k);
        EXPECT_TRUE(p.refused()) << size;
        EXPECT_EQ(p.primitive_count(), 0u);
    }
}

TEST(AreaPatterns, MotifOrderInterleavesEachNodesPrimitives) {
    const AreaPattern lawn = build_area_pattern(AreaSymbolKind::Lawn, PatternSink::Dxf, kSquare20, 1.0);
    std::string order;
    // Segments, circles and triangles are stored in separate lists. This visit puts them back
    // together node by node, and the string records the order in which the callbacks run.
    for_each_in_motif_order(
        lawn, [&](const PatternSegment&) { order += 's'; }, [&](const PatternCircle&) { order += 'c'; },
        [&](const PatternTriangle&) { order += 't'; });
    std::string want;
    for (std::size_t i = 0; i < lawn.nodes.size(); ++i)
        want += "sscc";
    EXPECT_EQ(order, want);

    const AreaPattern stones = build_area_pattern(AreaSymbolKind::Stone, PatternSink::Canvas, kSquare20, 1.0);
    std::size_t triangles = 0;
    // Clipped cells hold fewer than twelve triangles, so a fixed count per node would run past the
    // list: 56 cells of 12 would be 672, but only 91 exist.
    for_each_in_motif_order(
        stones, [](const PatternSegment&) {}, [](const PatternCircle&) {},
        [&](const PatternTriangle&) { ++triangles; });
    EXPECT_EQ(triangles, 91u);
}

TEST(SymbolKinds, ListsAndNames) {
    ProjectDocument doc;
    doc.bush_areas.push_back(AreaSymbol{});
    doc.rock_symbols.push_back(LineSymbol{});
    // Comparing addresses proves that the lookup returns the document's own list and not a copy,
    // so changes made through it reach the document.
    EXPECT_EQ(&area_list(doc, AreaSymbolKind::Bush), &doc.bush_areas);
    EXPECT_EQ(area_list(doc, AreaSymbolKind::Bush).size(), 1u);
    EXPECT_EQ(&area_list(doc, AreaSymbolKind::Lawn), &doc.lawn_areas);
    EXPECT_EQ(&hachure_list(doc, HachureSymbolKind::Rock), &doc.rock_symbols);
    EXPECT_EQ(&hachure_list(doc, HachureSymbolKind::FortifiedSlope), &doc.slope_fortified_symbols);
    EXPECT_STREQ(area_symbol_kind_name(AreaSymbolKind::Stone), "stone");
    EXPECT_STREQ(hachure_kind_name(HachureSymbolKind::Cliff), "cliff");
}
