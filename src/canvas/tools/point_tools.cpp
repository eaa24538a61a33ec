#include "canvas/tools/point_tools.h"

#include "canvas/drawing_widget.h"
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
