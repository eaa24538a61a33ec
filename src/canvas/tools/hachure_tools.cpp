/*
 * Turns clicks on survey points into a cliff, rock or slope symbol. The table row of a kind holds
 * pointers to members of ToolState, so one class serves four tools while the picks and the current
 * edge live in the canvas's shared state. Starting empties both edges, a left press appends to the
 * edge being built, and Finish in the menu first switches from the upper to the lower edge, then
 * computes the strokes, hands the symbol to a command and stops the tool. Painting reads the same
 * pick lists.
 */
#include "canvas/tools/hachure_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/overlay_paint.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/command_stack.h"
#include "core/commands/symbol_commands.h"
#include "core/symbols/hachure_strokes.h"

#include <memory>
#include <stdexcept>

namespace {

// The table stores the address of one instantiation per command class, which gives commands of
// different types a single function pointer type. The symbol arrives by value and is moved on, so
// its stroke lists are not copied again here.
template <class C>
CommandPtr make(ProjectDocument& doc, CanvasPort& canvas, LineSymbol symbol) {
    return std::make_shared<C>(doc, canvas, std::move(symbol));
}

constexpr ToolTexts kSlopeLowerBox{
    "Постройте линию нижней бровки откоса: ЛКМ — выбирать точки, ПКМ — меню (Отменить/Продолжить/Завершить). Средняя кнопка — панорамирование.",
    "Build the lower slope edge: LMB to pick points, RMB menu (Undo/Continue/Finish). MMB to pan.",
    "建立下邊緣：左鍵選點，右鍵菜單（撤銷/繼續/完成），中鍵平移。"};

// Keeps the pick order and yields one position per pick. A null pick throws instead of being
// skipped, which would silently change the shape of the edge; finish_lower catches the exception
// and ends without a symbol.
std::vector<PlanPosition> positions(const std::vector<PointPtr>& picks) {
    std::vector<PlanPosition> out;
    out.reserve(picks.size());
    for (const PointPtr& p : picks) {
        if (!p)
            throw std::invalid_argument("a pick without a point");
        out.push_back(plan_position(*p));
    }
    return out;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid; each tool keeps such a reference in kind_.
const std::vector<HachureKind>& hachure_kinds() {
    using S = ToolState;
    using K = HachureSymbolKind;
    // clang-format off
    static const std::vector<HachureKind> kinds = {
        {ToolId::Cliff, K::Cliff, OverlayStep::CliffDrawn, &S::cliff_upper_points,
         &S::cliff_lower_points, &S::cliff_state, overlay::kBrown, true,
         {"Режим Обрыв: постройте верхнюю бровку. ПКМ — меню.",
          "Cliff mode: build upper edge. RMB — menu.", "懸崖模式：建立上邊緣。右鍵菜單。"},
         {"Обрыв", "Cliff", "懸崖"},
         {"Постройте линию нижней бровки обрыва: ЛКМ — выбирать точки, ПКМ — меню (Отменить/Продолжить/Завершить). Средняя кнопка — панорамирование.",
          "Build the lower cliff edge: LMB to pick points, RMB menu (Undo/Continue/Finish). MMB to pan.",
          "建立下邊緣：左鍵選點，右鍵菜單（撤銷/繼續/完成），中鍵平移。"},
         &make<CliffCreateCommand>},
        {ToolId::Rock, K::Rock, OverlayStep::RockDrawn, &S::rock_upper_points,
         &S::rock_lower_points, &S::rock_state, overlay::kBrown, true,
         {"Режим Скала: постройте верхнюю бровку. ПКМ — меню.",
          "Rock mode: build upper edge. RMB — menu.", "岩石模式：建立上邊緣。右鍵菜單。"},
         {"Скала", "Rock", "岩石"},
         {"Постройте линию нижней бровки скалы: ЛКМ — выбирать точки, ПКМ — меню (Отменить/Продолжить/Завершить). Средняя кнопка — панорамирование.",
          "Build the lower rock edge: LMB to pick points, RMB menu (Undo/Continue/Finish). MMB to pan.",
          "建立下邊緣：左鍵選點，右鍵菜單（撤銷/繼續/完成），中鍵平移。"},
         &make<RockCreateCommand>},
        {ToolId::Slope, K::Slope, OverlayStep::SlopeDrawn, &S::slope_upper_points,
         &S::slope_lower_points, &S::slope_state, overlay::kBlack, false,
         {"Режим Откос: постройте верхнюю бровку. ПКМ — меню.",
          "Slope mode: build upper edge. RMB — menu.", "坡面模式：建立上邊緣。右鍵菜單。"},
         {"Откос", "Slope", "坡面"}, kSlopeLowerBox, &make<SlopeCreateCommand>},
        {ToolId::SlopeFort, K::FortifiedSlope, OverlayStep::FortifiedSlopeDrawn,
         &S::slope_fort_upper_points, &S::slope_fort_lower_points, &S::slope_fort_state,
         overlay::kBlack, false,
         {"Режим Откос укрепленный: постройте верхнюю бровку. ПКМ — меню.",
          "Fortified slope mode: build upper edge. RMB — menu.", "加固坡面模式：建立上邊緣。右鍵菜單。"},
         {"Откос укрепленный", "Fortified slope", "已加固坡"}, kSlopeLowerBox,
         &make<SlopeFortifiedCreateCommand>},
    };
    // clang-format on
    return kinds;
}

const HachureKind& hachure_kind(ToolId tool) {
    for (const HachureKind& k : hachure_kinds())
        if (k.tool == tool)
            return k;
    // The tool's constructor calls this function, so a HachureTool cannot be built for an id
    // without a row in the table.
    throw std::invalid_argument("not a line-symbol tool");
}

HachureTool::HachureTool(DrawingWidget& canvas, ToolId id)
    : Tool(canvas, id), kind_(hachure_kind(id)) {}

// These accessors apply the row's member pointers to the canvas's ToolState. They are const
// because the tool object itself does not change, yet the references they return can be written
// through.
std::vector<PointPtr>& HachureTool::upper() const { return canvas().tools.*(kind_.upper); }
std::vector<PointPtr>& HachureTool::lower() const { return canvas().tools.*(kind_.lower); }
HachureEdge& HachureTool::edge() const { return canvas().tools.*(kind_.edge); }
std::vector<PointPtr>& HachureTool::current_picks() const {
    return edge() == HachureEdge::Upper ? upper() : lower();
}

void HachureTool::started() {
    edge() = HachureEdge::Upper;
    upper().clear();
    lower().clear();
    show_tool_status(canvas(), kind_.start_status.in(canvas().shell()));
}

void HachureTool::stopped() { show_tool_status(canvas(), QString()); }

// The edge alone decides which text to repeat, because finish_upper switches the edge and the
// status together.
void HachureTool::retext() {
    const ToolTexts& text = edge() == HachureEdge::Upper ? kind_.start_status : kLowerEdgeStatus;
    show_tool_status(canvas(), text.in(canvas().shell()));
}

void HachureTool::right_press(const QPoint& pos) { show_menu(pos); }

bool HachureTool::left_press(const ToolEvent& event) {
    const PointPtr& point = event.snapped();
    if (!point)
        return false;
    std::vector<PointPtr>& picks = current_picks();
    // Compares the point objects, not their coordinates, and only with the last pick. Pressing A,
    // A, B stores A, B for the slopes but A, A, B for cliff and rock; A, B, A is kept in full by
    // all four kinds. A dropped repeat still returns true, like an added pick.
    if (!kind_.keeps_repeated_picks && !picks.empty() && picks.back() == point)
        return true;
    picks.push_back(point);
    canvas().update();
    return true;
}

void HachureTool::show_menu(const QPoint& pos) {
    using namespace tool_menu;
    // The result is the position in this list: 0 undoes, 2 finishes. Continue and a closed menu
    // both fall through and leave the picks as they are.
    const std::optional<int> chosen = exec_tool_menu(canvas(), pos, {kUndo, kContinue, kFinish});
    if (chosen == 0) {
        // Undo never goes back from the lower edge to the upper one.
        undo_last_pick(canvas(), current_picks());
    } else if (chosen == 2) {
        if (edge() == HachureEdge::Upper)
            finish_upper();
        else
            finish_lower();
    }
}

void HachureTool::finish_upper() {
    // With fewer than two picks Finish has no effect and the tool stays on the upper edge. Picks
    // are counted, not distinct points.
    if (upper().size() < 2)
        return;
    // The edge changes before the box opens, so the tool is already on the lower edge if showing
    // the box throws; that exception is dropped because the box only informs.
    edge() = HachureEdge::Lower;
    ShellPort& shell = canvas().shell();
    show_tool_status(canvas(), kLowerEdgeStatus.in(shell));
    try {
        shell.show_information(kind_.title.in(shell), kind_.lower_box_text.in(shell));
    } catch (...) {
    }
    canvas().update();
}

// One guarded step from the picks to the command: whatever fails, the tool ends, and no
// symbol is made unless every stroke and circle is a finite number.
void HachureTool::finish_lower() {
    // Returns before the guarded part, so too short a lower edge leaves the tool running and more
    // points can be picked.
    if (lower().size() < 2)
        return;
    DrawingWidget& c = canvas();
    QString refusal;
    try {
        ProjectDocument& doc = c.document();
        const double k = symbol_scale_factor(doc.properties.survey_scale);
        hachure::Result r = hachure::compute_hachure(kind_.symbol, positions(upper()),
                                                     positions(lower()), k);
        // Only Made leads to a command. Two outcomes set a refusal text, while NothingToMake and
        // NonFinite end the tool without a message.
        switch (r.outcome) {
        case hachure::Outcome::Made: {
            LineSymbol symbol;
            // The pick lists are copied, since they stay in ToolState after the tool stops,
            // whereas the computed strokes and circles are moved out of the local result.
            symbol.upper = upper();
            symbol.lower = lower();
            symbol.strokes = std::move(r.strokes);
            symbol.circles = std::move(r.circles);
            symbol.has_circles = kind_.symbol == HachureSymbolKind::FortifiedSlope;
            // The project is marked as changed only when the command reports success.
            if (execute_command(doc, kind_.make_command(doc, c, std::move(symbol))))
                doc.project_dirty = true;
            break;
        }
        case hachure::Outcome::ZeroLengthLower:
            refusal = QString::fromUtf8(kZeroLengthLowerText);
            break;
        case hachure::Outcome::TooManyStrokes:
            refusal = QString::fromUtf8(kTooManyStrokesText);
            break;
        case hachure::Outcome::NothingToMake:
        case hachure::Outcome::NonFinite:
            break;
        }
    } catch (...) {
    }
    // The tool must stop before the refusal is shown, because stopped() blanks the status line and
    // would wipe the message.
    c.stop_tool(id());
    if (!refusal.isEmpty())
        show_tool_status(c, refusal);
}

void HachureTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    if (step != kind_.step || !ctx.state.valid)
        return;
    const auto& up = upper();
    const auto& low = lower();
    // Both edges are drawn whichever is being built, so the finished upper edge stays visible
    // while the lower one is picked. A single pick shows only as a circle, since draw_chain needs
    // two.
    overlay::draw_pick_circles(painter, ctx.state, up, 6, QPen(overlay::kRed, 3));
    overlay::draw_pick_circles(painter, ctx.state, low, 6, QPen(overlay::kRed, 3));
    overlay::draw_chain(painter, ctx.state, up, QPen(kind_.chain_color, 2));
    overlay::draw_chain(painter, ctx.state, low, overlay::dashed_6_4(kind_.chain_color, 2));
}
