/*
 * Deletes a map symbol with one click. Each delete tool has a row in delete_modes() with an
 * ordered cascade of symbol kinds; left_press runs pick_symbol for them in turn, deletes the first
 * hit through a command and stops the tool. Area symbols are found by their outline in pixels and
 * then by the ground inside it, line symbols by a pixel score over their edges, strokes and
 * circles. The picks are list indices, so they hold only until the list changes. The two commands
 * at the end keep the removed record for undo.
 */
#include "canvas/tools/symbol_delete_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/tools/screen_geometry.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/command_stack.h"
#include "core/commands/symbol_commands.h"
#include "core/support/number_format.h"
#include "core/symbols/ring_inside.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

using P = SymbolPicker;

// In widget pixels, and it applies on both sides of the outline, so a click slightly outside an
// area can still take it.
constexpr double kAreaEdgeTolerance = 8.0;

bool is_area(SymbolPicker p) {
    return p == P::Forest || p == P::Grass || p == P::Bush || p == P::Stone || p == P::Lawn;
}

// Expects a picker that passed is_area, since anything not named here comes out as Lawn.
AreaSymbolKind area_kind_of(SymbolPicker p) {
    switch (p) {
    case P::Forest: return AreaSymbolKind::Forest;
    case P::Grass: return AreaSymbolKind::Grass;
    case P::Bush: return AreaSymbolKind::Bush;
    case P::Stone: return AreaSymbolKind::Stone;
    default: return AreaSymbolKind::Lawn;
    }
}

// Expects a picker that failed is_area; what is left after the three named cases is
// FortifiedSlope.
HachureSymbolKind hachure_kind_of(SymbolPicker p) {
    switch (p) {
    case P::Cliff: return HachureSymbolKind::Cliff;
    case P::Rock: return HachureSymbolKind::Rock;
    case P::Slope: return HachureSymbolKind::Slope;
    default: return HachureSymbolKind::FortifiedSlope;
    }
}

// How a line picker searches its list.
struct LineRule {
    // Whether a click between the upper and lower edge is a hit regardless of distance.
    bool band;
    // Whether the symbol's circles take part in the score.
    bool circles;
    // The largest score, in widget pixels, that still counts as a hit.
    double tolerance;
};

LineRule line_rule(SymbolPicker p) {
    switch (p) {
    case P::Cliff: return {false, true, 30.0};
    case P::Rock: return {true, false, 48.0};
    default: return {true, true, 64.0};  // both slopes
    }
}

// Searches in two passes. The nearest outline segment of all areas wins if it is within the
// tolerance; only otherwise is the click tested against the interiors. Near the border of a small
// area lying inside a large one, the small one is therefore taken even if the large one comes
// first in the list.
std::optional<int> pick_area(const Collection<AreaSymbol>& areas, const SceneState& st,
                             const QPointF& pos) {
    if (!st.valid)
        return std::nullopt;
    std::optional<int> nearest;
    double nearest_distance = 0.0;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const auto& ring = areas[i].contour;
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; ++k) {
            const PointPtr& a = ring[k];
            // The modulo closes the ring: with four points, the segment after index 3 leads back
            // to index 0.
            const PointPtr& b = ring[(k + 1) % n];
            if (!a || !b)
                continue;
            const double d = screen_geometry::distance_to_segment(pos, st.to_screen_point(*a),
                                                                  st.to_screen_point(*b));
            // The empty optional stands for an infinite distance, and the strict comparison keeps
            // the earlier area on a tie.
            if (!nearest || d < nearest_distance) {
                nearest = int(i);
                nearest_distance = d;
            }
        }
    }
    if (nearest && nearest_distance <= kAreaEdgeTolerance)
        return nearest;
    const auto world = st.to_world(pos.x(), pos.y());
    if (!world)
        return std::nullopt;
    // The first area in list order that contains the position wins. Missing points are left out of
    // the ring, and fewer than three remaining points enclose nothing.
    for (std::size_t i = 0; i < areas.size(); ++i) {
        std::vector<PlanPosition> ring;
        ring.reserve(areas[i].contour.size());
        for (const PointPtr& p : areas[i].contour)
            if (p)
                ring.push_back(plan_position(*p));
        if (ring.size() >= 3 && PreparedSymbolRing(std::move(ring)).contains(world->second, world->first))
            return int(i);
    }
    return std::nullopt;
}

