/*
 * Pins down which of several active tools gets a mouse press, and what starting, stopping and
 * resetting one tool does to the rest. A tool is on when its bool in ToolState is true, and the
 * registry's descriptors give access to that bool by member pointer, so tests can set flags
 * directly and compare them by name. The hand-written tables kPriority and kKeptOn hold the
 * expected results for loops that run over the registry. The later tests cover snapping to points
 * and the edge-flip log, and work out their pixel values from a scale of 5 px per metre.
 */
#include "canvas/tools/tool.h"
#include "canvas/tools/tool_registry.h"
#include "canvas/canvas_events.h"
#include "support/temp_cwd.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// The dispatch priority, highest first.
const std::vector<std::string> kPriority = {
    "delete_rect_mode",     "delete_contour_mode", "contour_selection_mode",
    "zoom_window_mode",     "delete_point_mode",   "edit_height_mode",
    "create_point_mode",    "struct_line_active",  "struct_line_delete_active",
    "forest_contour_mode",  "forest_delete_mode",  "grass_contour_mode",
    "lawn_contour_mode",    "stone_contour_mode",  "cliff_mode",
    "rock_mode",            "slope_mode",          "slope_fort_mode",
    "bush_contour_mode",    "grass_delete_mode",   "bush_delete_mode",
    "stone_delete_mode",    "lawn_delete_mode",    "cliff_delete_mode",
    "rock_delete_mode",     "slope_delete_mode",   "slope_fort_delete_mode",
    "delete_tin_mode",      "edit_edge_mode"};

// What _deactivate_all_modes leaves on.
const std::set<std::string> kKeptOn = {
    "bush_contour_mode", "slope_mode",        "slope_fort_mode",   "struct_line_active",
    "struct_line_delete_active", "edit_edge_mode", "forest_delete_mode", "grass_delete_mode",
    "bush_delete_mode",  "stone_delete_mode", "lawn_delete_mode",  "cliff_delete_mode",
    "rock_delete_mode"};

// Writes the flags directly instead of calling start_tool, because many starts switch other tools
// off and would never leave the full set on.
void all_on(DrawingWidget& w) {
    for (const ToolDescriptor& d : tool_registry())
        w.tools.*(d.flag) = true;
}

// Returns names in a std::set, so comparisons do not depend on the registry's order and a failure
// prints readable flag names.
std::set<std::string> flags_on(const DrawingWidget& w) {
    std::set<std::string> on;
    for (const ToolDescriptor& d : tool_registry())
        if (w.tools.*(d.flag))
            on.insert(d.flag_name);
    return on;
}

// Peels the tools off one by one: with every flag on, the winner must be the next name in
// kPriority, and clearing its flag exposes the one below it.
TEST(ToolDispatchTest, FirstActiveToolInPriorityOrderTakesThePress) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    // A tool added to the registry needs a place in kPriority too, or the test stops here.
    ASSERT_EQ(tool_registry().size(), kPriority.size());
    all_on(w);
    for (const std::string& expected : kPriority) {
        const auto id = w.active_tool();
        ASSERT_TRUE(id);
        EXPECT_EQ(tool_descriptor(*id).flag_name, expected);
        w.tools.*(tool_descriptor(*id).flag) = false;
    }
    // By now each of the 29 flags has been cleared, so no tool may claim a press.
    EXPECT_FALSE(w.active_tool());
}

// Compares whole sets, so it fails both when a kept tool is switched off and when another one
// survives. Among the symbol delete modes, slope_delete_mode and slope_fort_delete_mode are not
// kept, unlike the other seven.
TEST(ToolDispatchTest, DeactivateAllModesLeavesExactlyTheThirteenKeptTools) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    all_on(w);
    w._deactivate_all_modes();
    EXPECT_EQ(flags_on(w), kKeptOn);
}

