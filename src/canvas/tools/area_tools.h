#pragma once

#include "canvas/tools/tool.h"

#include <QColor>
#include <vector>

// One kind of area symbol as its drawing tool sees it.
struct AreaKind {
    ToolId tool;
    std::vector<PointPtr> ToolState::*picks;
    bool stops_on_escape;  // only the forest tool ends on Escape
    QColor preview_color;
};

// The kinds in the order of their tools' previews: forest, grass, bush, stone, lawn.
const std::vector<AreaKind>& area_kinds();
const AreaKind& area_kind(ToolId tool);

// Drawing the ring of an area symbol (forest, grass, bushes, stones, lawn) by picking
// survey points; one object per kind.
class AreaTool : public Tool {
public:
    AreaTool(DrawingWidget& canvas, ToolId id);

    bool key(const ToolEvent& event) override;
    // The open chain through the picks and a small circle at each.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    const AreaKind& kind() const { return kind_; }

private:
    const AreaKind& kind_;
};