// Without survey points a line picker maps by the extent of its own symbols' picks.
SceneState symbols_view(const Collection<LineSymbol>& symbols, const SymbolPickView& view) {
    // Covers the upper and lower points only; strokes and circles do not widen the extent. Without
    // a single point, extent.any stays as constructed.
    PointExtent extent;
    auto take = [&](const PointPtr& p) {
        if (!p)
            return;
        // The first point sets all four bounds, so no artificial starting value can stretch the
        // extent.
        if (!extent.any) {
            extent.any = true;
            extent.min_east = extent.max_east = p->east;
            extent.min_north = extent.max_north = p->north;
            return;
        }
        extent.min_east = std::min(extent.min_east, p->east);
        extent.max_east = std::max(extent.max_east, p->east);
        extent.min_north = std::min(extent.min_north, p->north);
        extent.max_north = std::max(extent.max_north, p->north);
    };
    for (const LineSymbol& s : symbols) {
        for (const PointPtr& p : s.upper)
            take(p);
        for (const PointPtr& p : s.lower)
            take(p);
    }
    return build_scene_state(nullptr, extent, view.width, view.height, view.zoom, view.offset_x,
                             view.offset_y);
}

// The chain of a symbol's edge in widget pixels, its missing points left out.
std::vector<QPointF> screen_chain(const std::vector<PointPtr>& points, const SceneState& st) {
    // The neighbours of a missing point become adjacent, so the pickers measure to a straight
    // segment across the gap.
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const PointPtr& p : points)
        if (p)
            out.push_back(st.to_screen_point(*p));
    return out;
}

// Gives each symbol the smallest distance from the click to its parts and returns the best one
// within the rule's tolerance. A band hit returns immediately, even if an earlier symbol in the
// list already has a lower score.
std::optional<int> pick_line(const Collection<LineSymbol>& symbols, const SceneState& st,
                             const LineRule& rule, const QPointF& pos) {
    if (!st.valid)
        return std::nullopt;
    std::optional<int> best;
    double best_score = 0.0;
    auto score = [&](int i, double s) {
        // An equal score does not replace the earlier symbol.
        if (!best || s < best_score) {
            best = i;
            best_score = s;
        }
    };
    auto segment = [&](const QPointF& a, const QPointF& b) {
        return screen_geometry::distance_to_segment(pos, a, b);
    };
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const LineSymbol& s = symbols[i];
        const std::vector<QPointF> upper = screen_chain(s.upper, st);
        const std::vector<QPointF> lower = screen_chain(s.lower, st);
        // A click inside the band between the two edges takes its symbol at once.
        if (rule.band && s.upper.size() >= 2 && s.lower.size() >= 2) {
            std::vector<PlanPosition> band;
            band.reserve(upper.size() + lower.size());
            for (const QPointF& q : upper)
                band.push_back({q.x(), q.y()});
            // The lower edge is added backwards so that the ring runs round the band. For upper U1
            // U2 and lower L1 L2 it is U1 U2 L2 L1; adding it forwards would make the outline
            // cross itself when both edges run the same way.
            for (auto it = lower.rbegin(); it != lower.rend(); ++it)
                band.push_back({it->x(), it->y()});
            // The chains may have lost missing points, so the size is tested again on the finished
            // ring.
            if (band.size() >= 3 && inside_symbol_ring(pos.x(), pos.y(), band))
                return int(i);
        }
        // A chain with no point or a single one has no segment and adds no score.
        for (const std::vector<QPointF>* chain : {&upper, &lower})
            for (std::size_t k = 1; k < chain->size(); ++k)
                score(int(i), segment((*chain)[k - 1], (*chain)[k]));
        for (const Stroke& t : s.strokes)
            score(int(i), segment(st.to_screen_coords({t[0], t[1]}), st.to_screen_coords({t[2], t[3]})));
        if (rule.circles)
            for (const SymbolCircle& c : s.circles) {
                const QPointF centre = st.to_screen_coords({c.e, c.n});
                const double d = std::hypot(pos.x() - centre.x(), pos.y() - centre.y());
                // Measures to the rim, and anywhere inside counts as 0. The radius is on the
                // ground and is scaled to pixels: with r = 2, a scale of 5 and the centre 14 px
                // away, the score is 14 - 10 = 4.
                score(int(i), std::max(0.0, d - c.r * st.scale));
            }
    }
    if (best && best_score <= rule.tolerance)
        return best;
    return std::nullopt;
}

