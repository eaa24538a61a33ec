/*
 * Drives a canvas with pointer, wheel and key events and checks how its view moves: middle-button
 * pan, wheel zoom, zoom steps, fit and the zoom window, and how tools such as the delete rectangle
 * behave meanwhile. A view is a zoom factor relative to the fitted scale plus two pixel offsets,
 * and the vertical offset grows upwards. The tests look at what the view becomes, which command
 * lands on the undo stack and whether the project turns dirty, as these differ between the ways of
 * moving. Tools that hold corners keep them in world coordinates too, so that the corners can
 * follow the ground.
 */
#include "canvas/canvas_events.h"
#include "actions/stack_actions.h"
#include "core/commands/view_commands.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// 700 m by 100 m: 1 px per metre on an 800 x 600 canvas at zoom 1.
struct Nav : ::testing::Test {
    // Comes before the canvas fixture, so the directory is in place before the canvas exists and
    // is left only after it is gone.
    TempCwd cwd;  // the command stack writes the debug log
    CanvasFixture f{800, 600};
    DrawingWidget& w = f.w();
    Nav() {
        // Arguments are north, then east. With a margin of 50 px on each side the fitted scale is
        // min(700 / 700, 500 / 100) = 1 px per metre, so most expected values below can be worked
        // out by hand.
        f.add_point(0.0, 0.0, QStringLiteral("1"));
        f.add_point(100.0, 700.0, QStringLiteral("2"));
    }
    // Fractional widget position of a world (north, east).
    QPointF screen_of(const std::pair<double, double>& ne) const {
        // Asks the scene state for the position because world_to_screen_coordinates() is compared
        // with whole-pixel points below, too coarse for a tolerance of 1e-9.
        return w._build_scene_state().to_screen_coords(from_north_east(ne));
    }
    void drag(const QPoint& from, const QPoint& to) {
        press(w, from, Qt::MiddleButton);
        move(w, to, Qt::MiddleButton);
        release(w, to, Qt::MiddleButton);
    }
};

TEST_F(Nav, DragMovesTheOffsetsAndRecordsOnePanCommand) {
    w.set_view(1.0, 5.0, 7.0);
    press(w, QPoint(400, 300), Qt::MiddleButton);
    EXPECT_TRUE(w.dragging);
    move(w, QPoint(410, 305), Qt::MiddleButton);
    move(w, QPoint(430, 320), Qt::MiddleButton);
    EXPECT_TRUE(f.doc.undo_stack.empty());  // nothing recorded before the release
    release(w, QPoint(430, 320), Qt::MiddleButton);
    EXPECT_FALSE(w.dragging);
    // The drag went 30 px right and 20 px down in two moves: 5 + 30 = 35, and 7 - 20 = -13 since
    // the vertical offset grows upwards.
    EXPECT_DOUBLE_EQ(w.offset_x(), 35.0);
    EXPECT_DOUBLE_EQ(w.offset_y(), -13.0);
    ASSERT_EQ(f.doc.undo_stack.size(), 1u);
    const auto* pan = dynamic_cast<PanCommand*>(f.doc.undo_stack.back().get());
    ASSERT_NE(pan, nullptr);
    // The command holds the offsets from before the press, not from before the last move, so a
    // single undo takes back the whole drag.
    EXPECT_EQ(pan->old_offset_x(), 5.0);
    EXPECT_EQ(pan->old_offset_y(), 7.0);
    EXPECT_TRUE(f.doc.project_dirty);

    undo_last_action(w.context());
    EXPECT_DOUBLE_EQ(w.offset_x(), 5.0);
    EXPECT_DOUBLE_EQ(w.offset_y(), 7.0);
    EXPECT_EQ(w.zoom_factor(), 1.0);
}

// What counts is where the drag ends. The view did move on the way, but with no net shift there is
// nothing to undo and the project stays unchanged.
TEST_F(Nav, DragBackToTheStartRecordsNothing) {
    press(w, QPoint(400, 300), Qt::MiddleButton);
    move(w, QPoint(430, 320), Qt::MiddleButton);
    move(w, QPoint(400, 300), Qt::MiddleButton);
    release(w, QPoint(400, 300), Qt::MiddleButton);
    EXPECT_TRUE(f.doc.undo_stack.empty());
    EXPECT_FALSE(f.doc.project_dirty);
    EXPECT_EQ(w.offset_x(), 0.0);
    EXPECT_EQ(w.offset_y(), 0.0);
}

