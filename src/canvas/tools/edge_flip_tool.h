#pragma once

#include "canvas/tools/tool.h"

// Flipping the diagonal of two TIN triangles: the tool logs every left press with its
// world position; the right press ends it.
class EdgeFlipTool : public Tool {
public:
    explicit EdgeFlipTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool press(const ToolEvent& event) override;
    // The picked edge and, dashed, the diagonal that would replace it.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;
};
