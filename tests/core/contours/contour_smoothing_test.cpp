/*
 * Covers the path from raw contour polylines to drawable curves. Corner cutting first replaces
 * each corner by points on its edges, then a path of cubic segments is laid through the resulting
 * vertices, and build_contour_paths joins both steps for whole contour records. The expected
 * values are small enough to follow by hand, including the cases where input is too short to
 * smooth.
 */
#include "core/contours/contour_smoothing.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

Polyline square_ring() { return {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}; }

}  // namespace

TEST(SmoothContourPolyline, PointCountsByShapeAndPasses) {
    struct Case {
        const char* what;
        Polyline input;
        int iterations;
        std::size_t expected;
    };
    // An open line of n vertices gives 2n per pass: both ends plus two points on each of its n - 1
    // segments, so 3 become 6, then 12. A closed ring of n distinct vertices gives 2n and a
    // repeated first point: 4 become 8 + 1 = 9, then 16 + 1 = 17. Ends 5e-08 apart count as one
    // vertex, leaving 3 distinct ones: 7, then 13.
    const Case cases[] = {
        {"open 3, two passes", {{0, 0}, {4, 0}, {4, 4}}, 2, 12},
        {"open 3, one pass", {{0, 0}, {4, 0}, {4, 4}}, 1, 6},
        {"open 5, two passes", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, 2, 20},
        {"closed square, two passes", square_ring(), 2, 17},
        {"closed square, one pass", square_ring(), 1, 9},
        {"zero passes count as one", {{0, 0}, {4, 0}, {4, 4}}, 0, 6},
        {"ends 1e-06 apart are open", {{0, 0}, {10, 0}, {10, 10}, {1e-06, 0}}, 2, 16},
        {"ends 5e-08 apart are closed", {{0, 0}, {10, 0}, {10, 10}, {5e-08, 0}}, 2, 13},
        {"two vertices unchanged", {{0, 0}, {4, 0}}, 2, 2},
        {"empty", {}, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contour_smoothing::_smooth_contour_polyline(c.input, c.iterations).size(), c.expected) << c.what;
}

TEST(SmoothContourPolyline, OpenKeepsEndsAndCutsCorners) {
    const Polyline out = contour_smoothing::_smooth_contour_polyline({{0, 0}, {4, 0}, {4, 4}}, 1);
    // Each segment contributes its points at one and three quarters: (0, 0) to (4, 0) gives (1, 0)
    // and (3, 0). The corner (4, 0) itself is gone.
    const Polyline expected = {{0, 0}, {1, 0}, {3, 0}, {4, 1}, {4, 3}, {4, 4}};
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], expected[i]) << i;

    const Polyline twice = contour_smoothing::_smooth_contour_polyline({{0, 0}, {4, 0}, {4, 4}});
    EXPECT_EQ(twice.front(), QPointF(0, 0));
    EXPECT_EQ(twice.back(), QPointF(4, 4));
}

TEST(SmoothContourPolyline, ClosedRingEndsOnItsFirstPointAndDropsCorners) {
    const Polyline out = contour_smoothing::_smooth_contour_polyline(square_ring(), 2);
    ASSERT_EQ(out.size(), 17u);
    EXPECT_EQ(out.front(), out.back());
    for (const QPointF& p : out)
        for (const QPointF& corner : square_ring())
            EXPECT_NE(p, corner);
    // One pass round the closing segment: the first point sits a quarter along the first edge.
    const Polyline once = contour_smoothing::_smooth_contour_polyline(square_ring(), 1);
    EXPECT_EQ(once.front(), QPointF(2.5, 0));
    // Index 7 is the last point before the repeated first one: three quarters along the closing
    // edge, at 10 - 7.5 = 2.5.
    EXPECT_EQ(once[7], QPointF(0, 2.5));  // from the closing edge (0,10) -> (0,0)
}