TEST_F(Nav, MovesWithoutTheMiddleButtonDoNotPan) {
    press(w, QPoint(400, 300), Qt::MiddleButton);
    // The move reports no pressed button, so it must not pan although the canvas still considers
    // itself dragging.
    move(w, QPoint(450, 350), Qt::NoButton);  // button let go outside the canvas
    EXPECT_EQ(w.offset_x(), 0.0);
    // Only the middle button's release ends the drag; the left one leaves the flag set.
    release(w, QPoint(450, 350), Qt::LeftButton);  // another button: base handling
    EXPECT_TRUE(w.dragging);
}

TEST_F(Nav, WheelKeepsTheGroundUnderThePointer) {
    w.set_view(1.3, 17.0, -9.0);
    const QPoint pos(313, 207);
    // Remembers the ground under the pointer; its screen position after each notch shows whether
    // the zoom was anchored there.
    const auto ne = w.screen_to_world_coordinates(pos);
    ASSERT_TRUE(ne);
    wheel(w, pos, +1);
    EXPECT_DOUBLE_EQ(w.zoom_factor(), 1.3 * 1.5);
    QPointF p = screen_of(*ne);
    EXPECT_NEAR(p.x(), pos.x(), 1e-9);
    EXPECT_NEAR(p.y(), pos.y(), 1e-9);
    wheel(w, pos, 0);  // no vertical delta zooms out
    // The second notch brings 1.95 to 1.95 * 0.67 = 1.3065, not back to 1.3.
    EXPECT_DOUBLE_EQ(w.zoom_factor(), 1.3 * 1.5 * 0.67);
    p = screen_of(*ne);
    EXPECT_NEAR(p.x(), pos.x(), 1e-9);
    EXPECT_NEAR(p.y(), pos.y(), 1e-9);
    ASSERT_EQ(f.doc.undo_stack.size(), 2u);
    EXPECT_NE(dynamic_cast<ZoomCommand*>(f.doc.undo_stack.back().get()), nullptr);
    EXPECT_TRUE(f.doc.project_dirty);

    // Two undo steps return to the starting view, offsets included, even though the two wheel
    // factors do not cancel out.
    undo_last_action(w.context());
    undo_last_action(w.context());
    EXPECT_DOUBLE_EQ(w.zoom_factor(), 1.3);
    EXPECT_DOUBLE_EQ(w.offset_x(), 17.0);
    EXPECT_DOUBLE_EQ(w.offset_y(), -9.0);
}

TEST_F(Nav, WheelInThenOutIsNotTheIdentity) {
    wheel(w, QPoint(400, 300), +1);
    wheel(w, QPoint(400, 300), -1);
    // One notch in and one out multiply the zoom by 1.5 * 0.67 = 1.005.
    EXPECT_NEAR(w.zoom_factor(), 1.005, 1e-12);
}

// The wheel keeps the zoom between 0.0001 and 10000. At the upper end 10000 * 1.5 is cut back to
// 10000, yet the notch still puts a command on the stack.
TEST_F(Nav, WheelIsClampedAndStillRecorded) {
    w.set_view(10000.0, 0.0, 0.0);
    wheel(w, QPoint(400, 300), +1);
    EXPECT_EQ(w.zoom_factor(), 10000.0);
    EXPECT_EQ(f.doc.undo_stack.size(), 1u);
    w.set_view(0.0001, 0.0, 0.0);
    wheel(w, QPoint(400, 300), -1);
    EXPECT_EQ(w.zoom_factor(), 0.0001);
}

// With no points the canvas has no ground to hold under the pointer, so the wheel neither zooms
// nor records anything.
TEST(NavNoPoints, WheelWithoutPointsChangesNothing) {
    TempCwd cwd;
    CanvasFixture f;
    wheel(f.w(), QPoint(400, 300), +1);
    EXPECT_EQ(f.w().zoom_factor(), 1.0);
    EXPECT_TRUE(f.doc.undo_stack.empty());
}

