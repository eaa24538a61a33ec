/*
 * Three canvas tools change surface boundaries and the triangles within them: one builds a ring
 * from picked survey points, one collects existing rings for deletion, and one removes the
 * triangles inside a clicked ring. The first two gather their selection in the canvas's shared
 * tool state, which is emptied on start and stop and read by paint, while the third acts on a
 * single click. Changes go through execute_command, are recorded for Repeat, and then the mode is
 * left through the canvas. Stopping writes to the status bar, so a result text has to be shown
 * after the stop.
 */
#include "canvas/tools/boundary_tools.h"

#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/overlay_paint.h"
#include "canvas/tools/screen_geometry.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/boundary_commands.h"
#include "core/commands/command_stack.h"
#include "core/commands/tin_edit_commands.h"
#include "core/geometry/plan_selection.h"
#include "core/geometry/rings.h"

#include <algorithm>
#include <iostream>
#include <limits>

// ---- manual boundary ---------------------------------------------------------------------

ManualBoundaryTool::ManualBoundaryTool(DrawingWidget& canvas)
    : Tool(canvas, ToolId::ContourSelection) {}

void ManualBoundaryTool::started() {
    canvas().tools.selected_contour_points.clear();
    canvas().shell().show_status(QStringLiteral(
        "Режим выбора контура: щелкните левой кнопкой мыши для выбора точек, правой - для завершения"));
}

void ManualBoundaryTool::stopped() {
    canvas().tools.selected_contour_points.clear();
    if (!closing_)
        canvas().shell().show_status(QStringLiteral("Режим выбора контура завершен"));
}

void ManualBoundaryTool::right_press(const QPoint& pos) { show_menu(pos); }

// Without a snapped point the press is not consumed. With one it is, even if the point was picked
// before and nothing changes.
bool ManualBoundaryTool::left_press(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    if (!event.snapped())
        return false;
    auto& picks = c.tools.selected_contour_points;
    const PointPtr& p = event.snapped();
    // This test comes before the search for duplicates, since the first pick is in the list
    // already and would be ignored there. With A, B, C picked, a click on A closes the ring; with
    // only A and B it counts as a duplicate and does nothing.
    if (picks.size() >= 3 && p == picks.front()) {
        close_contour();
    } else if (std::find(picks.begin(), picks.end(), p) == picks.end()) {
        picks.push_back(p);
        c.update();
        c.shell().show_status(QStringLiteral("Выбрано точек контура: ") +
                              QString::number(picks.size()));
    }
    return true;
}

// Dragging the view stays possible while picking. Other moves are reported as handled too,
// although nothing is done for them.
MoveResult ManualBoundaryTool::move(const ToolEvent& event) {
    if (event.panning()) {
        canvas().pan_step_to(event.pos);
        canvas().update();
    }
    return MoveResult::Handled;
}

bool ManualBoundaryTool::key(const ToolEvent& event) {
    if (event.key != Qt::Key_Escape)
        return false;
    // closing_ is false on this path, so stopped() shows its own text about the end of the mode.
    canvas().exit_contour_selection_mode();
    return true;
}

QString manual_boundary_menu_style(bool dark) {
    const char* background = dark ? "#2B2B2B" : "#FFFFFF";
    const char* text = dark ? "#FFFFFF" : "#000000";
    const char* line = dark ? "#555555" : "#CCCCCC";
    const char* selected = dark ? "#404040" : "#E1E1E1";
    const char* disabled = dark ? "#888888" : "#999999";
    // The placeholders are used several times, %1 for the background of both the menu and its
    // items. One arg call with five strings fills them in a single pass, so the order of the
    // arguments must follow the numbers.
    return QStringLiteral(
               "QMenu { background-color: %1; color: %2; border: 1px solid %3; }\n"
               "QMenu::item { background-color: %1; color: %2; padding: 6px 20px; }\n"
               "QMenu::item:selected { background-color: %4; color: %2; }\n"
               "QMenu::item:disabled { color: %5; }\n"
               "QMenu::separator { height: 1px; background: %3; margin: 4px 0px; }")
        .arg(QLatin1String(background), QLatin1String(text), QLatin1String(line),
             QLatin1String(selected), QLatin1String(disabled));
}