// New, Open and Close reset through the canvas port: every tool stops and forgets its
// picks, the thirteen that a tool's start keeps on included.
TEST(ToolDispatchTest, ResetStopsEveryToolAndEmptiesEveryPickList) {
    TempCwd cwd;
    CanvasFixture f;
    DrawingWidget& w = f.w();
    f.add_point(0.0, 0.0);
    // This copy is an owner of its own beside the document's, which the use_count check at the end
    // relies on.
    const PointPtr p = f.doc.points.front();
    all_on(w);
    ToolState& t = w.tools;
    // Puts the same point into all seventeen pick lists, so each list holds one more reference to
    // it.
    for (std::vector<PointPtr>* picks :
         {&t.delete_rect_points, &t.selected_points_for_delete, &t.selected_contour_points,
          &t.struct_line_points, &t.forest_selected_points, &t.grass_selected_points,
          &t.bush_selected_points, &t.stone_selected_points, &t.lawn_selected_points,
          &t.cliff_upper_points, &t.cliff_lower_points, &t.rock_upper_points,
          &t.rock_lower_points, &t.slope_upper_points, &t.slope_lower_points,
          &t.slope_fort_upper_points, &t.slope_fort_lower_points})
        picks->push_back(p);
    // The remaining fields get values that differ from their defaults, so a field that reset_tools
    // forgets shows up below. Several of them hold the point as well.
    t.selected_contours_for_delete = {{p, p, p}};
    t.struct_line_selected = StructuralLine{QString(), {p, p}, {p}, {}, {}};
    t.point_for_edit_height = p;
    t.slope_state = HachureEdge::Lower;
    t.delete_rect_start = QPoint(1, 2);
    t.delete_rect_world_start = NorthEast(1.0, 2.0);
    t.edge_preview = EdgePreview{p, p, 0, 1, p, p};
    t.zoom_window_active = true;

    static_cast<CanvasPort&>(w).reset_tools();
    EXPECT_TRUE(flags_on(w).empty());
    EXPECT_FALSE(w.active_tool());
    EXPECT_TRUE(t.delete_rect_points.empty() && t.selected_points_for_delete.empty() &&
                t.selected_contour_points.empty() && t.struct_line_points.empty());
    EXPECT_TRUE(t.forest_selected_points.empty() && t.bush_selected_points.empty() &&
                t.lawn_selected_points.empty());
    EXPECT_TRUE(t.cliff_upper_points.empty() && t.slope_lower_points.empty() &&
                t.slope_fort_upper_points.empty());
    EXPECT_TRUE(t.selected_contours_for_delete.empty());
    EXPECT_FALSE(t.struct_line_selected || t.point_for_edit_height || t.delete_rect_start ||
                 t.delete_rect_world_start || t.edge_preview || t.zoom_window_active);
    EXPECT_EQ(t.slope_state, HachureEdge::Upper);
    // The emptiness checks above name only ten of the seventeen lists. This count covers the
    // others, such as the grass and rock lists: any tool state still holding the point would raise
    // it above 2.
    EXPECT_EQ(p.use_count(), 2);  // the document and this test hold the point, no tool does
}

TEST(ToolDispatchTest, AFailingStartLeavesTheToolOffAndOthersAsTheyWere) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    w.start_slope_mode();
    std::vector<ToolId> asked;
    // Installed after the slope tool has started, so the recorded ids begin with Cliff. The probe
    // sees a tool's id during its start, and an exception from it passes through start_cliff_mode
    // to the caller.
    w.tool_start_probe = [&](ToolId id) {
        asked.push_back(id);
        if (id == ToolId::Cliff)
            throw std::runtime_error("no cliff");
    };
    EXPECT_THROW(w.start_cliff_mode(), std::runtime_error);
    EXPECT_FALSE(w.tools.cliff_mode);
    EXPECT_TRUE(w.tools.slope_mode);
    // A failed start must not block the next one: Rock is asked about and comes on normally.
    w.start_rock_mode();
    EXPECT_TRUE(w.tools.rock_mode);
    EXPECT_EQ(asked, (std::vector<ToolId>{ToolId::Cliff, ToolId::Rock}));
}

TEST(ToolDispatchTest, ToolsRecordTheWindowsHandlerByName) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    // Counts calls of the handler. Recording the command must not run it; only the explicit call
    // of the stored function may, hence exactly 1.
    int runs = 0;
    w.repeat_handlers.set(QStringLiteral("menu_points_edit_height"), [&] { ++runs; });
    w.record_last_command(QStringLiteral("Изменить высоту"), QStringLiteral("menu_points_edit_height"));
    EXPECT_EQ(f.doc.last_command.name, QString("Изменить высоту"));
    ASSERT_TRUE(f.doc.last_command.function);
    f.doc.last_command.function();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(f.doc.last_command.supports_redo);
    // A name the window did not fill gives no handler: Repeat is then disabled.
    w.record_last_command(QStringLiteral("Лес"), QStringLiteral("menu_symbols_forest"));
    EXPECT_FALSE(f.doc.last_command.function);
}

