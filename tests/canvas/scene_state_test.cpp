/*
 * Checks the snapshot that build_scene_state makes from the points, the widget size, the zoom and
 * the offsets, and the conversions that run on it. The extent of the points and the size less a 50
 * px margin on each side give a base scale, and the zoom multiplies it. The minimum corner is
 * anchored at the lower left margin, with north running up the screen. When no usable extent
 * exists the snapshot is invalid and its conversions return nothing, so callers have to test each
 * result before using it.
 */
#include "canvas/scene_state.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Each pair is north first, then east, the order of make_point; PlanPosition below takes east
// first.
Collection<PointPtr> points_of(std::initializer_list<std::pair<double, double>> north_east) {
    Collection<PointPtr> pts;
    for (const auto& ne : north_east)
        pts.push_back(make_point(QStringLiteral("p"), ne.first, ne.second, 0.0));
    return pts;
}

TEST(SceneStateTest, WithoutPointsThereIsNoMapping) {
    Collection<PointPtr> empty;
    // The casts give both entries the same pointer-to-const type, which the braced list needs to
    // deduce its element type. A null list and an empty one must behave alike.
    for (const Collection<PointPtr>* pts : {static_cast<const Collection<PointPtr>*>(nullptr),
                                            static_cast<const Collection<PointPtr>*>(&empty)}) {
        const SceneState s = build_scene_state(pts, 640, 480, 2.5, 7.0, -3.0);
        EXPECT_FALSE(s.valid);
        EXPECT_EQ(s.points, nullptr);
        EXPECT_EQ(s.east_range, 1.0);
        EXPECT_EQ(s.north_range, 1.0);
        // With no extent to fit, the zoom factor itself stands in for both scales.
        EXPECT_EQ(s.scale, 2.5);
        EXPECT_EQ(s.base_scale, 2.5);
        EXPECT_EQ(s.padding, 50.0);
        EXPECT_EQ(s.width, 640);
        EXPECT_EQ(s.height, 480);
        EXPECT_EQ(s.offset_x, 7.0);
        EXPECT_EQ(s.offset_y, -3.0);
        EXPECT_FALSE(s.to_world(100, 100));
        EXPECT_FALSE(s.to_screen_pixel(PlanPosition{0, 0}));
    }
    // A zoom factor of 0 gives scale 1 in the invalid snapshot; sizes are at least 1.
    const SceneState z = build_scene_state(nullptr, 0, -5, 0.0, 0.0, 0.0);
    EXPECT_EQ(z.scale, 1.0);
    EXPECT_EQ(z.base_scale, 1.0);
    EXPECT_EQ(z.width, 1);
    EXPECT_EQ(z.height, 1);
}

struct MappingCase {
    const char* name;
    std::vector<std::pair<double, double>> north_east;
    int width, height;
    double zoom, ox, oy;
    double east_range, north_range, base_scale;
    // Where the first point lands.
    double first_x, first_y;
};

class SceneStateMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(SceneStateMapping, ExtentRangesScaleAndPlacement) {
    const MappingCase& c = GetParam();
    Collection<PointPtr> pts;
    for (const auto& ne : c.north_east)
        pts.push_back(make_point(QStringLiteral("p"), ne.first, ne.second, 0.0));
    const SceneState s = build_scene_state(&pts, c.width, c.height, c.zoom, c.ox, c.oy);
    ASSERT_TRUE(s.valid);
    // The snapshot holds the address of the caller's collection, not a copy, so the collection
    // must outlive any use of this pointer.
    EXPECT_EQ(s.points, &pts);
    EXPECT_DOUBLE_EQ(s.east_range, c.east_range);
    EXPECT_DOUBLE_EQ(s.north_range, c.north_range);
    EXPECT_DOUBLE_EQ(s.base_scale, c.base_scale);
    EXPECT_DOUBLE_EQ(s.scale, c.base_scale * c.zoom);
    // The first point need not be the minimum corner. In the wide case it is the maximum one: x =
    // 50 + 700 x 1 = 750 and y = 600 - 50 - 100 x 1 = 450.
    const QPointF p = s.to_screen_point(*pts.front());
    EXPECT_NEAR(p.x(), c.first_x, 1e-9);
    EXPECT_NEAR(p.y(), c.first_y, 1e-9);
    // The Qt transform agrees with the formulas.
    const QPointF t = s.transform().map(QPointF(pts.front()->east, pts.front()->north));
    // Looser than the 1e-9 above: at a northing of 6000000 and 5 px per metre the matrix adds and
    // cancels terms near 3e7, where neighbouring doubles are already about 4e-9 apart.
    EXPECT_NEAR(t.x(), p.x(), 1e-6);
    EXPECT_NEAR(t.y(), p.y(), 1e-6);
}