TEST(NavOddSize, StepsInThenOutRestoreZoomAndOffsets) {
    for (const QSize size : {QSize(801, 601), QSize(1023, 777), QSize(1600, 999)}) {
        TempCwd cwd;
        CanvasFixture f(size.width(), size.height());
        DrawingWidget& w = f.w();
        f.add_point(0.0, 0.0);
        f.add_point(123.4, 567.8);
        w.set_view(0.77, -41.5, 23.25);
        const QPoint centre(size.width() / 2, size.height() / 2);
        // For odd sizes the true centre lies on half a pixel: 801 / 2.0 is 400.5, while
        // whole-number division gives 400. Zooming about the rounded centre would shift the ground
        // and fail the 1e-9 tolerance.
        const QPointF centre_f(size.width() / 2.0, size.height() / 2.0);
        const auto ground = w._build_scene_state().to_world(centre_f.x(), centre_f.y());

        w.zoom_in_view();
        EXPECT_DOUBLE_EQ(w.zoom_factor(), 0.77 * 1.2);
        const QPointF p = w._build_scene_state().to_screen_coords(from_north_east(*ground));
        EXPECT_NEAR(p.x(), centre_f.x(), 1e-9) << size.width();
        EXPECT_NEAR(p.y(), centre_f.y(), 1e-9) << size.height();

        w.zoom_out_view();
        // A step out undoes a step in, unlike the wheel: 0.77 * 1.2 = 0.924 and back to 0.77
        // within rounding. The offsets must return as well.
        EXPECT_NEAR(w.zoom_factor(), 0.77, 1e-12);
        EXPECT_NEAR(w.offset_x(), -41.5, 1e-9);
        EXPECT_NEAR(w.offset_y(), 23.25, 1e-9);
        EXPECT_EQ(f.doc.undo_stack.size(), 2u);
        EXPECT_FALSE(f.doc.project_dirty);  // steps go through add_command
        (void)centre;
    }
}

TEST_F(Nav, StepsHaveNoClampAndSkipAZeroOrInfiniteFactor) {
    for (int i = 0; i < 60; ++i)
        w.zoom_out_view();
    // Sixty steps by 1.2 bring the zoom from 1 to about 0.000018, well under the wheel's lower
    // limit.
    EXPECT_LT(w.zoom_factor(), 0.0001);  // no clamp on the steps
    EXPECT_EQ(f.doc.undo_stack.size(), 50u);  // add_command keeps 50

    w.set_view(std::numeric_limits<double>::denorm_min(), 0.0, 0.0);
    // The stack is already at its limit of 50, so its size could not reveal another command.
    // Keeping the last command and comparing it at the end does.
    const CommandPtr before = f.doc.undo_stack.back();
    w.zoom_out_view();
    EXPECT_EQ(w.zoom_factor(), std::numeric_limits<double>::denorm_min());
    // Another step in from the largest double would overflow to infinity, so the zoom must stay as
    // it is.
    w.set_view(std::numeric_limits<double>::max(), 0.0, 0.0);
    w.zoom_in_view();
    EXPECT_EQ(w.zoom_factor(), std::numeric_limits<double>::max());
    EXPECT_EQ(f.doc.undo_stack.back(), before);
}

TEST_F(Nav, FitCentresThePointsAndRecordsNothing) {
    w.set_view(3.0, 120.0, -80.0);
    w.fit_to_content();
    EXPECT_EQ(w.zoom_factor(), 1.0);
    // North 50, east 350 is the middle of the box around the two points (0, 0) and (100, 700), so
    // fitting has to bring it to the centre of the canvas.
    const QPointF c = screen_of({50.0, 350.0});
    EXPECT_NEAR(c.x(), 400.0, 1e-9);
    EXPECT_NEAR(c.y(), 300.0, 1e-9);
    EXPECT_TRUE(f.doc.undo_stack.empty());
    EXPECT_FALSE(f.doc.project_dirty);
}

// Without points there is nothing to fit, so the view goes back to zoom 1 and zero offsets.
TEST(NavNoPoints, FitWithoutPointsResetsTheView) {
    CanvasFixture f;
    f.w().set_view(3.0, 120.0, -80.0);
    f.w().fit_to_content();
    EXPECT_EQ(f.w().zoom_factor(), 1.0);
    EXPECT_EQ(f.w().offset_x(), 0.0);
    EXPECT_EQ(f.w().offset_y(), 0.0);
}

TEST_F(Nav, MiddleDoubleClickFitsAndRecordsNothing) {
    w.set_view(3.0, 120.0, -80.0);
    double_click(w, QPoint(200, 200), Qt::MiddleButton);
    // The release that ends the double click must not leave a drag open or record a pan for the
    // jump made by the fit.
    release(w, QPoint(200, 200), Qt::MiddleButton);
    EXPECT_EQ(w.zoom_factor(), 1.0);
    EXPECT_FALSE(w.dragging);
    EXPECT_TRUE(f.doc.undo_stack.empty());
}

