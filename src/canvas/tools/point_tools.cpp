#include "canvas/tools/point_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/overlay_paint.h"
#include "canvas/tools/tool_registry.h"

DeleteRectTool::DeleteRectTool(DrawingWidget& canvas) : Tool(canvas, ToolId::DeleteRect) {}

MoveResult DeleteRectTool::move(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    ToolState& t = c.tools;
    c.mouse_position = event.pos;
    if (t.delete_rect_start) {
        if (event.panning())
            c.pan_step_to(event.pos);
        t.delete_rect_end = event.pos;
        if (event.world())
            t.delete_rect_world_end = event.world();
    }
    c.update();
    return MoveResult::Finished;
}

void DeleteRectTool::view_zoomed() {
    const DrawingWidget& c = canvas();
    ToolState& t = canvas().tools;
    if (!(t.delete_rect_start && t.delete_rect_end && t.delete_rect_world_start &&
          t.delete_rect_world_end))
        return;
    const auto a = c.world_to_screen_coordinates(t.delete_rect_world_start);
    const auto b = c.world_to_screen_coordinates(t.delete_rect_world_end);
    if (a && b) {
        t.delete_rect_start = *a;
        t.delete_rect_end = *b;
    }
}

namespace {

// Whole widget pixels, as world_to_screen_coordinates gives them, from the frame's mapping.
std::optional<QPoint> pixel_of(const SceneState& state, const PointPtr& p) {
    if (!p)
        return std::nullopt;
    return state.to_screen_pixel(plan_position(*p));
}

std::optional<QPoint> pixel_of(const SceneState& state, const std::optional<NorthEast>& w) {
    if (!w)
        return std::nullopt;
    return state.to_screen_pixel(from_north_east(*w));
}

}  // namespace

void DeleteRectTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    if (step != OverlayStep::DeleteRectangle || !ctx.state.valid)
        return;
    const SceneState& st = ctx.state;
    const ToolState& t = canvas().tools;
    painter.setPen(QPen(QColor(255, 255, 0), 3));
    painter.setBrush(QColor(255, 255, 0, 120));
    for (const PointPtr& p : t.delete_rect_points)
        if (const auto px = pixel_of(st, p))
            painter.drawEllipse(QPointF(*px), 8, 8);
    if (!(t.delete_rect_start && t.delete_rect_end))
        return;
    // The stored ground corners, when both exist and convert, else the screen corners.
    QPoint a = *t.delete_rect_start, b = *t.delete_rect_end;
    if (t.delete_rect_world_start && t.delete_rect_world_end) {
        const auto wa = pixel_of(st, t.delete_rect_world_start);
        const auto wb = pixel_of(st, t.delete_rect_world_end);
        if (wa && wb) {
            a = *wa;
            b = *wb;
        }
    }
    painter.setPen(QPen(ctx.colors.delete_rect_outline, 2));
    painter.setBrush(QColor(255, 255, 180, 80));
    painter.drawRect(QRect(a, b).normalized());
    painter.setPen(QPen(overlay::kRed, 3));
    painter.setBrush(Qt::NoBrush);
    for (const PointPtr& p : t.delete_rect_points)
        if (const auto px = pixel_of(st, p))
            painter.drawEllipse(QPointF(*px), 8, 8);
}

DeletePointTool::DeletePointTool(DrawingWidget& canvas) : Tool(canvas, ToolId::DeletePoint) {}

void DeletePointTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const auto& picks = canvas().tools.selected_points_for_delete;
    if (step != OverlayStep::PointsPickedForDelete || picks.empty() || !ctx.state.valid)
        return;
    painter.setPen(QPen(overlay::kRed, 3));
    painter.setBrush(Qt::NoBrush);
    for (const PointPtr& p : picks)
        if (const auto px = pixel_of(ctx.state, p))
            painter.drawEllipse(QPointF(*px), 6, 6);
}