QString index_text(const std::optional<int>& i) { return i ? QString::number(*i) : QStringLiteral("None"); }

void print_line(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Flushed after each line so that the text appears at once even when stdout is buffered.
    std::fflush(stdout);
}

}  // namespace

// The returned index refers to the list of the picker's own kind. Area pickers always use the view
// of the survey points and find nothing when that is invalid; line pickers other than the rock one
// fall back to a view built from their own symbols.
std::optional<int> pick_symbol(const ProjectDocument& doc, const SymbolPickView& view,
                               SymbolPicker picker, const QPointF& pos) {
    if (is_area(picker))
        return pick_area(area_list(doc, area_kind_of(picker)), view.points_view, pos);
    const Collection<LineSymbol>& symbols = hachure_list(doc, hachure_kind_of(picker));
    const LineRule rule = line_rule(picker);
    if (view.points_view.valid)
        return pick_line(symbols, view.points_view, rule, pos);
    // The rock picker, like the area pickers, needs the survey points' mapping.
    if (picker == P::Rock)
        return std::nullopt;
    return pick_line(symbols, symbols_view(symbols, view), rule, pos);
}

// ---- the modes ------------------------------------------------------------------------

const std::vector<DeleteMode>& delete_modes() {
    using D = DeleteMode::Diagnostics;
    // The order within a cascade is a priority: a hit by an earlier picker wins even if a symbol
    // of a later kind lies nearer to the click. Rows that stop after the cascade have no status
    // text, so show_status_text and stopped leave the status line alone for them.
    static const std::vector<DeleteMode> modes = {
        {ToolId::ForestDelete, {P::Forest, P::Grass, P::Stone, P::Bush, P::Lawn}},
        {ToolId::GrassDelete,
         {P::Grass, P::Slope, P::Cliff, P::Rock, P::Bush, P::Stone, P::Lawn, P::Forest}},
        {ToolId::BushDelete,
         {P::Bush, P::Slope, P::Cliff, P::Rock, P::Stone, P::Lawn, P::Grass, P::Forest}},
        {ToolId::StoneDelete,
         {P::Stone, P::Slope, P::Cliff, P::Rock, P::Lawn, P::Bush, P::Grass, P::Forest}},
        {ToolId::LawnDelete,
         {P::Lawn, P::FortifiedSlope, P::Slope, P::Cliff, P::Rock, P::Stone, P::Bush, P::Grass,
          P::Forest}},
        {ToolId::CliffDelete, {P::Cliff}, "Удаление обрыва: ЛКМ — выбрать/удалить, ПКМ — выход.",
         "Delete cliff: LMB delete, RMB exit.", "刪除懸崖：左鍵刪除，右鍵退出。"},
        {ToolId::RockDelete, {P::Rock}, "Удаление скалы: ЛКМ — удалить, ПКМ — выход.",
         "Delete rock: LMB delete, RMB exit.", "刪除岩石：左鍵刪除，右鍵退出。"},
        {ToolId::SlopeDelete,
         {P::FortifiedSlope, P::Slope, P::Cliff, P::Rock, P::Stone, P::Bush, P::Grass, P::Lawn,
          P::Forest},
         "Удаление откоса: ЛКМ — удалить, ПКМ — выход.", "Delete slope: LMB delete, RMB exit.",
         "刪除坡面：左鍵刪除，右鍵退出。", D::Slope, false, true},
        {ToolId::SlopeFortDelete,
         {P::FortifiedSlope, P::Slope, P::Cliff, P::Rock, P::Stone, P::Bush, P::Grass, P::Lawn,
          P::Forest},
         "Удаление откоса укрепленного: ЛКМ — удалить, ПКМ — выход.",
         "Delete fortified slope: LMB delete, RMB exit.", "刪除加固坡面：左鍵刪除，右鍵退出。",
         D::Fortified, true, false},
    };
    return modes;
}

// Throws for a tool without a row, so a SymbolDeleteTool cannot be constructed with such an id.
const DeleteMode& delete_mode(ToolId tool) {
    for (const DeleteMode& m : delete_modes())
        if (m.tool == tool)
            return m;
    throw std::invalid_argument("not a symbol delete tool");
}

