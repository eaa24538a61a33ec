#include "canvas/tools/structural_line_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/overlay_paint.h"
#include "canvas/tools/tool_registry.h"

StructLineTool::StructLineTool(DrawingWidget& canvas) : Tool(canvas, ToolId::StructLine) {}

void StructLineTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const auto& picks = canvas().tools.struct_line_points;
    if (step != OverlayStep::StructuralLineDrawn || picks.empty() || !ctx.state.valid)
        return;
    overlay::draw_chain(painter, ctx.state, picks, QPen(ctx.colors.struct_line_preview, 2));
    overlay::draw_pick_circles(painter, ctx.state, picks, 6, QPen(overlay::kRed, 3));
}
