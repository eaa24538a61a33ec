/*
 * Runs the zoom rectangle as a small state machine kept in the canvas's ToolState. The first left
 * click fixes one corner and switches the rectangle on, pointer moves drag the other, and the
 * second click hands over to the canvas to complete the zoom. Each corner is held in widget pixels
 * for painting and in world coordinates, from which the pixels are worked out again when the view
 * pans or zooms.
 */
#include "canvas/tools/zoom_window_tool.h"

#include "canvas/drawing_widget.h"
#include "canvas/tools/tool_registry.h"

#include <QPainter>

ZoomWindowTool::ZoomWindowTool(DrawingWidget& canvas) : Tool(canvas, ToolId::ZoomWindow) {}

void ZoomWindowTool::started() {
    ToolState& t = canvas().tools;
    t.zoom_window_active = false;
    t.zoom_window_first_click = false;
    canvas().shell().show_status(QStringLiteral("Выберите первый угол прямоугольника"));
}

void ZoomWindowTool::stopped() {
    ToolState& t = canvas().tools;
    t.zoom_window_active = false;
    t.zoom_window_first_click = false;
    t.zoom_window_world_start.reset();
    t.zoom_window_world_end.reset();
    canvas().shell().show_status(QString());
}

void ZoomWindowTool::right_press(const QPoint&) { canvas().cancel_zoom_window(); }

bool ZoomWindowTool::left_press(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    ToolState& t = c.tools;
    if (!t.zoom_window_first_click) {
        t.zoom_window_start = event.pos;
        t.zoom_window_end = event.pos;
        t.zoom_window_active = true;
        t.zoom_window_first_click = true;
        // An event without a world position leaves the stored corner as it was; the pixel corner
        // above is set either way.
        if (event.world())
            t.zoom_window_world_start = event.world();
        c.shell().show_status(QStringLiteral("Выберите второй угол прямоугольника"));
        c.update();
    } else {
        t.zoom_window_end = event.pos;
        if (event.world())
            t.zoom_window_world_end = event.world();
        c.complete_zoom_window();
    }
    return true;
}

MoveResult ZoomWindowTool::move(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    ToolState& t = c.tools;
    c.mouse_position = event.pos;
    if (t.zoom_window_active) {
        // While panning, the view moves first, since the corners must be projected with the new
        // view. Their world positions stay put, so the rectangle travels with the ground.
        if (event.panning()) {
            c.pan_step_to(event.pos);
            reproject_corners();
        } else {
            t.zoom_window_end = event.pos;
            if (event.world())
                t.zoom_window_world_end = event.world();
        }
    }
    c.update();
    return MoveResult::Finished;
}

bool ZoomWindowTool::key(const ToolEvent& event) {
    if (event.key != Qt::Key_Escape)
        return false;
    canvas().cancel_zoom_window();
    return true;
}

void ZoomWindowTool::view_zoomed() {
    if (canvas().tools.zoom_window_active)
        reproject_corners();
}

void ZoomWindowTool::reproject_corners() {
    const DrawingWidget& c = canvas();
    ToolState& t = canvas().tools;
    // A corner that is not stored or cannot be converted keeps its last pixel position.
    if (t.zoom_window_world_start)
        if (const auto p = c.world_to_screen_coordinates(t.zoom_window_world_start))
            t.zoom_window_start = *p;
    if (t.zoom_window_world_end)
        if (const auto p = c.world_to_screen_coordinates(t.zoom_window_world_end))
            t.zoom_window_end = *p;
}

void ZoomWindowTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const ToolState& t = canvas().tools;
    if (step != OverlayStep::ZoomWindow || !t.zoom_window_active)
        return;
    painter.setPen(QPen(QColor(255, 0, 0), 2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // The second corner may lie left of or above the first, which gives a negative width or
    // height; normalized() turns the rectangle the right way round.
    painter.drawRect(QRect(t.zoom_window_start, t.zoom_window_end).normalized());
}
