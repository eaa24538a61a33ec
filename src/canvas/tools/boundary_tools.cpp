#include "canvas/tools/boundary_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/overlay_paint.h"
#include "canvas/tools/tool_registry.h"

ManualBoundaryTool::ManualBoundaryTool(DrawingWidget& canvas)
    : Tool(canvas, ToolId::ContourSelection) {}

MoveResult ManualBoundaryTool::move(const ToolEvent& event) {
    if (event.panning()) {
        canvas().pan_step_to(event.pos);
        canvas().update();
    }
    return MoveResult::Handled;
}

bool ManualBoundaryTool::key(const ToolEvent& event) {
    if (event.key != Qt::Key_Escape)
        return false;
    canvas().exit_contour_selection_mode();
    return true;
}

void ManualBoundaryTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    if (step != OverlayStep::Boundaries || !ctx.state.valid)
        return;
    const SceneState& st = ctx.state;
    const auto& picks = canvas().tools.selected_contour_points;
    QColor fill = overlay::kRed;
    fill.setAlpha(100);
    overlay::draw_pick_circles(painter, st, picks, 6, QPen(overlay::kRed, 3), fill);
    overlay::draw_chain(painter, st, picks, QPen(overlay::kRed, 2));
    if (picks.size() > 2 && picks.front() && picks.back()) {
        painter.setPen(QPen(overlay::kRed, 1, Qt::DashLine));
        painter.drawLine(st.to_screen_point(*picks.front()), st.to_screen_point(*picks.back()));
    }
}

DeleteBoundaryTool::DeleteBoundaryTool(DrawingWidget& canvas)
    : Tool(canvas, ToolId::DeleteContour) {}

void DeleteBoundaryTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const ToolState& t = canvas().tools;
    if (step != OverlayStep::BoundariesPickedForDelete || t.selected_contours_for_delete.empty() ||
        !ctx.state.valid)
        return;
    const auto& boundaries = canvas().document().completed_contours;
    std::vector<const SurfaceBoundary*> rings;
    for (int i : t.selected_contours_for_delete)
        if (i >= 0 && i < int(boundaries.size()))
            rings.push_back(&boundaries[std::size_t(i)]);
    paint_boundary_rings(painter, ctx, rings, QPen(overlay::kRed, 3));
}
