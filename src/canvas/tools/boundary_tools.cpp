#include "canvas/tools/boundary_tools.h"

#include "canvas/drawing_widget.h"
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
