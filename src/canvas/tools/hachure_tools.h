#pragma once

#include "canvas/tools/tool.h"

#include <QColor>
#include <vector>

// One kind of line symbol (cliff, rock, unfortified and fortified slope) as its drawing
// tool sees it: the picks of both edges, the edge the next pick extends, where its
// overlay is painted and in which colour its chains are drawn.
struct HachureKind {
    ToolId tool;
    OverlayStep step;
    std::vector<PointPtr> ToolState::*upper;
    std::vector<PointPtr> ToolState::*lower;
    QString ToolState::*edge;  // "upper" or "lower"
    QColor chain_color;
};

// Cliff, rock, unfortified slope, fortified slope.
const std::vector<HachureKind>& hachure_kinds();
const HachureKind& hachure_kind(ToolId tool);

// Drawing a line symbol: an upper and a lower edge picked from survey points; one object
// per kind.
class HachureTool : public Tool {
public:
    HachureTool(DrawingWidget& canvas, ToolId id);

    // Every pick of both edges circled, the upper chain solid, the lower chain dashed.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    const HachureKind& kind() const { return kind_; }

private:
    const HachureKind& kind_;
};