void ManualBoundaryTool::show_menu(const QPoint& pos) {
    DrawingWidget& c = canvas();
    const bool any = !c.tools.selected_contour_points.empty();
    const std::vector<ContextMenuEntry> entries = {
        {tr("Отменить", "Undo", "撤銷"), any},
        {tr("Продолжить", "Continue", "繼續")},
        ContextMenuEntry::line(),
        {tr("Выйти", "Exit", "退出")},
    };
    const std::optional<int> chosen = c.shell().exec_context_menu(
        entries, c.mapToGlobal(pos), manual_boundary_menu_style(c.shell().settings().is_dark_theme));
    if (chosen == 0 && any)
        remove_last_point();
    else if (chosen == 3)
        c.exit_contour_selection_mode();
}

void ManualBoundaryTool::remove_last_point() {
    DrawingWidget& c = canvas();
    auto& picks = c.tools.selected_contour_points;
    if (picks.empty())
        return;
    // Copied before pop_back, because a reference to the last element would dangle by the time its
    // name is read.
    const PointPtr last = picks.back();
    picks.pop_back();
    c.shell().show_status(QStringLiteral("Точка ") + (last ? last->name : QString()) +
                          QStringLiteral(" удалена. Выбрано точек: ") + QString::number(picks.size()));
    c.update();
}

void ManualBoundaryTool::close_contour() {
    DrawingWidget& c = canvas();
    // A copy, so the ring handed to the command does not depend on the shared list, which
    // stopped() clears.
    const std::vector<PointPtr> ring = c.tools.selected_contour_points;
    if (ring.size() < 3)
        return;
    ProjectDocument& doc = c.document();
    // The outcome is kept until the mode has ended, where it decides between the completion text
    // and an empty status bar.
    const bool done = execute_command(doc, std::make_shared<CreateContourCommand>(doc, c, ring));
    c.record_last_command(
        tr("Создать контур поверхности вручную", "Create boundary manually", "手動創建邊界"),
        QStringLiteral("menu_surface_create_contour_manual"));
    // Set just around the exit, so that stopped() leaves out its own text and the one below is the
    // only one shown.
    closing_ = true;
    try {
        c.exit_contour_selection_mode();
    } catch (...) {
        // The flag is reset on this path as well; left set, it would silence the text of a later,
        // ordinary stop.
        closing_ = false;
        throw;
    }
    closing_ = false;
    c.shell().show_status(done ? QStringLiteral("Контур завершен") : QString());
}

void ManualBoundaryTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    if (step != OverlayStep::Boundaries || !ctx.state.valid)
        return;
    const SceneState& st = ctx.state;
    const auto& picks = canvas().tools.selected_contour_points;
    QColor fill = overlay::kRed;
    // An alpha of 100 out of 255 lets the drawing show through the filled circles.
    fill.setAlpha(100);
    overlay::draw_pick_circles(painter, st, picks, 6, QPen(overlay::kRed, 3), fill);
    overlay::draw_chain(painter, st, picks, QPen(overlay::kRed, 2));
    // With two picks the chain already joins the first and the last, so the closing line starts
    // with the third. Both ends are dereferenced below and must not be null.
    if (picks.size() > 2 && picks.front() && picks.back()) {
        painter.setPen(QPen(overlay::kRed, 1, Qt::DashLine));
        painter.drawLine(st.to_screen_point(*picks.front()), st.to_screen_point(*picks.back()));
    }
}

// ---- boundary delete ----------------------------------------------------------------------

DeleteBoundaryTool::DeleteBoundaryTool(DrawingWidget& canvas)
    : Tool(canvas, ToolId::DeleteContour) {}

void DeleteBoundaryTool::started() {
    canvas().tools.selected_contours_for_delete.clear();
    canvas().shell().show_status(QStringLiteral("Выберите контуры для удаления (ЛКМ), ПКМ — меню"));
}

void DeleteBoundaryTool::stopped() {
    canvas().tools.selected_contours_for_delete.clear();
    canvas().shell().show_status(QString());
}

void DeleteBoundaryTool::right_press(const QPoint& pos) { show_menu(pos); }

