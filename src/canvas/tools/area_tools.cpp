#include "canvas/tools/area_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/tools/tool_registry.h"

#include <stdexcept>

const std::vector<AreaKind>& area_kinds() {
    static const std::vector<AreaKind> kinds = {
        {ToolId::ForestContour, &ToolState::forest_selected_points, true},
        {ToolId::GrassContour, &ToolState::grass_selected_points, false},
        {ToolId::BushContour, &ToolState::bush_selected_points, false},
        {ToolId::StoneContour, &ToolState::stone_selected_points, false},
        {ToolId::LawnContour, &ToolState::lawn_selected_points, false},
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