// Starting each tool with every other one on shows whether its start deactivates
// others, and which cursors it sets.
struct StartCase {
    std::string flag;
    bool deactivates;
    Qt::CursorShape on, after_stop;
};

TEST(ToolDispatchTest, StartsAndStopsSetFlagsAndCursors) {
    // Starts of these eight tools leave every other tool on; any other start also clears the tools
    // outside kKeptOn.
    const std::set<std::string> no_deactivation = {
        "delete_rect_mode", "delete_contour_mode", "contour_selection_mode", "zoom_window_mode",
        "delete_point_mode", "edit_height_mode",   "create_point_mode",      "delete_tin_mode"};
    const std::set<std::string> cross_on = {"zoom_window_mode", "cliff_mode", "rock_mode",
                                            "slope_mode", "slope_fort_mode",
                                            "slope_fort_delete_mode", "delete_tin_mode"};
    // Stopping one of these leaves the blank cursor; stopping any other tool gives the arrow.
    const std::set<std::string> blank_after = {"delete_rect_mode", "contour_selection_mode",
                                               "zoom_window_mode"};
    CanvasFixture f;
    DrawingWidget& w = f.w();
    for (const ToolDescriptor& d : tool_registry()) {
        SCOPED_TRACE(d.flag_name);
        all_on(w);
        // Cleared first, so that finding the flag on afterwards proves the start set it.
        w.tools.*(d.flag) = false;
        w.start_tool(d.id);
        EXPECT_TRUE(w.tools.*(d.flag));
        std::set<std::string> expected;
        for (const std::string& name : kPriority)
            expected.insert(name);
        // Builds the expected set from all 29 names. Starting zoom_window_mode keeps all 29,
        // starting cliff_mode leaves the 13 kept ones plus itself, 14 in all, and starting
        // slope_mode leaves 13 because it is a kept tool already.
        if (!no_deactivation.count(d.flag_name))
            for (const std::string& name : kPriority)
                if (!kKeptOn.count(name) && name != d.flag_name)
                    expected.erase(name);
        EXPECT_EQ(flags_on(w), expected);
        EXPECT_EQ(w.cursor().shape(), cross_on.count(d.flag_name) ? Qt::CrossCursor
                                                                  : Qt::BlankCursor);
        // Other tools were still on after the start, yet the cursor expected after the stop
        // depends only on which tool is stopped.
        w.stop_tool(d.id);
        EXPECT_FALSE(w.tools.*(d.flag));
        EXPECT_EQ(w.cursor().shape(), blank_after.count(d.flag_name) ? Qt::BlankCursor
                                                                     : Qt::ArrowCursor);
    }
}

TEST(ToolDispatchTest, NamedStartAndStopMethodsDriveTheirOwnFlag) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    struct Pair {
        void (DrawingWidget::*start)();
        void (DrawingWidget::*stop)();
        bool ToolState::*flag;
    };
    // The pairs are spelled out because the method names follow no single pattern: the stopping
    // side is called cancel, exit or stop, and start_slope_fortified_mode drives slope_fort_mode.
    const Pair pairs[] = {
        {&DrawingWidget::start_delete_rect_mode, &DrawingWidget::cancel_delete_rect_mode,
         &ToolState::delete_rect_mode},
        {&DrawingWidget::enter_contour_selection_mode,
         &DrawingWidget::exit_contour_selection_mode, &ToolState::contour_selection_mode},
        {&DrawingWidget::start_zoom_window, &DrawingWidget::cancel_zoom_window,
         &ToolState::zoom_window_mode},
        {&DrawingWidget::start_slope_fortified_mode, &DrawingWidget::stop_slope_fortified_mode,
         &ToolState::slope_fort_mode},
        {&DrawingWidget::start_delete_slope_fort_mode, &DrawingWidget::stop_delete_slope_fort_mode,
         &ToolState::slope_fort_delete_mode},
        {&DrawingWidget::start_edit_edge_mode, &DrawingWidget::stop_edit_edge_mode,
         &ToolState::edit_edge_mode},
    };
    for (const Pair& p : pairs) {
        (w.*p.start)();
        EXPECT_TRUE(w.tools.*p.flag);
        (w.*p.stop)();
        EXPECT_FALSE(w.tools.*p.flag);
    }
}