// The base scale is the smaller of (width - 100) / east range and (height - 100) / north range.
// For tiny_widget 60 - 100 is negative and is raised to 1, so the scale is 1 / 10 = 0.1. The case
// names become parts of the test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneStateMapping,
    ::testing::Values(
        // One point: both ranges count as 100 m; it sits at (50 + ox, H - 50 - oy).
        MappingCase{"one_point", {{6000000.0, 500000.0}}, 800, 600, 1.0, 12.0, 8.0,
                    100.0, 100.0, 5.0, 62.0, 542.0},
        // Same north: north range 100 m, fit scale min(700 / 40, 500 / 100).
        MappingCase{"same_north", {{10.0, 0.0}, {10.0, 40.0}}, 800, 600, 1.0, 0.0, 0.0,
                    40.0, 100.0, 5.0, 50.0, 550.0},
        // Sub-metre extents are used unchanged: min(700 / 0.3, 500 / 0.2).
        MappingCase{"sub_metre", {{0.0, 0.0}, {0.2, 0.3}}, 800, 600, 1.0, 0.0, 0.0,
                    0.3, 0.2, 700.0 / 0.3, 50.0, 550.0},
        // 700 m by 100 m on 800 x 600: 1 px per metre, the minimum corner at (50, 550).
        MappingCase{"wide", {{100.0, 700.0}, {0.0, 0.0}}, 800, 600, 1.0, 0.0, 0.0,
                    700.0, 100.0, 1.0, 750.0, 450.0},
        // Zoom and offsets: positive offset_y moves the drawing up.
        MappingCase{"zoomed", {{0.0, 0.0}, {100.0, 700.0}}, 800, 600, 2.0, -30.0, 40.0,
                    700.0, 100.0, 1.0, 20.0, 510.0},
        // A widget smaller than the margins still maps (usable size at least 1 px).
        MappingCase{"tiny_widget", {{0.0, 0.0}, {10.0, 10.0}}, 60, 60, 1.0, 0.0, 0.0,
                    10.0, 10.0, 0.1, 50.0, 10.0}),
    [](const ::testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

TEST(SceneStateTest, SubMetrePairSpansTheWidthLessTheMargins) {
    Collection<PointPtr> pts = points_of({{0.0, 0.0}, {0.2, 0.3}});
    const SceneState s = build_scene_state(&pts, 800, 600, 1.0, 0.0, 0.0);
    EXPECT_NEAR(s.to_screen_point(*pts[0]).x(), 50.0, 1e-9);
    EXPECT_NEAR(s.to_screen_point(*pts[1]).x(), 750.0, 1e-9);
}

TEST(SceneStateTest, RoundTripReturnsThePositionWithinAPixel) {
    Collection<PointPtr> pts = points_of({{6012345.678, 512345.123}, {6012999.9, 513111.7}});
    for (double zoom : {0.013, 1.0, 3.7, 250.0}) {
        const SceneState s = build_scene_state(&pts, 1001, 777, zoom, -123.4, 56.7);
        for (const QPoint& pos : {QPoint(0, 0), QPoint(400, 300), QPoint(1000, 776),
                                  QPoint(-250, 900)}) {
            const auto ne = s.to_world(pos.x(), pos.y());
            ASSERT_TRUE(ne);
            // to_world yields north before east, so the pair has to be reordered before it goes
            // back in.
            const auto back = s.to_screen_pixel(from_north_east(*ne));
            ASSERT_TRUE(back);
            // One pixel of slack is needed because the way back truncates: a coordinate of
            // 399.9999999 becomes 399 instead of 400.
            EXPECT_LE(std::abs(back->x() - pos.x()), 1) << zoom;
            EXPECT_LE(std::abs(back->y() - pos.y()), 1) << zoom;
        }
    }
}

TEST(SceneStateTest, PixelsAreTruncatedTowardZero) {
    Collection<PointPtr> pts = points_of({{0.0, 0.0}});  // 5 px per metre, anchor (50, 550)
    const SceneState s = build_scene_state(&pts, 800, 600, 1.0, 0.0, 0.0);
    // east -10.74 -> x = 50 - 53.7 = -3.7 -> -3; north 110.74 -> y = 550 - 553.7 = -3.7 -> -3
    const auto a = s.to_screen_pixel(PlanPosition{-10.74, 110.74});
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, QPoint(-3, -3));
    // east 10.74 -> x = 103.7 -> 103
    const auto b = s.to_screen_pixel(PlanPosition{10.74, 0.0});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x(), 103);
}