// A press that finds no boundary in reach is not consumed. A boundary that is already selected
// consumes the press but is not added again, so the count in the status bar stays right.
bool DeleteBoundaryTool::left_press(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    if (c.document().points.empty())
        return false;
    const std::optional<SurfaceBoundary> ring = find_nearest_contour(QPointF(event.pos));
    if (!ring)
        return false;
    auto& selection = c.tools.selected_contours_for_delete;
    // The selection holds copies and compares them by value. It does not point into
    // completed_contours, whose elements may move or vanish while the tool is on.
    if (std::find(selection.begin(), selection.end(), *ring) == selection.end()) {
        selection.push_back(*ring);
        c.shell().show_status(QStringLiteral("Выбрано контуров для удаления: ") +
                              QString::number(selection.size()));
        c.update();
    }
    return true;
}

// Distances are measured in screen pixels, not in plan units, so the reach of a click is the same
// at every zoom. An exception on the way counts as nothing found.
std::optional<SurfaceBoundary> DeleteBoundaryTool::find_nearest_contour(const QPointF& pos) const {
    try {
        DrawingWidget& c = canvas();
        const auto& boundaries = c.document().completed_contours;
        if (boundaries.empty() || c.document().points.empty())
            return std::nullopt;
        const SceneState st = c._build_scene_state();
        if (!st.valid)
            return std::nullopt;
        // A snap distance of 20 gives a reach of 30 pixels; one of 4 would give 6 and is raised to
        // 10.
        const double tolerance = std::max(10.0, 1.5 * c.snap_distance);
        double best = std::numeric_limits<double>::infinity();
        const SurfaceBoundary* nearest = nullptr;
        for (const SurfaceBoundary& ring : boundaries) {
            if (ring.size() < 2)
                continue;
            for (std::size_t k = 0; k < ring.size(); ++k) {
                const PointPtr& a = ring[k];
                // The modulo adds the closing segment: in a ring of four points, k = 3 pairs the
                // last point with index 0.
                const PointPtr& b = ring[(k + 1) % ring.size()];
                if (!a || !b)
                    continue;
                const double d = screen_geometry::distance_to_segment(pos, st.to_screen_point(*a),
                                                                      st.to_screen_point(*b));
                // The strict comparison keeps the earlier boundary on a tie, for instance when two
                // rings share the clicked segment.
                if (d < best) {
                    best = d;
                    nearest = &ring;
                }
            }
        }
        // The reach is tested once, on the overall nearest boundary. The pointer leads into
        // completed_contours and is good only within this call, so the caller receives a copy.
        if (nearest && best <= tolerance)
            return *nearest;
    } catch (...) {
    }
    return std::nullopt;
}

void DeleteBoundaryTool::show_menu(const QPoint& pos) {
    DrawingWidget& c = canvas();
    auto& selection = c.tools.selected_contours_for_delete;
    const bool any = !selection.empty();
    const std::vector<ContextMenuEntry> entries = {
        {tr("Отменить последний выбор", "Undo last selection", "撤銷上次選擇"), any},
        {tr("Продолжить выбор", "Continue selection", "繼續選擇")},
        ContextMenuEntry::line(),
        {tr("Удалить выбранные контуры", "Delete selected contours", "刪除所選邊界"), any},
        {tr("Выйти из режима", "Exit mode", "退出模式")},
    };
    // With the separator at 2, Delete is 3 and Exit is 4. The checks of any below repeat the
    // enabled flags, which keeps pop_back away from an empty selection.
    const std::optional<int> chosen = c.shell().exec_context_menu(entries, c.mapToGlobal(pos));
    if (chosen == 0 && any) {
        selection.pop_back();
        c.update();
    } else if (chosen == 3 && any) {
        delete_selection();
    } else if (chosen == 4) {
        c.stop_delete_contour_mode();
    }
}