// Two tools can be on together, and the lower one waits without losing its state. The slope tool
// gets its turn back as soon as the struct line tool, which ranks above it, stops.
TEST(ToolDispatchTest, HigherPriorityToolKeepsThePressesUntilItStops) {
    TempCwd cwd;
    CanvasFixture f;
    DrawingWidget& w = f.w();
    f.add_point(0.0, 0.0);
    w.start_slope_mode();
    w.start_struct_line_mode();  // deactivates, but the slope tool is kept
    EXPECT_TRUE(w.tools.slope_mode);
    EXPECT_EQ(*w.active_tool(), ToolId::StructLine);
    w.stop_struct_line_mode();
    EXPECT_EQ(*w.active_tool(), ToolId::Slope);

    w.start_zoom_window();  // no deactivation, higher priority
    // The left press lands in the zoom window as its first corner click; the slope tool, also on,
    // does not take it.
    press(w, QPoint(100, 100));
    EXPECT_TRUE(w.tools.zoom_window_first_click);
    press(w, QPoint(100, 100), Qt::RightButton);  // ends the zoom window only
    EXPECT_FALSE(w.tools.zoom_window_mode);
    EXPECT_TRUE(w.tools.slope_mode);
}

TEST(ToolDispatchTest, MiddlePressPansInEveryTool) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    w.set_view(1.0, 3.0, 4.0);
    for (const ToolDescriptor& d : tool_registry()) {
        SCOPED_TRACE(d.flag_name);
        // A fresh ToolState leaves only the tool under test on. Clearing dragging as well keeps
        // the previous round from satisfying the check.
        w.tools = ToolState();
        w.tools.*(d.flag) = true;
        w.dragging = false;
        // Adding the tool's id to x gives each round its own position, so a last_mouse_pos left
        // over from the round before would fail.
        press(w, QPoint(10 + int(d.id), 20), Qt::MiddleButton);
        EXPECT_TRUE(w.dragging);
        EXPECT_EQ(w.last_mouse_pos, QPoint(10 + int(d.id), 20));
        EXPECT_EQ(w.pan_start_offset_x, 3.0);
        EXPECT_EQ(w.pan_start_offset_y, 4.0);
        EXPECT_TRUE(w.tools.*(d.flag));
        release(w, QPoint(10 + int(d.id), 20), Qt::MiddleButton);
    }
}

TEST(ToolDispatchTest, EveryPressEntersTheFastPathFor220Ms) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // Reset for each button, so the flag must come from this press. Only the timer's interval
        // is checked; the test does not wait for it to run out.
        w._fast_path_override = false;
        press(w, QPoint(50, 50), b);
        release(w, QPoint(50, 50), b);
        EXPECT_TRUE(w._fast_path_override);
        ASSERT_NE(w._fast_path_timer, nullptr);
        EXPECT_EQ(w._fast_path_timer->interval(), 220);
    }
}

TEST(ToolDispatchTest, PressesWithNoToolOnChangeNothing) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    f.add_point(0.0, 0.0);
    // Aimed exactly at the point's screen position, where a tool would find something to act on.
    press(w, QPoint(50, 550));
    press(w, QPoint(50, 550), Qt::RightButton);
    EXPECT_FALSE(w.active_tool());
    EXPECT_TRUE(f.doc.undo_stack.empty());
    EXPECT_FALSE(w.dragging);
}

// ---- snapping ----------------------------------------------------------------------