SymbolDeleteTool::SymbolDeleteTool(DrawingWidget& canvas, ToolId id)
    : Tool(canvas, id), mode_(delete_mode(id)) {}

void SymbolDeleteTool::show_status_text() {
    if (!mode_.status_ru)
        return;
    ShellPort& shell = canvas().shell();
    shell.show_status(shell.tr(QString::fromUtf8(mode_.status_ru), QString::fromUtf8(mode_.status_en),
                               QString::fromUtf8(mode_.status_zh)));
}

void SymbolDeleteTool::started() { show_status_text(); }

// Picks the text through tr() again, so the prompt follows the current language.
void SymbolDeleteTool::retext() { show_status_text(); }

// Blanks the status line only if this mode wrote to it.
void SymbolDeleteTool::stopped() {
    if (mode_.status_ru)
        canvas().shell().show_status(QString());
}

// One click deletes at most one symbol. The view is taken once before the loop, so all pickers of
// the cascade measure with the same mapping. When none of them finds anything, the tool stays
// active and the result is false.
bool SymbolDeleteTool::left_press(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    const ProjectDocument& doc = c.document();
    SymbolPickView view;
    view.points_view = c._build_scene_state();
    view.width = c.width();
    view.height = c.height();
    view.zoom = c.zoom_factor();
    view.offset_x = c.offset_x();
    view.offset_y = c.offset_y();
    const QPointF pos(event.pos);
    for (SymbolPicker picker : mode_.cascade) {
        const std::optional<int> found = pick_symbol(doc, view, picker, pos);
        // Printed before the result is tested, so a miss shows up too, with None as its index.
        if (mode_.diagnostics == DeleteMode::Diagnostics::Slope) {
            if (picker == P::FortifiedSlope)
                print_line(QStringLiteral("DEBUG: Slope delete mode -> fortified pick fidx=%1, fortified slopes: %2")
                               .arg(index_text(found))
                               .arg(doc.slope_fortified_symbols.size()));
            else if (picker == P::Slope)
                print_line(QStringLiteral("DEBUG: Slope delete mode -> unfortified pick idx=%1, slopes: %2")
                               .arg(index_text(found))
                               .arg(doc.slope_symbols.size()));
        } else if (mode_.diagnostics == DeleteMode::Diagnostics::Fortified && picker == P::FortifiedSlope) {
            print_line(QStringLiteral("DEBUG: Fortified delete click at (%1, %2) -> fidx=%3, fortified slopes: %4")
                           .arg(fixed_text(pos.x(), 1), fixed_text(pos.y(), 1), index_text(found))
                           .arg(doc.slope_fortified_symbols.size()));
        }
        // Tests the optional and not its value, since index 0 is a valid hit.
        if (!found)
            continue;
        delete_symbol(picker, *found);
        c.stop_tool(id());
        return true;
    }
    return false;
}

// Chooses the command by the kind that was hit, which need not be the kind the tool is named
// after. The index must come from a pick on the unchanged list.
void SymbolDeleteTool::delete_symbol(SymbolPicker picker, int index) {
    DrawingWidget& c = canvas();
    ProjectDocument& doc = c.document();
    if (is_area(picker)) {
        // An exception that gets out of the area deletion ends here, so left_press still stops the
        // tool.
        try {
            execute_command(doc, std::make_shared<symbol_delete::DeleteAreaSymbolCommand>(
                                     doc, area_kind_of(picker), index));
        } catch (...) {
        }
        return;
    }
    switch (picker) {
    case P::Cliff: execute_command(doc, std::make_shared<CliffDeleteCommand>(doc, c, index)); break;
    case P::Rock: execute_command(doc, std::make_shared<RockDeleteCommand>(doc, c, index)); break;
    case P::Slope: execute_command(doc, std::make_shared<SlopeDeleteCommand>(doc, c, index)); break;
    // Only FortifiedSlope gets here, as the area kinds have returned above.
    default:
        if (mode_.fortified_by_global_command) {
            execute_command(doc, std::make_shared<SlopeFortifiedDeleteCommand>(doc, c, index));
            break;
        }
        // Guards the element access below; returning here also skips the recording for Repeat.
        if (index < 0 || std::size_t(index) >= doc.slope_fortified_symbols.size())
            return;
        execute_command(doc, std::make_shared<symbol_delete::UndoFortified>(
                                 doc, c, index, doc.slope_fortified_symbols[std::size_t(index)]));
        // UndoFortified::execute only edits the list, so marking the project and refreshing the
        // view are done here.
        doc.project_dirty = true;
        try {
            c.refresh_view();
        } catch (...) {
            // Falls back to a plain repaint when the refresh throws.
            c.request_repaint();
        }
        break;
    }
    // Hits further down the cascade, such as a cliff or a rock, are not recorded for Repeat.
    if (mode_.records_delete_symbol && (picker == P::Slope || picker == P::FortifiedSlope)) {
        ShellPort& shell = c.shell();
        c.record_last_command(shell.tr(QStringLiteral("Удалить условный знак"),
                                       QStringLiteral("Delete symbol"), QStringLiteral("刪除符號")),
                              QStringLiteral("menu_symbols_delete_symbol"));
    }
}

