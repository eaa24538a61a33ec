#pragma once

#include "canvas/tools/tool.h"

// Deleting the survey points inside a rectangle drawn with two clicks: the rectangle
// follows the pointer and keeps its ground through wheel zooms.
class DeleteRectTool : public Tool {
public:
    explicit DeleteRectTool(DrawingWidget& canvas);

    MoveResult move(const ToolEvent& event) override;
    void view_zoomed() override;
    // The rectangle over the points and the points inside it circled.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;
};

// Picking survey points one by one to delete them.
class DeletePointTool : public Tool {
public:
    explicit DeletePointTool(DrawingWidget& canvas);

    // Each picked point circled in red.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;
};
