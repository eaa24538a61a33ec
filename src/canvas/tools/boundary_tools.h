#pragma once

#include "canvas/tools/tool.h"

// Drawing a surface boundary by hand: picks snap to survey points; Escape ends it.
class ManualBoundaryTool : public Tool {
public:
    explicit ManualBoundaryTool(DrawingWidget& canvas);

    MoveResult move(const ToolEvent& event) override;
    bool key(const ToolEvent& event) override;
    // With the boundaries: each pick circled, the chain, and the dashed closing line.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;
};

// Deleting surface boundaries picked one by one.
class DeleteBoundaryTool : public Tool {
public:
    explicit DeleteBoundaryTool(DrawingWidget& canvas);

    // The picked boundaries in red over the others.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;
};
