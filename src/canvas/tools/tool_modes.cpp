// The tool modes of the canvas: start and stop by registry entry, the dispatch of presses,
// moves and keys to the tool objects, point snapping, the deactivation of the other tools
// and the full reset.
#include "canvas/drawing_widget.h"
#include "canvas/tools/tool.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/command_stack.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <limits>

// The descriptor's flag is a pointer to a member of ToolState, so one registry entry is enough to
// read or set the mode in tools.
bool DrawingWidget::is_tool_on(ToolId id) const { return tools.*(tool_descriptor(id).flag); }

Tool& DrawingWidget::tool(ToolId id) const { return registry_->tool(id); }

// Several flags can be on at once, because a start may leave other tools running. The first one in
// registry order wins, so that order decides which tool receives a press.
std::optional<ToolId> DrawingWidget::active_tool() const {
    for (const ToolDescriptor& d : tool_registry())
        if (tools.*(d.flag))
            return d.id;
    return std::nullopt;
}

void DrawingWidget::start_tool(ToolId id) {
    if (tool_start_probe)
        tool_start_probe(id);
    const ToolDescriptor& d = tool_descriptor(id);
    // Must run before the new flag is set, or the tool being started could be stopped along with
    // the others. When the descriptor ignores errors, a throwing stop ends the deactivation early,
    // and tools later in that order stay on while this one still starts. Otherwise the exception
    // leaves start_tool with the new flag not set here.
    if (d.deactivates_others) {
        if (d.ignores_deactivation_errors) {
            try {
                _deactivate_all_modes();
            } catch (...) {
            }
        } else {
            _deactivate_all_modes();
        }
    }
    // Set before started(), so the tool already sees is_on() as true there.
    tools.*(d.flag) = true;
    tool(id).started();
    setCursor(d.cursor_on);
    update();
}

// Does not check that the tool is on: stopped() and the cursor change run either way. The flag is
// cleared first, so is_on() is already false inside stopped().
void DrawingWidget::stop_tool(ToolId id) {
    const ToolDescriptor& d = tool_descriptor(id);
    tools.*(d.flag) = false;
    tool(id).stopped();
    setCursor(d.cursor_after_stop);
    update();
}

// Stops a fixed subset of the tools, in an order of its own; the others stay on.
void DrawingWidget::_deactivate_all_modes() {
    // The flag is read again at each step, so a tool that an earlier stop has switched off is not
    // stopped a second time.
    for (ToolId id : deactivation_order())
        if (is_tool_on(id))
            stop_tool(id);
}

// Unlike _deactivate_all_modes, which a tool's start runs, this stops every tool and
// forgets every pick: after New, Open or Close nothing may refer to the old document.
void DrawingWidget::reset_tools() {
    for (const ToolDescriptor& d : tool_registry()) {
        if (!is_tool_on(d.id))
            continue;
        // One tool failing to stop must not keep the rest from being stopped.
        try {
            stop_tool(d.id);
        } catch (...) {
            tools.*(d.flag) = false;
        }
    }
    // Replaced only after the stops, so each stopped() still works on the old state. The reset()
    // calls that follow reach every registered tool, including those that were off.
    tools = ToolState();
    for (const ToolDescriptor& d : tool_registry())
        tool(d.id).reset();
    update();
}

void DrawingWidget::retext_tools() {
    for (const ToolDescriptor& d : tool_registry())
        if (is_tool_on(d.id))
            tool(d.id).retext();
}

// The handler is looked up by name when the command is recorded, not when it is repeated.
void DrawingWidget::record_last_command(const QString& name, const QString& handler_name) {
    set_last_command(doc_, name, repeat_handlers.get(handler_name), true);
}

void DrawingWidget::mousePressEvent(QMouseEvent* event) {
    // A failure here is swallowed so that the press is still dispatched.
    try {
        _enter_fast_path(220);
    } catch (...) {
    }
    // The middle button pans in every tool.
    if (event->button() == Qt::MiddleButton) {
        // The offsets at the start of the pan are kept with the pointer position.
        // ToolEvent::panning() reads this flag together with the held middle button. Returning
        // here means no tool sees a middle press.
        dragging = true;
        last_mouse_pos = event->pos();
        pan_start_offset_x = offset_x_;
        pan_start_offset_y = offset_y_;
        return;
    }
    // The canvas's own context menu opens only when no tool is active, since Tool::press takes
    // every right press. A left press the tool declines goes on to QWidget.
    if (const auto id = active_tool()) {
        const ToolEvent e(*this, event->pos(), event->button(), event->buttons(),
                          event->modifiers());
        if (tool(*id).press(e))
            return;
    } else if (event->button() == Qt::RightButton) {
        show_context_menu(event->pos());
        return;
    }
    QWidget::mousePressEvent(event);
}