TEST(SceneStateTest, ExtremeZoomGivesNoPixelInsteadOfOverflowing) {
    Collection<PointPtr> pts = points_of({{0.0, 0.0}, {100.0, 100.0}});
    const SceneState s = build_scene_state(&pts, 800, 600, 1e12, 0.0, 0.0);
    EXPECT_FALSE(s.to_screen_pixel(PlanPosition{100.0, 100.0}));  // ~5e14 px, beyond an int
    // The minimum corner is at distance zero, so it stays at (50, 550) however large the finite
    // scale grows.
    EXPECT_TRUE(s.to_screen_pixel(PlanPosition{0.0, 0.0}));
    const SceneState inf = build_scene_state(&pts, 800, 600,
                                             std::numeric_limits<double>::infinity(), 0.0, 0.0);
    EXPECT_FALSE(inf.to_screen_pixel(PlanPosition{100.0, 100.0}));
}

// Points whose extent overflows have no mapping: nothing is drawn and nothing picked.
TEST(SceneStateTest, ExtentThatIsNotFiniteGivesNoMapping) {
    // A range of 1e308 - (-1e308) exceeds the largest double and becomes infinite, although each
    // coordinate is finite. A NaN coordinate must be refused too.
    for (auto pts : {points_of({{1e308, 0.0}, {-1e308, 0.0}, {0.0, 0.0}}),
                     points_of({{0.0, 1.7e308}, {0.0, -1.7e308}}),
                     points_of({{std::nan(""), 0.0}, {1.0, 1.0}})}) {
        const SceneState s = build_scene_state(&pts, 800, 600, 1.0, 0.0, 0.0);
        EXPECT_FALSE(s.valid);
        EXPECT_FALSE(s.to_world(10, 10));
        EXPECT_FALSE(s.to_screen_pixel(PlanPosition{0.0, 0.0}));
    }
    // The range decides, not the size of the coordinates: 1e308 - 0 is still finite.
    Collection<PointPtr> far = points_of({{1e308, 0.0}, {0.0, 0.0}});
    EXPECT_TRUE(build_scene_state(&far, 800, 600, 1.0, 0.0, 0.0).valid);
}

TEST(SceneStateTest, ScaleIsAtLeastOneNanoPixelPerMetre) {
    Collection<PointPtr> pts = points_of({{0.0, 0.0}, {100.0, 100.0}});
    const SceneState s = build_scene_state(&pts, 800, 600, 0.0, 0.0, 0.0);
    // The fitted 5 px per metre times zoom 0 would be 0, and to_world has to divide by the scale.
    EXPECT_EQ(s.scale, 1e-9);
    EXPECT_TRUE(s.to_world(10, 10));
}

TEST(SceneStateTest, SnapshotIsUnaffectedByLaterChanges) {
    Collection<PointPtr> pts = points_of({{0.0, 0.0}, {100.0, 700.0}});
    const SceneState s = build_scene_state(&pts, 800, 600, 1.0, 0.0, 0.0);
    pts.push_back(make_point(QStringLiteral("far"), 5000.0, 5000.0, 0.0));
    // The extent was stored as plain numbers when the snapshot was built, so neither the added
    // point nor the moved one reaches it. Seeing them takes a new snapshot.
    pts.front()->east = -300.0;
    EXPECT_EQ(s.min_east, 0.0);
    EXPECT_EQ(s.max_east, 700.0);
    EXPECT_DOUBLE_EQ(s.base_scale, 1.0);
}

}  // namespace