// ---- the local commands ---------------------------------------------------------------

namespace symbol_delete {

namespace {

// The form of std::equal with both end iterators returns false for lists of different length, so
// neither is read past its end. Coordinates are compared exactly, which suits a record and its
// copy.
bool same_circles(const std::vector<SymbolCircle>& a, const std::vector<SymbolCircle>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SymbolCircle& x, const SymbolCircle& y) {
        return x.e == y.e && x.n == y.n && x.r == y.r;
    });
}

// The same record: the same point objects, strokes and circles.
bool same_record(const LineSymbol& a, const LineSymbol& b) {
    // Points are compared by pointer, so moving a point in place does not by itself break the
    // match, while a different point at the same coordinates does.
    return a.upper == b.upper && a.lower == b.lower && a.strokes == b.strokes &&
           a.has_circles == b.has_circles && same_circles(a.circles, b.circles);
}

}  // namespace

DeleteAreaSymbolCommand::DeleteAreaSymbolCommand(ProjectDocument& doc, AreaSymbolKind kind, int index)
    : Command(QStringLiteral("Удалить условный знак")), doc_(doc), kind_(kind), index_(index) {}

// Clears removed_ first, so a run that finds the index out of range leaves nothing for undo to
// insert.
void DeleteAreaSymbolCommand::execute() {
    Collection<AreaSymbol>& list = area_list(doc_, kind_);
    removed_.reset();
    if (index_ < 0 || std::size_t(index_) >= list.size())
        return;
    // Copied before the erase, which destroys the element in the list.
    removed_ = list[std::size_t(index_)];
    list.erase(list.begin() + index_);
    doc_.project_dirty = true;
}

void DeleteAreaSymbolCommand::undo() {
    if (!removed_)
        return;
    Collection<AreaSymbol>& list = area_list(doc_, kind_);
    // Clamped to the end: if the symbol had index 4 and only two are left, it goes back at
    // position 2.
    list.insert(list.begin() + std::min<std::ptrdiff_t>(index_, std::ptrdiff_t(list.size())), *removed_);
    doc_.project_dirty = true;
}

UndoFortified::UndoFortified(ProjectDocument& doc, CanvasPort& canvas, int index, LineSymbol record)
    : Command(QStringLiteral("Удалить откос укрепленный")),
      doc_(doc),
      canvas_(canvas),
      index_(index),
      record_(std::move(record)) {}

// Erases only if the record at the index is still the one that was picked. It does not search
// elsewhere, so after a shift in the list it does nothing rather than delete a neighbour.
void UndoFortified::execute() {
    Collection<LineSymbol>& list = doc_.slope_fortified_symbols;
    removed_ = false;
    if (index_ < 0 || std::size_t(index_) >= list.size() ||
        !same_record(list[std::size_t(index_)], record_))
        return;
    list.erase(list.begin() + index_);
    // Tells undo that there is something to put back.
    removed_ = true;
}

// Clearing the flag after the insert makes a second undo without an execute in between do nothing.
void UndoFortified::undo() {
    if (!removed_)
        return;
    Collection<LineSymbol>& list = doc_.slope_fortified_symbols;
    list.insert(list.begin() + std::min<std::ptrdiff_t>(index_, std::ptrdiff_t(list.size())), record_);
    removed_ = false;
    // The record is already back in the list, so a failing refresh does not turn the undo into a
    // failure.
    try {
        canvas_.refresh_view();
    } catch (...) {
    }
}

}  // namespace symbol_delete
