/*
 * Checks how the drawing widget maps ground positions (north, east) to pixels and back, and what
 * it does without points to fit. Each test fills a CanvasFixture, then calls the conversions or
 * sends a pointer move. The result follows from the widget size, the points, the zoom factor and
 * the offsets at the time of the call.
 */
#include "canvas/canvas_events.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewMappingTest, CanvasSetUp) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    EXPECT_EQ(w.minimumSize(), QSize(800, 600));
    EXPECT_TRUE(w.hasMouseTracking());
    EXPECT_EQ(w.cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(w.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(w.zoom_factor(), 1.0);
    EXPECT_EQ(w.offset_x(), 0.0);
    EXPECT_EQ(w.offset_y(), 0.0);
    EXPECT_EQ(w.snap_distance, 15);
    EXPECT_EQ(w.snap_distance_delete_point, 30);
    EXPECT_FALSE(w.dragging);
    EXPECT_FALSE(w.active_tool());
}

TEST(ViewMappingTest, WithoutPointsConversionsGiveNoValueAndTheReadoutStays) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    EXPECT_FALSE(w._build_scene_state().valid);
    EXPECT_FALSE(w.screen_to_world_coordinates(QPoint(10, 10)));
    EXPECT_FALSE(w.world_to_screen_coordinates(std::make_pair(0.0, 0.0)));
    move(w, QPoint(100, 100));
    EXPECT_TRUE(f.shell.statusbar_coords.empty());
}

TEST(ViewMappingTest, ConversionsUseTheCurrentSizeZoomOffsetsAndPoints) {
    CanvasFixture f(800, 600);
    DrawingWidget& w = f.w();
    f.add_point(0.0, 0.0);
    f.add_point(100.0, 700.0);  // 1 px per metre at zoom 1
    EXPECT_FALSE(w.world_to_screen_coordinates(std::nullopt));
    EXPECT_EQ(*w.world_to_screen_coordinates(std::make_pair(0.0, 0.0)), QPoint(50, 550));

    w.set_view(2.0, 10.0, 20.0);
    const auto ne = w.screen_to_world_coordinates(QPoint(70, 520));
    ASSERT_TRUE(ne);
    // The inverse takes off the height flip, the offset and the 50 px margin before dividing by
    // the scale: 600 - 520 - 20 - 50 = 10 px, at 2 px per metre 5 m north.
    EXPECT_DOUBLE_EQ(ne->first, (600 - 520 - 20 - 50) / 2.0);
    EXPECT_DOUBLE_EQ(ne->second, (70 - 10 - 50) / 2.0);

    // Deleting the anchor point moves the others on screen without a view change.
    const QPoint before = *w.world_to_screen_coordinates(std::make_pair(100.0, 700.0));
    f.doc.points.erase(f.doc.points.begin());
    const QPoint after = *w.world_to_screen_coordinates(std::make_pair(100.0, 700.0));
    EXPECT_NE(before, after);
    EXPECT_EQ(w.zoom_factor(), 2.0);

    // Resizing changes the fit scale, not the zoom factor.
    f.add_point(0.0, 0.0);
    // Growing the widget to 1500 x 1100 lifts the fit scale from 700 / 700 = 1 to 1400 / 700 = 2
    // px per metre, east being the tighter direction.
    const double b = w._build_scene_state().base_scale;
    w.resize(1500, 1100);
    EXPECT_NE(w._build_scene_state().base_scale, b);
    EXPECT_EQ(w.zoom_factor(), 2.0);
}

TEST(ViewMappingTest, PointerMovesReportNorthAndEast) {
    CanvasFixture f(800, 600);
    f.add_point(1000.0, 2000.0);  // 5 px per metre, anchor (50, 550)
    move(f.w(), QPoint(60, 540));
    ASSERT_EQ(f.shell.statusbar_coords.size(), 1u);
    // The pixel lies 10 px right of and above the anchor, so 10 / 5 = 2 m is added to both
    // coordinates.
    EXPECT_DOUBLE_EQ(f.shell.statusbar_coords[0].first, 1002.0);
    EXPECT_DOUBLE_EQ(f.shell.statusbar_coords[0].second, 2002.0);
    EXPECT_EQ(f.w().mouse_position, QPointF(60, 540));
}

}  // namespace
