#pragma once

#include "canvas/tools/tool.h"

// The zoom window: two left clicks span a rectangle whose ground then fills the view;
// between them the rectangle follows the pointer and stays on the ground.
class ZoomWindowTool : public Tool {
public:
    explicit ZoomWindowTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;
    MoveResult move(const ToolEvent& event) override;
    bool key(const ToolEvent& event) override;
    void view_zoomed() override;
    // The rectangle between the two corners, dashed red.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    // Both screen corners again from their stored world corners (each when stored and
    // convertible).
    void reproject_corners();
};
