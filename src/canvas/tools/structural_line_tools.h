#pragma once

#include "canvas/tools/tool.h"

// Building a structural line from picked survey points.
class StructLineTool : public Tool {
public:
    explicit StructLineTool(DrawingWidget& canvas);

    // The chain through the picks and a circle at each.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;
};