// ---- zoom window ----------------------------------------------------------------------

struct ZoomWindowCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // Corners in widget pixels, in the order they are pressed; the second may lie above or to the
    // left of the first.
    QPoint first, second;
    bool zooms;
};

class ZoomWindowTable : public Nav, public ::testing::WithParamInterface<ZoomWindowCase> {};

// Plays the whole tool: start, first corner, second corner. The checks right after the second
// press hold for both outcomes, since a dropped rectangle must clear the tool's state, pointer and
// status line just as a used one does.
TEST_P(ZoomWindowTable, SmallRectanglesAreDropped) {
    const ZoomWindowCase& c = GetParam();
    w.start_zoom_window();
    EXPECT_EQ(f.shell.last_status(), QStringLiteral("Выберите первый угол прямоугольника"));
    EXPECT_EQ(w.cursor().shape(), Qt::CrossCursor);
    press(w, c.first);
    EXPECT_TRUE(w.tools.zoom_window_active);
    EXPECT_EQ(f.shell.last_status(), QStringLiteral("Выберите второй угол прямоугольника"));
    press(w, c.second);

    EXPECT_FALSE(w.tools.zoom_window_mode);
    EXPECT_FALSE(w.tools.zoom_window_active);
    EXPECT_FALSE(w.tools.zoom_window_world_start);
    EXPECT_EQ(w.cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(f.shell.last_status(), QString());
    EXPECT_FALSE(f.doc.project_dirty);
    if (c.zooms) {
        EXPECT_NE(w.zoom_factor(), 1.0);
        ASSERT_EQ(f.doc.undo_stack.size(), 1u);
        EXPECT_NE(dynamic_cast<ZoomCommand*>(f.doc.undo_stack.back().get()), nullptr);
        EXPECT_EQ(f.doc.last_command.name, QStringLiteral("Показать в рамке"));
        EXPECT_TRUE(f.doc.last_command.supports_redo);
        ASSERT_TRUE(f.doc.last_command.function);
        f.doc.last_command.function();  // Repeat starts the tool again
        EXPECT_TRUE(w.tools.zoom_window_mode);
    } else {
        EXPECT_EQ(w.zoom_factor(), 1.0);
        EXPECT_TRUE(f.doc.undo_stack.empty());
    }
}

// The limit applies to each side alone: a difference of 8 px drops the rectangle even if the other
// side is long, 9 px on both sides is enough. The case from 100 to 92 and the reversed one show
// that direction does not matter.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoomWindowTable,
    ::testing::Values(ZoomWindowCase{"eight_px_wide", {100, 100}, {108, 200}, false},
                      ZoomWindowCase{"eight_px_high", {100, 100}, {300, 92}, false},
                      ZoomWindowCase{"nine_px", {100, 100}, {109, 109}, true},
                      ZoomWindowCase{"nine_px_reversed", {109, 109}, {100, 100}, true},
                      ZoomWindowCase{"large", {100, 150}, {300, 250}, true}),
    [](const ::testing::TestParamInfo<ZoomWindowCase>& info) { return info.param.name; });

TEST_F(Nav, ZoomWindowFillsTheWidgetWithTheRectanglesGround) {
    w.start_zoom_window();
    press(w, QPoint(100, 150));
    // Both corner pixels belong to the window, so its width is 300 - 100 + 1 = 201 and its centre
    // lies at (100 + 301) / 2 = 200.5. Of 700 / 201, about 3.48, and 500 / 101, about 4.95, the
    // smaller one lets the whole window fit.
    press(w, QPoint(300, 250));
    // 201 x 101 px at 1 px per metre: limited by the width, min(700 / 201, 500 / 101).
    EXPECT_DOUBLE_EQ(w.zoom_factor(), 700.0 / 201.0);
    // The rectangle's centre (pixel 200.5, 200.5 before) is now at the widget centre.
    const double east = (200.5 - 50.0), north = (600.0 - 200.5 - 50.0);
    // Before the zoom, x was east + 50 and y was 550 - north, so the window's centre was at 150.5
    // east and 349.5 north.
    const QPointF c = screen_of({north, east});
    EXPECT_NEAR(c.x(), 400.0, 1e-9);
    EXPECT_NEAR(c.y(), 300.0, 1e-9);
}