void DeleteBoundaryTool::delete_selection() {
    DrawingWidget& c = canvas();
    ProjectDocument& doc = c.document();
    // Both counts are taken before the command, as the report is the difference afterwards: 5
    // rings and 120 triangles before, 3 and 90 after, are shown as 2 rings and 30 triangles.
    const std::size_t rings_before = doc.completed_contours.size();
    const std::size_t triangles_before = doc.tin_triangles.size();
    const bool done = execute_command(doc, std::make_shared<DeleteSelectedContoursCommand>(
                                               doc, c, c.tools.selected_contours_for_delete));
    c.record_last_command(QStringLiteral("Удалить контур"), QStringLiteral("menu_surface_delete_contour"));
    c.refresh_view();
    // Comes after the command, which needs the selection that stopped() empties, and before the
    // report, which stopped() would wipe from the status bar.
    c.stop_delete_contour_mode();
    if (!done)
        return;
    // What the command removed: a picked ring that an undo took away meanwhile is skipped.
    const std::size_t rings = rings_before - doc.completed_contours.size();
    const std::size_t triangles = triangles_before - doc.tin_triangles.size();
    QString text = QStringLiteral("Удалено контуров: ") + QString::number(rings);
    // Triangles are mentioned only if some went, so deleting a boundary with none inside reports
    // the rings alone.
    if (triangles > 0)
        text += QStringLiteral(" и ") + QString::number(triangles) +
                QStringLiteral(" треугольников в них");
    c.shell().show_status(text);
}

void DeleteBoundaryTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const auto& selection = canvas().tools.selected_contours_for_delete;
    if (step != OverlayStep::BoundariesPickedForDelete || selection.empty() || !ctx.state.valid)
        return;
    // Pointers into the selection spare a copy of each ring per repaint. They are used only within
    // this call, during which the selection does not change.
    std::vector<const SurfaceBoundary*> rings;
    for (const SurfaceBoundary& ring : selection)
        rings.push_back(&ring);
    paint_boundary_rings(painter, ctx, rings, QPen(overlay::kRed, 3));
}

// ---- delete TIN ---------------------------------------------------------------------------

DeleteTinTool::DeleteTinTool(DrawingWidget& canvas) : Tool(canvas, ToolId::DeleteTin) {}

void DeleteTinTool::started() {
    std::cout << "DEBUG: start_delete_tin_mode called" << std::endl;
    std::cout << "DEBUG: delete_tin_mode set to True" << std::endl;
    canvas().shell().show_status(
        QStringLiteral("Укажите любое место внутри контура удаляемой поверхности (ЛКМ)"));
}

void DeleteTinTool::stopped() { canvas().shell().show_status(QString()); }

// There is no selection to undo or confirm here, so a right press ends the mode directly instead
// of opening a menu.
void DeleteTinTool::right_press(const QPoint&) { canvas().stop_delete_tin_mode(); }

bool DeleteTinTool::left_press(const ToolEvent& event) {
    // Without a world position there is nothing to test against the boundaries, and the press is
    // left unconsumed.
    if (!event.world())
        return false;
    // The pair holds north first and east second, the order delete_at expects.
    delete_at(event.world()->first, event.world()->second);
    return true;
}

void DeleteTinTool::delete_at(double north, double east) {
    DrawingWidget& c = canvas();
    ProjectDocument& doc = c.document();
    // The stop empties the status bar, so a refusal is shown after it.
    auto refuse = [&c](const QString& text) {
        c.stop_delete_tin_mode();
        c.shell().show_status(text);
    };
    if (doc.tin_triangles.empty())
        return refuse(QStringLiteral("TIN-поверхность не найдена"));
    if (doc.completed_contours.empty())
        return refuse(QStringLiteral("Контуры поверхности не найдены"));
    const SurfaceBoundary* target = nullptr;
    for (const SurfaceBoundary& ring : doc.completed_contours)
        if (point_in_polygon(north, east, ring)) {
            target = &ring;
            // The first match wins: where boundaries overlap or nest, their order in
            // completed_contours decides which one is emptied.
            break;
        }
    if (!target)
        return refuse(QStringLiteral("Точка не находится внутри контура поверхности"));
    const RingInsideTest inside(ring_positions(*target), 0.0);
    // The command is given the triangles to keep, those with the centroid outside the ring. A
    // triangle across the outline therefore goes or stays whole: with corners (0,0), (3,0), (0,3)
    // it is removed if (1,1) lies inside, even where a corner does not.
    execute_command(doc, std::make_shared<DeleteTINInContourCommand>(
                             doc, c, triangles_with_centroid_outside(doc.tin_triangles, inside)));
    c.record_last_command(tr("Удалить TIN", "Delete TIN", "刪除 TIN"),
                          QStringLiteral("menu_surface_delete_tin"));
    c.stop_delete_tin_mode();
}
