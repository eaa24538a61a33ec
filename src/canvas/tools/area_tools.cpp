#include "canvas/tools/area_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/overlay_paint.h"
#include "canvas/tools/tool_registry.h"

#include <stdexcept>

const std::vector<AreaKind>& area_kinds() {
    static const std::vector<AreaKind> kinds = {
        {ToolId::ForestContour, &ToolState::forest_selected_points, true, QColor(0, 200, 0)},
        {ToolId::GrassContour, &ToolState::grass_selected_points, false, QColor(0, 200, 0)},
        {ToolId::BushContour, &ToolState::bush_selected_points, false, QColor(0, 150, 0)},
        {ToolId::StoneContour, &ToolState::stone_selected_points, false, QColor(128, 128, 128)},
        {ToolId::LawnContour, &ToolState::lawn_selected_points, false, QColor(0, 200, 0)},
    };
    return kinds;
}

const AreaKind& area_kind(ToolId tool) {
    for (const AreaKind& k : area_kinds())
        if (k.tool == tool)
            return k;
    throw std::invalid_argument("not an area tool");
}

AreaTool::AreaTool(DrawingWidget& canvas, ToolId id) : Tool(canvas, id), kind_(area_kind(id)) {}

bool AreaTool::key(const ToolEvent& event) {
    if (event.key != Qt::Key_Escape || !kind_.stops_on_escape)
        return false;
    cancel();
    return true;
}

void AreaTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const auto& picks = canvas().tools.*(kind_.picks);
    if (step != OverlayStep::AreaPreviews || picks.empty() || !ctx.state.valid)
        return;
    overlay::draw_chain(painter, ctx.state, picks, QPen(kind_.preview_color, 3));
    overlay::draw_pick_circles(painter, ctx.state, picks, 4, QPen(kind_.preview_color, 3));
}
