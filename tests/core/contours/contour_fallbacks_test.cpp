#include "core/contours/contour_fallbacks.h"
#include "core/contours/contours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

PointPtr pt(double east, double north, double height) {
    return make_point(QString(), north, east, height);
}

std::vector<double> elevations(const std::vector<ElevationContour>& records) {
    std::vector<double> out;
    for (const auto& r : records)
        out.push_back(r.elevation);
    return out;
}

bool ring_closed(const Polyline& line) {
    return line.size() >= 4 && line.front().x() == line.back().x() && line.front().y() == line.back().y();
}

// A square pyramid: base at height 0, apex 3 in the middle.
std::vector<ContourSurfaceVertex> pyramid_vertices() {
    return {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 3}};
}
const std::vector<std::array<int, 3>> kPyramid{{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};

TEST(TriangulationTracer, RingsCloseOnTheirFirstPointAndLevelsWithoutLinesStay) {
    const auto records = trace_triangulation_contours(pyramid_vertices(), kPyramid, 1.0);
    EXPECT_EQ(elevations(records), (std::vector<double>{0, 1, 2, 3}));
    // A vertex counts as above a level only when higher: the base, on level 0, gives the
    // outline at its foot.
    for (int k : {0, 1, 2}) {
        ASSERT_EQ(records[std::size_t(k)].polylines.size(), 1u) << k;
        const Polyline& ring = records[std::size_t(k)].polylines[0];
        EXPECT_EQ(ring.size(), 5u);
        EXPECT_TRUE(ring_closed(ring));
        // The ring of level k lies where the faces reach height k: k/3 of the way up.
        for (const QPointF& p : ring) {
            const double from_centre = std::max(std::fabs(p.x() - 5), std::fabs(p.y() - 5));
            EXPECT_NEAR(from_centre, 5.0 * (1.0 - k / 3.0), 1e-9);
        }
    }
    EXPECT_TRUE(records[3].polylines.empty());  // the apex only touches its level
}

TEST(TriangulationTracer, OpenLinesRunFromBorderToBorder) {
    // Heights grow with east over two triangles: level 1 crosses both.
    const std::vector<ContourSurfaceVertex> v{{0, 0, 0}, {2, 0, 2}, {0, 2, 0}, {2, 2, 2}};
    const auto records = trace_triangulation_contours(v, {{0, 1, 2}, {1, 3, 2}}, 1.0);
    ASSERT_EQ(elevations(records), (std::vector<double>{0, 1, 2}));
    ASSERT_EQ(records[1].polylines.size(), 1u);
    const Polyline& line = records[1].polylines[0];
    ASSERT_EQ(line.size(), 3u);
    for (const QPointF& p : line)
        EXPECT_DOUBLE_EQ(p.x(), 1.0);
    EXPECT_EQ(std::min(line.front().y(), line.back().y()), 0.0);
    EXPECT_EQ(std::max(line.front().y(), line.back().y()), 2.0);
}

TEST(TriangulationTracer, RefusesBadInput) {
    EXPECT_THROW(trace_triangulation_contours(pyramid_vertices(), kPyramid, 0.0), std::invalid_argument);
    EXPECT_THROW(trace_triangulation_contours(pyramid_vertices(), kPyramid, -1.0), std::invalid_argument);
    EXPECT_THROW(trace_triangulation_contours(pyramid_vertices(), {{0, 1, 9}}, 1.0), std::out_of_range);
}

TEST(GridTracer, PlaneGivesStraightLinesAcrossTheGrid) {
    // h = east, sampled at the corners and the centre.
    const std::vector<ContourSurfaceVertex> p{{0, 0, 0}, {10, 0, 10}, {0, 10, 0}, {10, 10, 10}, {5, 5, 5}};
    const auto records = trace_grid_contours(p, 2.5);
    ASSERT_EQ(elevations(records), (std::vector<double>{0, 2.5, 5, 7.5, 10}));
    for (int k : {1, 2, 3}) {
        const double level = records[std::size_t(k)].elevation;
        ASSERT_EQ(records[std::size_t(k)].polylines.size(), 1u) << level;
        const Polyline& line = records[std::size_t(k)].polylines[0];
        double lo = 1e9, hi = -1e9;
        for (const QPointF& q : line) {
            EXPECT_NEAR(q.x(), level, 1e-9);
            lo = std::min(lo, q.y());
            hi = std::max(hi, q.y());
        }
        EXPECT_NEAR(lo, 0.0, 1e-9);
        EXPECT_NEAR(hi, 10.0, 1e-9);
    }
}

TEST(GridTracer, NoValueOutsideTheConvexHull) {
    // A triangle of positions: the grid's corner beyond the hypotenuse has no value, so
    // no line reaches past it.
    const std::vector<ContourSurfaceVertex> p{{0, 0, 0}, {10, 0, 10}, {0, 10, 0}};
    const auto records = trace_grid_contours(p, 5.0);
    ASSERT_EQ(elevations(records), (std::vector<double>{0, 5, 10}));
    ASSERT_EQ(records[1].polylines.size(), 1u);
    for (const QPointF& q : records[1].polylines[0]) {
        EXPECT_NEAR(q.x(), 5.0, 1e-9);
        EXPECT_LE(q.x() + q.y(), 10.0 + 1e-9);
    }
}

TEST(GridTracer, FailsOnCollinearOrTooFewPositions) {
    EXPECT_THROW(trace_grid_contours({{0, 0, 1}, {1, 1, 2}, {2, 2, 3}}, 0.5), std::invalid_argument);
    EXPECT_THROW(trace_grid_contours({{0, 0, 1}, {1, 0, 2}}, 0.5), std::invalid_argument);
    EXPECT_THROW(trace_grid_contours({{0, 0, 1}, {1, 0, 2}, {0, 1, 2}}, 0.0), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------
// What a TIN build stores
// ---------------------------------------------------------------------------------------

TEST(ContoursWithFallbacks, GeneratorResultWhenItHasLines) {
    const auto a = pt(0, 0, 0), b = pt(10, 0, 0), c = pt(10, 10, 0), d = pt(0, 10, 0), e = pt(5, 5, 3);
    const std::vector<TinTriangle> tris{{a, b, e}, {b, c, e}, {c, d, e}, {d, a, e}};
    const auto stored = generate_contours_with_fallbacks(tris, 1.0);
    const auto generated = generate_elevation_contours(tris, 1.0);
    ASSERT_EQ(stored.size(), generated.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].elevation, generated[i].elevation);
        EXPECT_EQ(stored[i].polylines, generated[i].polylines);
    }
    EXPECT_TRUE(generate_contours_with_fallbacks({}, 1.0).empty());
}

TEST(ContoursWithFallbacks, HeightsBetweenLevelsStoreOneThickRecordWithoutLines) {
    // 10.1 to 10.3 at 0.5: the generator cuts nothing; both tracers give the level 10.0
    // without lines, and that record is stored.
    const std::vector<TinTriangle> tris{{pt(0, 0, 10.1), pt(4, 0, 10.2), pt(0, 4, 10.3)}};
    EXPECT_TRUE(generate_elevation_contours(tris, 0.5).empty());
    auto stored = generate_contours_with_fallbacks(tris, 0.5);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].elevation, 10.0);
    EXPECT_TRUE(stored[0].polylines.empty());
    apply_index_rule(stored, 5.0);
    EXPECT_TRUE(stored[0].thick);
}

