#pragma once

#include "canvas/tools/tool.h"
#include "canvas/tools/tool_menus.h"
#include "core/symbols/symbol_kinds.h"

#include <QColor>
#include <vector>

// One kind of area symbol as its drawing tool sees it.
struct AreaKind {
    ToolId tool;
    AreaSymbolKind symbol;
    std::vector<PointPtr> ToolState::*picks;
    bool stops_on_escape;  // only the forest tool ends on Escape
    QColor preview_color;
    ToolTexts third_entry;  // of the context menu: Exit or Finish, both drop the picks
    const char* handler;    // the menu handler that Repeat runs again
};

// The kinds in the order of their tools' previews: forest, grass, bush, stone, lawn.
const std::vector<AreaKind>& area_kinds();
const AreaKind& area_kind(ToolId tool);

// Drawing the ring of an area symbol (forest, grass, bushes, stones, lawn) by picking
// survey points; a click on the first pick after three or more picks closes the ring and
// makes the area. One object per kind.
class AreaTool : public Tool {
public:
    AreaTool(DrawingWidget& canvas, ToolId id);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;
    bool key(const ToolEvent& event) override;
    // The open chain through the picks and a small circle at each.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    const AreaKind& kind() const { return kind_; }

private:
    std::vector<PointPtr>& picks() const;
    void show_menu(const QPoint& pos);
    void close_ring();

    const AreaKind& kind_;
};