// There are two kinds of miss: no value when the scene state is not valid, and a value without a
// found point when nothing lies within the radius. Callers therefore have to test the point as
// well as the optional, though ToolEvent::snapped() can copy it as it is.
std::optional<DrawingWidget::NearestPoint> DrawingWidget::find_nearest_point(
    const QPointF& screen_pos, std::optional<double> snap_override) const {
    const SceneState s = _build_scene_state();
    if (!s.valid)
        return std::nullopt;
    // The override counts whenever it is present, even as 0, which accepts only a point exactly at
    // the position.
    const double radius = snap_override ? *snap_override : double(snap_distance);
    NearestPoint best;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const PointPtr& p : doc_.points) {
        if (!p)
            continue;
        // Distances are measured in widget pixels, so the snap radius covers the same area on
        // screen at any zoom.
        const QPointF q = s.to_screen_point(*p);
        const double d = std::hypot(q.x() - screen_pos.x(), q.y() - screen_pos.y());
        // Strictly closer, so the earlier of two equally near points wins; the radius
        // itself still counts.
        if (d < best_distance && d <= radius) {
            best_distance = d;
            best.point = p;
            best.distance = d;
        }
    }
    return best;
}

// ---- the named start and stop methods -------------------------------------------------

#define MIRVEL_TOOL_PAIR(start, stop, id)            \
    void DrawingWidget::start() { start_tool(id); } \
    void DrawingWidget::stop() { stop_tool(id); }

// Each line defines two DrawingWidget methods that only forward to start_tool and stop_tool, so
// the cancel and exit names do exactly what the stop names do. A new pair also needs its
// declarations in the class.
MIRVEL_TOOL_PAIR(start_delete_rect_mode, cancel_delete_rect_mode, ToolId::DeleteRect)
MIRVEL_TOOL_PAIR(start_delete_contour_mode, stop_delete_contour_mode, ToolId::DeleteContour)
MIRVEL_TOOL_PAIR(enter_contour_selection_mode, exit_contour_selection_mode,
                 ToolId::ContourSelection)
MIRVEL_TOOL_PAIR(start_zoom_window, cancel_zoom_window, ToolId::ZoomWindow)
MIRVEL_TOOL_PAIR(start_delete_point_mode, stop_delete_point_mode, ToolId::DeletePoint)
MIRVEL_TOOL_PAIR(start_edit_height_mode, stop_edit_height_mode, ToolId::EditHeight)
MIRVEL_TOOL_PAIR(start_create_point_mode, stop_create_point_mode, ToolId::CreatePoint)
MIRVEL_TOOL_PAIR(start_struct_line_mode, stop_struct_line_mode, ToolId::StructLine)
MIRVEL_TOOL_PAIR(start_delete_struct_line_mode, stop_delete_struct_line_mode,
                 ToolId::StructLineDelete)
MIRVEL_TOOL_PAIR(start_forest_contour_mode, stop_forest_contour_mode, ToolId::ForestContour)
MIRVEL_TOOL_PAIR(start_delete_forest_mode, stop_delete_forest_mode, ToolId::ForestDelete)
MIRVEL_TOOL_PAIR(start_grass_contour_mode, stop_grass_contour_mode, ToolId::GrassContour)
MIRVEL_TOOL_PAIR(start_lawn_contour_mode, stop_lawn_contour_mode, ToolId::LawnContour)
MIRVEL_TOOL_PAIR(start_stone_contour_mode, stop_stone_contour_mode, ToolId::StoneContour)
MIRVEL_TOOL_PAIR(start_cliff_mode, stop_cliff_mode, ToolId::Cliff)
MIRVEL_TOOL_PAIR(start_rock_mode, stop_rock_mode, ToolId::Rock)
MIRVEL_TOOL_PAIR(start_slope_mode, stop_slope_mode, ToolId::Slope)
MIRVEL_TOOL_PAIR(start_slope_fortified_mode, stop_slope_fortified_mode, ToolId::SlopeFort)
MIRVEL_TOOL_PAIR(start_bush_contour_mode, stop_bush_contour_mode, ToolId::BushContour)
MIRVEL_TOOL_PAIR(start_delete_grass_mode, stop_delete_grass_mode, ToolId::GrassDelete)
MIRVEL_TOOL_PAIR(start_delete_bush_mode, stop_delete_bush_mode, ToolId::BushDelete)
MIRVEL_TOOL_PAIR(start_delete_stone_mode, stop_delete_stone_mode, ToolId::StoneDelete)
MIRVEL_TOOL_PAIR(start_delete_lawn_mode, stop_delete_lawn_mode, ToolId::LawnDelete)
MIRVEL_TOOL_PAIR(start_delete_cliff_mode, stop_delete_cliff_mode, ToolId::CliffDelete)
MIRVEL_TOOL_PAIR(start_delete_rock_mode, stop_delete_rock_mode, ToolId::RockDelete)
MIRVEL_TOOL_PAIR(start_delete_slope_mode, stop_delete_slope_mode, ToolId::SlopeDelete)
MIRVEL_TOOL_PAIR(start_delete_slope_fort_mode, stop_delete_slope_fort_mode,
                 ToolId::SlopeFortDelete)
MIRVEL_TOOL_PAIR(start_delete_tin_mode, stop_delete_tin_mode, ToolId::DeleteTin)
MIRVEL_TOOL_PAIR(start_edit_edge_mode, stop_edit_edge_mode, ToolId::EditEdge)

#undef MIRVEL_TOOL_PAIR
