#pragma once

#include "canvas/tools/tool.h"

// Drawing a surface boundary by hand: picks snap to survey points; Escape ends it.
class ManualBoundaryTool : public Tool {
public:
    explicit ManualBoundaryTool(DrawingWidget& canvas);

    MoveResult move(const ToolEvent& event) override;
    bool key(const ToolEvent& event) override;
};
