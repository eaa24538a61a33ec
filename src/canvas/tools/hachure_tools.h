#pragma once

#include "canvas/tools/tool.h"
#include "canvas/tools/tool_menus.h"
#include "core/commands/command.h"
#include "core/symbols/symbol_kinds.h"

#include <QColor>
#include <vector>

class CanvasPort;
struct LineSymbol;
struct ProjectDocument;

// One kind of line symbol (cliff, rock, unfortified and fortified slope) as its drawing
// tool sees it: the picks of both edges, the edge the next pick extends, where its
// overlay is painted and in which colour, its texts and the command that makes it.
struct HachureKind {
    ToolId tool;
    HachureSymbolKind symbol;
    OverlayStep step;
    std::vector<PointPtr> ToolState::*upper;
    std::vector<PointPtr> ToolState::*lower;
    HachureEdge ToolState::*edge;
    QColor chain_color;
    bool keeps_repeated_picks;  // a pick of the point already last on the edge counts again
    ToolTexts start_status;     // shown when the tool starts: build the upper edge
    ToolTexts title;            // the kind's name, the title of the lower-edge box
    ToolTexts lower_box_text;   // the box that asks for the lower edge
    CommandPtr (*make_command)(ProjectDocument& doc, CanvasPort& canvas, LineSymbol symbol);
};

// Cliff, rock, unfortified slope, fortified slope.
const std::vector<HachureKind>& hachure_kinds();
const HachureKind& hachure_kind(ToolId tool);

// The status text of every kind once the upper edge is finished.
inline constexpr ToolTexts kLowerEdgeStatus{"Постройте нижнюю бровку. ПКМ — меню.",
                                            "Build lower edge. RMB — menu.",
                                            "建立下邊緣。右鍵菜單。"};
// The refusals of the second Finish (the tool has stopped when they show).
inline constexpr const char* kZeroLengthLowerText = "Нижняя бровка нулевой длины — знак не создан.";
inline constexpr const char* kTooManyStrokesText =
    "Слишком много штрихов (мелкий масштаб) — знак не создан.";

// Drawing a line symbol: an upper and then a lower edge picked from survey points; the
// second Finish computes the strokes once and makes the symbol. One object per kind.
class HachureTool : public Tool {
public:
    HachureTool(DrawingWidget& canvas, ToolId id);

    void started() override;
    // The picks stay until the next start empties them.
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;
    void retext() override;
    // Every pick of both edges circled, the upper chain solid, the lower chain dashed.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    const HachureKind& kind() const { return kind_; }

private:
    std::vector<PointPtr>& upper() const;
    std::vector<PointPtr>& lower() const;
    HachureEdge& edge() const;
    // The picks of the edge that the next pick extends.
    std::vector<PointPtr>& current_picks() const;

    void show_menu(const QPoint& pos);
    void finish_upper();
    void finish_lower();

    const HachureKind& kind_;
};