TEST(ContoursWithFallbacks, TriangulationTracerSeesAVertexInsideTheDeadBand) {
    // 9.9999995 counts as on the level 10 for the generator (a touch only), but lies
    // below it for the tracer, which draws a short line around that corner.
    const std::vector<TinTriangle> tris{{pt(0, 0, 9.9999995), pt(4, 0, 10.2), pt(0, 4, 10.3)}};
    const auto generated = generate_elevation_contours(tris, 0.5);
    ASSERT_EQ(generated.size(), 1u);
    EXPECT_TRUE(generated[0].polylines.empty());
    const auto stored = generate_contours_with_fallbacks(tris, 0.5);
    ASSERT_EQ(elevations(stored), (std::vector<double>{9.5, 10.0}));
    EXPECT_TRUE(stored[0].polylines.empty());
    ASSERT_EQ(stored[1].polylines.size(), 1u);
    EXPECT_EQ(stored[1].polylines[0].size(), 2u);
    for (const QPointF& p : stored[1].polylines[0])
        EXPECT_LT(std::hypot(p.x(), p.y()), 1e-4);
}

TEST(ContoursWithFallbacks, GridTracerBridgesSeparateRegions) {
    // Two separate triangles, one below and one above the level 10.5: no triangle edge
    // crosses it, but the interpolation between their positions does.
    const std::vector<TinTriangle> tris{{pt(0, 0, 10.1), pt(1, 0, 10.15), pt(0, 1, 10.2)},
                                        {pt(10, 0, 10.6), pt(11, 0, 10.65), pt(10, 1, 10.7)}};
    const auto stored = generate_contours_with_fallbacks(tris, 0.5);
    ASSERT_EQ(elevations(stored), (std::vector<double>{10.0, 10.5}));
    EXPECT_TRUE(stored[0].polylines.empty());
    ASSERT_FALSE(stored[1].polylines.empty());
    for (const auto& line : stored[1].polylines)
        for (const QPointF& p : line) {
            EXPECT_GT(p.x(), 1.0);
            EXPECT_LT(p.x(), 10.0);
        }
}

TEST(ContoursWithFallbacks, FailingTracerLeavesTheRecordsAsTheyWere) {
    // Collinear vertices: the grid tracer fails; the triangulation tracer's record stays.
    const std::vector<TinTriangle> tris{{pt(0, 0, 10.1), pt(1, 0, 10.2), pt(2, 0, 10.3)}};
    const auto stored = generate_contours_with_fallbacks(tris, 0.5);
    ASSERT_EQ(elevations(stored), (std::vector<double>{10.0}));
    EXPECT_TRUE(stored[0].polylines.empty());
    // An interval of zero: the generator gives nothing and both tracers refuse it.
    EXPECT_TRUE(generate_contours_with_fallbacks(tris, 0.0).empty());
}

}  // namespace
