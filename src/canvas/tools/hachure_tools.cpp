#include "canvas/tools/hachure_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/overlay_paint.h"
#include "canvas/tools/tool_registry.h"

#include <stdexcept>

const std::vector<HachureKind>& hachure_kinds() {
    using S = ToolState;
    static const std::vector<HachureKind> kinds = {
        {ToolId::Cliff, OverlayStep::CliffDrawn, &S::cliff_upper_points, &S::cliff_lower_points,
         &S::cliff_state, overlay::kBrown},
        {ToolId::Rock, OverlayStep::RockDrawn, &S::rock_upper_points, &S::rock_lower_points,
         &S::rock_state, overlay::kBrown},
        {ToolId::Slope, OverlayStep::SlopeDrawn, &S::slope_upper_points, &S::slope_lower_points,
         &S::slope_state, overlay::kBlack},
        {ToolId::SlopeFort, OverlayStep::FortifiedSlopeDrawn, &S::slope_fort_upper_points,
         &S::slope_fort_lower_points, &S::slope_fort_state, overlay::kBlack},
    };
    return kinds;
}

const HachureKind& hachure_kind(ToolId tool) {
    for (const HachureKind& k : hachure_kinds())
        if (k.tool == tool)
            return k;
    throw std::invalid_argument("not a line-symbol tool");
}

HachureTool::HachureTool(DrawingWidget& canvas, ToolId id)
    : Tool(canvas, id), kind_(hachure_kind(id)) {}

void HachureTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    if (step != kind_.step || !ctx.state.valid)
        return;
    const ToolState& t = canvas().tools;
    const auto& upper = t.*(kind_.upper);
    const auto& lower = t.*(kind_.lower);
    overlay::draw_pick_circles(painter, ctx.state, upper, 6, QPen(overlay::kRed, 3));
    overlay::draw_pick_circles(painter, ctx.state, lower, 6, QPen(overlay::kRed, 3));
    overlay::draw_chain(painter, ctx.state, upper, QPen(kind_.chain_color, 2));
    overlay::draw_chain(painter, ctx.state, lower, overlay::dashed_6_4(kind_.chain_color, 2));
}
