/*
 * Turns clicks on survey points into the ring of an area symbol, with one table row per kind
 * supplying the pick list, preview colour, Escape behaviour, last menu entry and handler name. The
 * picks live in the canvas's shared tool state, and each tool reaches its own list through a
 * member pointer. A left press adds a point or, on the first pick, closes the ring, which runs an
 * AddAreaCommand and then stops the tool. Both starting and stopping empty the list.
 */
#include "canvas/tools/area_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/overlay_paint.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/area_commands.h"
#include "core/commands/command_stack.h"

#include <memory>
#include <stdexcept>

// Built on the first call and kept until the program ends, so an AreaTool can hold a reference to
// its row.
const std::vector<AreaKind>& area_kinds() {
    using S = ToolState;
    using K = AreaSymbolKind;
    using namespace tool_menu;
    static const std::vector<AreaKind> kinds = {
        {ToolId::ForestContour, K::Forest, &S::forest_selected_points, true, QColor(0, 200, 0),
         kExit, "menu_symbols_forest"},
        {ToolId::GrassContour, K::Grass, &S::grass_selected_points, false, QColor(0, 200, 0),
         kExit, "menu_symbols_grass"},
        {ToolId::BushContour, K::Bush, &S::bush_selected_points, false, QColor(0, 150, 0),
         kFinish, "menu_symbols_bushes"},
        {ToolId::StoneContour, K::Stone, &S::stone_selected_points, false, QColor(128, 128, 128),
         kFinish, "menu_symbols_stones"},
        {ToolId::LawnContour, K::Lawn, &S::lawn_selected_points, false, QColor(0, 200, 0),
         kFinish, "menu_symbols_lawn"},
    };
    return kinds;
}

// Throws for a tool without a row, so constructing an AreaTool with such an id fails at once.
const AreaKind& area_kind(ToolId tool) {
    for (const AreaKind& k : area_kinds())
        if (k.tool == tool)
            return k;
    throw std::invalid_argument("not an area tool");
}

AreaTool::AreaTool(DrawingWidget& canvas, ToolId id) : Tool(canvas, id), kind_(area_kind(id)) {}

// Const, yet it hands out a mutable list: the picks belong to the canvas, not to the tool object.
std::vector<PointPtr>& AreaTool::picks() const { return canvas().tools.*(kind_.picks); }

void AreaTool::started() { picks().clear(); }

void AreaTool::stopped() { picks().clear(); }

void AreaTool::right_press(const QPoint& pos) { show_menu(pos); }

bool AreaTool::left_press(const ToolEvent& event) {
    const PointPtr& point = event.snapped();
    if (!point)
        return false;
    std::vector<PointPtr>& ring = picks();
    // The closing click is not stored: picks A, B, C and a click on A give the command the ring A,
    // B, C.
    if (ring.size() >= 3 && point == ring.front()) {
        close_ring();
        return true;
    }
    // The same point twice in a row is no pick; the click goes on to the default handling.
    if (!ring.empty() && point == ring.back())
        return false;
    ring.push_back(point);
    canvas().update();
    return true;
}

void AreaTool::show_menu(const QPoint& pos) {
    using namespace tool_menu;
    // The result is the entry's index. Continue (1) and a dismissed menu leave the picks as they
    // are.
    const std::optional<int> chosen =
        exec_tool_menu(canvas(), pos, {kUndo, kContinue, kind_.third_entry});
    if (chosen == 0)
        undo_last_pick(canvas(), picks());
    else if (chosen == 2)
        cancel();  // Exit and Finish alike: the picks are dropped and nothing is made
}

// One area per start of the tool: the ring becomes a command and the tool ends, even
// when the command fails.
void AreaTool::close_ring() {
    if (picks().size() < 3)
        return;
    DrawingWidget& c = canvas();
    try {
        ProjectDocument& doc = c.document();
        // Must run before stop_tool, because stopped() empties the list that is passed here.
        execute_command(doc, std::make_shared<AddAreaCommand>(doc, kind_.symbol, picks()));
        // Skipped when the command throws, so the previous command stays recorded for Repeat.
        c.record_last_command(area_kind_russian_name(kind_.symbol), QString::fromUtf8(kind_.handler));
    } catch (...) {
    }
    c.stop_tool(id());
}

bool AreaTool::key(const ToolEvent& event) {
    if (event.key != Qt::Key_Escape || !kind_.stops_on_escape)
        return false;
    cancel();
    return true;
}

void AreaTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const auto& ring = picks();
    if (step != OverlayStep::AreaPreviews || ring.empty() || !ctx.state.valid)
        return;
    overlay::draw_chain(painter, ctx.state, ring, QPen(kind_.preview_color, 3));
    overlay::draw_pick_circles(painter, ctx.state, ring, 4, QPen(kind_.preview_color, 3));
}