TEST_F(Nav, ReversedCornersGiveTheSameView) {
    w.start_zoom_window();
    press(w, QPoint(120, 140));
    press(w, QPoint(330, 260));
    const double z = w.zoom_factor(), x = w.offset_x(), y = w.offset_y();
    // Back to the first view, so that both windows start from the same ground and differ only in
    // the order of their corners.
    w.set_view(1.0, 0.0, 0.0);
    w.start_zoom_window();
    press(w, QPoint(330, 260));
    press(w, QPoint(120, 140));
    EXPECT_DOUBLE_EQ(w.zoom_factor(), z);
    EXPECT_DOUBLE_EQ(w.offset_x(), x);
    EXPECT_DOUBLE_EQ(w.offset_y(), y);
}

TEST_F(Nav, ZoomWindowCountsASideUnderOneMetreAsOneMetre) {
    // At 1000 px per metre a 200 x 20 px window covers 0.201 m by 0.021 m of ground.
    w.set_view(1000.0, -20000.0, -20000.0);
    w.start_zoom_window();
    press(w, QPoint(300, 300));
    // Without the one-metre floor the zoom would be min(700 / 0.201, 500 / 0.021), about 3483.
    press(w, QPoint(500, 320));
    // Both sides count as 1 m: min(700 / 1, 500 / 1) px per metre over a fit scale of 1.
    EXPECT_DOUBLE_EQ(w.zoom_factor(), 500.0);
}

TEST_F(Nav, ZoomWindowRightPressAndEscapeCancel) {
    w.start_zoom_window();
    press(w, QPoint(100, 100));
    // A right press takes the place of the second corner: it ends the tool and leaves the view
    // alone.
    press(w, QPoint(300, 300), Qt::RightButton);
    EXPECT_FALSE(w.tools.zoom_window_mode);
    EXPECT_EQ(w.zoom_factor(), 1.0);

    w.start_zoom_window();
    press(w, QPoint(100, 100));
    // Escape after the first corner also clears the stored world corner, so nothing is left over
    // for the next start of the tool.
    key(w, Qt::Key_Escape);
    EXPECT_FALSE(w.tools.zoom_window_mode);
    EXPECT_FALSE(w.tools.zoom_window_world_start);
    EXPECT_TRUE(f.doc.undo_stack.empty());
}

TEST_F(Nav, ZoomWindowRectangleFollowsThePointerAndStaysOnTheGround) {
    w.start_zoom_window();
    press(w, QPoint(100, 100));
    // The second corner follows the pointer before it is pressed, in widget pixels and on the
    // ground.
    move(w, QPoint(200, 180));
    EXPECT_EQ(w.tools.zoom_window_end, QPoint(200, 180));
    ASSERT_TRUE(w.tools.zoom_window_world_end);

    // A middle-button pan moves both corners with the ground.
    press(w, QPoint(400, 300), Qt::MiddleButton);
    // The pan moves the view by (30, 20), and each corner by the same amount: (100, 100) to (130,
    // 120) and (200, 180) to (230, 200).
    move(w, QPoint(430, 320), Qt::MiddleButton);
    EXPECT_EQ(w.tools.zoom_window_start, QPoint(130, 120));
    EXPECT_EQ(w.tools.zoom_window_end, QPoint(230, 200));
    release(w, QPoint(430, 320), Qt::MiddleButton);
    EXPECT_TRUE(w.tools.zoom_window_mode);  // the pan does not end the tool

    // A wheel step keeps them on the ground too.
    const auto start_ground = *w.tools.zoom_window_world_start;
    // A zoom moves ground points by different amounts, so the screen corner has to be worked out
    // anew from its world position, which is taken before the wheel turns.
    wheel(w, QPoint(400, 300), +1);
    EXPECT_EQ(w.tools.zoom_window_start, *w.world_to_screen_coordinates(start_ground));
}

// Steps, fit and the zoom window change the view without touching the dirty flag; a pan or a wheel
// notch sets it.
TEST_F(Nav, DirtyComesFromWheelAndPanOnly) {
    w.zoom_in_view();
    w.zoom_out_view();
    w.fit_to_content();
    w.start_zoom_window();
    press(w, QPoint(100, 100));
    press(w, QPoint(300, 300));
    EXPECT_FALSE(f.doc.project_dirty);
    drag(QPoint(400, 300), QPoint(420, 300));
    EXPECT_TRUE(f.doc.project_dirty);
    // Cleared by hand, because the drag has already set it and the wheel has to show that it sets
    // it again.
    f.doc.project_dirty = false;
    wheel(w, QPoint(400, 300), -1);
    EXPECT_TRUE(f.doc.project_dirty);
}

