#pragma once

#include "canvas/tools/tool.h"

// Deleting the survey points inside a rectangle drawn with two clicks: the rectangle
// follows the pointer and keeps its ground through wheel zooms.
class DeleteRectTool : public Tool {
public:
    explicit DeleteRectTool(DrawingWidget& canvas);

    MoveResult move(const ToolEvent& event) override;
    void view_zoomed() override;
};