TEST(SnapTest, RadiusIsInclusiveAndMeasuredInFractionalPixels) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    EXPECT_FALSE(w.find_nearest_point(QPointF(50, 550)));  // no points: no value
    f.add_point(0.0, 0.0, QStringLiteral("a"));            // at (50, 550) with zero offsets

    // 65 - 50 = 15 px, exactly the default radius, so the limit itself still counts as a hit.
    auto r = w.find_nearest_point(QPointF(65, 550));
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->point);
    EXPECT_EQ(*r->distance, 15.0);

    w.set_view(1.0, -0.1, 0.0);  // the point moves to x = 49.9: 15.1 px away
    r = w.find_nearest_point(QPointF(65, 550));
    // Unlike the empty document, a miss with points present returns a result whose point and
    // distance are both empty. Callers have to test r->point as well as r.
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->point);
    EXPECT_FALSE(r->distance);

    // The delete-point radius.
    r = w.find_nearest_point(QPointF(65, 550), double(w.snap_distance_delete_point));
    ASSERT_TRUE(r && r->point);
    EXPECT_NEAR(*r->distance, 15.1, 1e-9);

    // Fractional: 0.4 px off the point is not 0.
    w.set_view(1.0, 0.4, 0.0);
    r = w.find_nearest_point(QPointF(50, 550));
    ASSERT_TRUE(r && r->point);
    EXPECT_NEAR(*r->distance, 0.4, 1e-9);
}

TEST(SnapTest, EarlierPointWinsATie) {
    CanvasFixture f;
    DrawingWidget& w = f.w();
    // 10 m apart in east: 5 px per metre, at x = 50 and x = 100 on y = 550.
    f.add_point(0.0, 0.0, QStringLiteral("first"));
    f.add_point(0.0, 10.0, QStringLiteral("second"));
    // x = 75 is 25 px from both points, beyond the default radius of 15, so a radius of 30 is
    // passed to bring both within reach.
    auto r = w.find_nearest_point(QPointF(75, 550), 30.0);
    ASSERT_TRUE(r && r->point);
    EXPECT_EQ(r->point->name, QStringLiteral("first"));
    // Swaps the list entries only; the coordinates stay, so the change of winner comes from list
    // order alone.
    std::swap(f.doc.points[0], f.doc.points[1]);
    r = w.find_nearest_point(QPointF(75, 550), 30.0);
    ASSERT_TRUE(r && r->point);
    EXPECT_EQ(r->point->name, QStringLiteral("second"));
    // Nearer wins regardless of order.
    r = w.find_nearest_point(QPointF(60, 552));
    ASSERT_TRUE(r && r->point);
    EXPECT_EQ(r->point->name, QStringLiteral("first"));
}

// ---- the edge-flip click line ---------------------------------------------------------

TEST(ClickLogTest, EdgeFlipLeftPressWritesTheClickLine) {
    TempCwd cwd;
    CanvasFixture f;
    DrawingWidget& w = f.w();
    w.start_edit_edge_mode();
    // With no points in the document there is nothing to map the click by, so its line says
    // world=None.
    press(w, QPoint(65, 550));
    f.add_point(1000.5, 2000.25);  // 5 px per metre, anchor (50, 550)
    // 15 px right of the anchor is 3 m east, 2000.25 + 3 = 2003.25. Screen y grows downwards, so
    // 10 px up is 2 m north, 1000.5 + 2 = 1002.5.
    press(w, QPoint(65, 540));
    // The log is read while the tool is still on, so each line must have reached the file by the
    // time its press returns.
    EXPECT_EQ(QString::fromUtf8(cwd.read(QStringLiteral("edgeflip_debug.log"))),
              QStringLiteral("[UI] start_edit_edge_mode enabled\n"
                             "[CLICK] screen=(65,550) world=None\n"
                             "[CLICK] screen=(65,540) world=(N=1002.500000,E=2003.250000)\n"));
    press(w, QPoint(65, 540), Qt::MiddleButton);  // pans, writes nothing
    release(w, QPoint(65, 540), Qt::MiddleButton);
    press(w, QPoint(65, 540), Qt::RightButton);  // stops the tool
    EXPECT_FALSE(w.tools.edit_edge_mode);
    // The stop line must follow the last left click's line directly, which shows that neither the
    // middle nor the right press wrote a click line.
    EXPECT_TRUE(QString::fromUtf8(cwd.read(QStringLiteral("edgeflip_debug.log")))
                    .endsWith("world=(N=1002.500000,E=2003.250000)\n"
                              "[UI] stop_edit_edge_mode disabled\n"));
}

}  // namespace