TEST_F(Nav, EnterAndLeaveSetThePointer) {
    w.start_zoom_window();
    EXPECT_EQ(w.cursor().shape(), Qt::CrossCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    // Coming back gives the blank pointer, not the cross that was shown when the tool started,
    // although the zoom window is still active.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&w, &enter);
    EXPECT_EQ(w.cursor().shape(), Qt::BlankCursor);
}

// The drawn cross starts at the centre of the canvas as it is laid out, not of the size it
// had when it was made, and stays where the pointer last was once the pointer has moved.
TEST(NavCursor, TheCrossStartsAtTheCentreOfTheLaidOutCanvas) {
    TempCwd cwd;
    CanvasFixture f{800, 600};
    DrawingWidget& w = f.w();
    EXPECT_EQ(w.mouse_position, QPointF(400, 300));
    w.resize(1600, 900);
    EXPECT_EQ(w.mouse_position, QPointF(800, 450));
    move(w, QPoint(120, 80));
    w.resize(1000, 700);
    EXPECT_EQ(w.mouse_position, QPointF(120, 80));
}

// ---- pointer moves, wheel and Escape in the tools that navigation serves -----------------

TEST_F(Nav, DeleteRectangleCornerFollowsThePointerWithoutReadout) {
    w.start_delete_rect_mode();
    // Before a first corner a move only tracks the pointer, and a middle drag does not pan.
    press(w, QPoint(400, 300), Qt::MiddleButton);
    move(w, QPoint(430, 320), Qt::MiddleButton);
    release(w, QPoint(430, 320), Qt::MiddleButton);
    EXPECT_EQ(w.offset_x(), 0.0);
    EXPECT_FALSE(w.tools.delete_rect_end);
    EXPECT_EQ(w.mouse_position, QPointF(430, 320));
    EXPECT_TRUE(f.shell.statusbar_coords.empty());

    // Sets the first corner directly instead of pressing, so the test covers only what pointer
    // moves do with the second one.
    w.tools.delete_rect_start = QPoint(100, 100);
    move(w, QPoint(200, 250));
    ASSERT_TRUE(w.tools.delete_rect_end);
    EXPECT_EQ(*w.tools.delete_rect_end, QPoint(200, 250));
    ASSERT_TRUE(w.tools.delete_rect_world_end);
    EXPECT_EQ(*w.tools.delete_rect_world_end, *w.screen_to_world_coordinates(QPoint(200, 250)));
    EXPECT_TRUE(f.shell.statusbar_coords.empty());  // no coordinate readout in this tool

    // With a first corner a middle drag pans, and the moving corner follows the pointer.
    press(w, QPoint(200, 250), Qt::MiddleButton);
    move(w, QPoint(230, 270), Qt::MiddleButton);
    EXPECT_EQ(w.offset_x(), 30.0);
    EXPECT_EQ(w.offset_y(), -20.0);
    EXPECT_EQ(*w.tools.delete_rect_end, QPoint(230, 270));
    release(w, QPoint(230, 270), Qt::MiddleButton);
    // Only the drag made after the first corner was set left a command; the earlier one did not
    // pan and recorded nothing.
    EXPECT_EQ(f.doc.undo_stack.size(), 1u);
}

TEST_F(Nav, WheelKeepsTheDeleteRectangleOnTheGround) {
    w.start_delete_rect_mode();
    const QPoint a(100, 100), b(300, 250);
    w.tools.delete_rect_start = a;
    w.tools.delete_rect_end = b;
    // World corners are filled in along with the screen corners, because the wheel moves the
    // rectangle only when it has both of them.
    w.tools.delete_rect_world_start = w.screen_to_world_coordinates(a);
    w.tools.delete_rect_world_end = w.screen_to_world_coordinates(b);
    wheel(w, QPoint(400, 300), +1);
    EXPECT_EQ(*w.tools.delete_rect_start,
              *w.world_to_screen_coordinates(w.tools.delete_rect_world_start));
    EXPECT_EQ(*w.tools.delete_rect_end,
              *w.world_to_screen_coordinates(w.tools.delete_rect_world_end));
    // The pointer is at (400, 300), so a zoom by 1.5 takes the corner at (100, 100) to about (-50,
    // 0). This rules out a pass in which nothing moved at all.
    EXPECT_NE(*w.tools.delete_rect_start, a);

    // Without both world corners the screen corners stay where they are.
    w.tools.delete_rect_world_end.reset();
    const QPoint kept = *w.tools.delete_rect_start;
    wheel(w, QPoint(400, 300), +1);
    EXPECT_EQ(*w.tools.delete_rect_start, kept);
}

TEST_F(Nav, ManualBoundaryPansAndReportsCoordinates) {
    w.enter_contour_selection_mode();
    move(w, QPoint(60, 540));
    ASSERT_EQ(f.shell.statusbar_coords.size(), 1u);
    press(w, QPoint(60, 540), Qt::MiddleButton);
    move(w, QPoint(90, 560), Qt::MiddleButton);
    EXPECT_EQ(w.offset_x(), 30.0);
    EXPECT_EQ(w.offset_y(), -20.0);
    // One readout from the plain move and one from the pan move; the middle press adds none.
    EXPECT_EQ(f.shell.statusbar_coords.size(), 2u);
    EXPECT_EQ(w.mouse_position, QPointF(90, 560));
    release(w, QPoint(90, 560), Qt::MiddleButton);
    EXPECT_TRUE(w.tools.contour_selection_mode);
}

TEST_F(Nav, EscapeEndsTheFirstOfManualBoundaryZoomWindowAndForest) {
    struct Case {
        const char* name;
        bool contour, zoom, forest, grass;
        bool contour_after, zoom_after, forest_after, grass_after;
    };
    // One press of Escape ends one tool, tried in the order boundary, zoom window, forest. With
    // all three on, only the boundary goes off; grass stays on even when it is alone.
    const Case cases[] = {
        {"boundary_first", true, true, true, false, false, true, true, false},
        {"zoom_before_forest", false, true, true, false, false, false, true, false},
        {"forest_alone", false, false, true, false, false, false, false, false},
        {"grass_stays", false, false, false, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, so that no flag left by the previous case takes the key
        // press.
        w.tools = ToolState();
        w.tools.contour_selection_mode = c.contour;
        w.tools.zoom_window_mode = c.zoom;
        w.tools.forest_contour_mode = c.forest;
        w.tools.grass_contour_mode = c.grass;
        key(w, Qt::Key_Escape);
        EXPECT_EQ(w.tools.contour_selection_mode, c.contour_after);
        EXPECT_EQ(w.tools.zoom_window_mode, c.zoom_after);
        EXPECT_EQ(w.tools.forest_contour_mode, c.forest_after);
        EXPECT_EQ(w.tools.grass_contour_mode, c.grass_after);
    }
}

TEST(NavNoPoints, ZoomWindowScalesAboutTheRectangleCentre) {
    TempCwd cwd;
    CanvasFixture f(800, 600);
    DrawingWidget& w = f.w();
    w.set_view(2.0, 10.0, -5.0);
    w.start_zoom_window();
    press(w, QPoint(100, 100));
    // There is no ground without points, so the tool works from the pixel corners alone.
    EXPECT_FALSE(w.tools.zoom_window_world_start);
    press(w, QPoint(299, 199));  // 200 x 100 px, centre (200, 150)
    // The window fills the canvas with a tenth of its size to spare: min(800 / 220, 600 / 110) is
    // about 3.64, so the zoom goes from 2 to about 7.27.
    const double factor = std::min(800.0 / (1.1 * 200.0), 600.0 / (1.1 * 100.0));
    EXPECT_DOUBLE_EQ(w.zoom_factor(), 2.0 * factor);
    // The window's centre is 200 px left of the canvas centre, so the offset grows by 200 * 3.64,
    // to about 737. The old offset of 10 is carried over unscaled.
    EXPECT_DOUBLE_EQ(w.offset_x(), 10.0 - (200.0 - 400.0) * factor);
    EXPECT_DOUBLE_EQ(w.offset_y(), -5.0 - (150.0 - 300.0) * factor);
    EXPECT_EQ(f.doc.undo_stack.size(), 1u);
    EXPECT_FALSE(f.doc.project_dirty);
    EXPECT_FALSE(w.tools.zoom_window_mode);
}

}  // namespace