TEST(SmoothContourPolyline, DropsNonFiniteVertices) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Polyline out = contour_smoothing::_smooth_contour_polyline({{0, 0}, {nan, 1}, {4, 0}, {4, 4}}, 2);
    EXPECT_EQ(out.size(), 12u);
    // The filter runs before the length check: with one vertex dropped only two are left, and two
    // are returned unsmoothed.
    const Polyline two = contour_smoothing::_smooth_contour_polyline({{0, 0}, {1, nan}, {4, 0}}, 2);
    EXPECT_EQ(two, (Polyline{{0, 0}, {4, 0}}));
}

TEST(BuildPolylinePath, ShapesByVertexCount) {
    EXPECT_TRUE(contour_smoothing::_build_polyline_path({}).isEmpty());

    const QPainterPath one = contour_smoothing::_build_polyline_path({{3, 4}});
    ASSERT_EQ(one.elementCount(), 1);
    EXPECT_TRUE(one.elementAt(0).isMoveTo());

    const QPainterPath two = contour_smoothing::_build_polyline_path({{0, 0}, {5, 0}});
    ASSERT_EQ(two.elementCount(), 2);
    EXPECT_TRUE(two.elementAt(1).isLineTo());
    EXPECT_EQ(QPointF(two.elementAt(1)), QPointF(5, 0));
}

TEST(BuildPolylinePath, CubicSegmentsThroughEveryVertexWithTensionHalf) {
    const Polyline p = {{0, 0}, {6, 0}, {6, 6}, {12, 6}};
    const QPainterPath path = contour_smoothing::_build_polyline_path(p);
    // move + 3 cubic segments of 3 elements each
    ASSERT_EQ(path.elementCount(), 1 + 3 * 3);
    EXPECT_EQ(QPointF(path.elementAt(0)), p[0]);
    // A cubic takes three elements, two control points and then its end, so the vertices sit at
    // elements 3, 6 and 9.
    for (int seg = 0; seg < 3; ++seg)
        EXPECT_EQ(QPointF(path.elementAt(3 + 3 * seg)), p[std::size_t(seg + 1)]) << seg;
    // First segment: P[-1] = P[0]: C1 = P0 + (P1 - P0) / 12, C2 = P1 - (P2 - P0) / 12.
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(0.5, 0));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(5.5, -0.5));
    // Last segment: P[n] = P[n-1]: C2 = P3 - (P3 - P2) / 12.
    EXPECT_EQ(QPointF(path.elementAt(8)), QPointF(11.5, 6));
}

TEST(BuildContourPaths, SmoothsSkipsShortPolylinesAndCarriesTheIndexFlag) {
    ElevationContour thin;
    thin.elevation = 1.0;
    // The single point yields no path and the two-point line passes through unsmoothed, so this
    // record gives one path, not two.
    thin.polylines = {{{0, 0}}, {{0, 0}, {5, 0}}};
    ElevationContour thick;
    thick.elevation = 5.0;
    thick.thick = true;
    thick.polylines = {{{0, 0}, {4, 0}, {4, 4}}};
    const auto paths = build_contour_paths({thin, thick});
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_FALSE(paths[0].thick);
    EXPECT_EQ(paths[0].vertices, (Polyline{{0, 0}, {5, 0}}));
    EXPECT_TRUE(paths[1].thick);
    EXPECT_EQ(paths[1].vertices, contour_smoothing::_smooth_contour_polyline({{0, 0}, {4, 0}, {4, 4}}));
    // The bounds hold the whole curve, control points included.
    const QRectF curve = contour_smoothing::_build_polyline_path(paths[1].vertices).boundingRect();
    // Control points can lie outside the box of the vertices, as (5.5, -0.5) does in the test
    // above; bounds taken from vertices alone could cut off part of the curve. The 1e-9 margin
    // absorbs rounding.
    EXPECT_TRUE(paths[1].bounds.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(curve));
}
