/*
 * Swaps the edge shared by two TIN triangles for the other diagonal of their quadrilateral: a
 * click finds an interior edge, a preview and a menu ask for confirmation, and an EdgeFlipCommand
 * replaces the pair. A press first tries a background job and searches on the spot if none starts;
 * both ways meet in take_pick, which stores the preview that paint, the menu and apply_flip share.
 * busy_ holds off further presses until the job's result and its menu are dealt with. The TIN can
 * change between these steps, so the pick is resolved against the current triangles before the
 * preview and again before the flip.
 */
#include "canvas/tools/edge_flip_tool.h"

#include "canvas/drawing_widget.h"
#include "canvas/job_runner.h"
#include "canvas/painters.h"
#include "canvas/tools/edge_pick.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/command_stack.h"
#include "core/commands/tin_edit_commands.h"
#include "core/support/debug_log.h"
#include "core/support/error_repr.h"
#include "core/support/number_format.h"

#include <QCursor>
#include <algorithm>
#include <cmath>

const QString EdgeFlipTool::kPickJobKey = QStringLiteral("edge_pick");

namespace {

const int kMessageMs = 3000;

QString no_edge_text() {
    return QStringLiteral(
        "Ребро не найдено. Кликните ближе к внутренней грани двух треугольников.");
}
QString edge_gone_text() { return QStringLiteral("Ребро не найдено."); }
QString non_convex_text() {
    return QStringLiteral("Четырёхугольник невыпуклый — изменить ребро нельзя.");
}

// Logging must not disturb a pick, so an exception from the log ends here.
void log_line(const QString& text) {
    try {
        debug_log::line(text);
    } catch (...) {
    }
}

// "[CLICK] screen=(x,y) world=(N=..,E=..)", or "world=None" without points.
void log_click(const ToolEvent& event) {
    try {
        QString text = QStringLiteral("[CLICK] screen=(%1,%2)").arg(event.pos.x()).arg(event.pos.y());
        if (const auto& w = event.world())
            text += QStringLiteral(" world=(N=%1,E=%2)")
                        .arg(fixed_text(w->first, 6), fixed_text(w->second, 6));
        else
            text += QStringLiteral(" world=None");
        debug_log::line(text);
    } catch (...) {
    }
}

// In pixels and never below 16: a snap distance of 10 gives 16, one of 25 gives 25.
double pick_tolerance(const DrawingWidget& c) { return std::max(16.0, double(c.snap_distance)); }

// The edge the preview shows, as the pick would give it now.
EdgePick pick_of(const EdgePreview& e) {
    EdgePick pick;
    // All four points are dereferenced, so they must be set; apply_flip checks this before it
    // calls.
    pick.k0 = plan_position(*e.p1);
    pick.k1 = plan_position(*e.p2);
    pick.opp1 = plan_position(*e.opp1);
    pick.opp2 = plan_position(*e.opp2);
    pick.i1 = e.i1;
    pick.i2 = e.i2;
    return pick;
}

}  // namespace

EdgeFlipTool::EdgeFlipTool(DrawingWidget& canvas) : Tool(canvas, ToolId::EditEdge) {}

void EdgeFlipTool::started() {
    DrawingWidget& c = canvas();
    c.tools.edge_preview.reset();
    // The canvas takes the keyboard, so that keys reach the tool.
    try {
        c.setFocus(Qt::OtherFocusReason);
        c.activateWindow();
    } catch (...) {
    }
    c.shell().show_status(QStringLiteral("Выберите ребро TIN (ЛКМ). ПКМ — выход"));
    log_line(QStringLiteral("[UI] start_edit_edge_mode enabled"));
}

void EdgeFlipTool::stopped() {
    DrawingWidget& c = canvas();
    c.tools.edge_preview.reset();
    c.shell().show_status(QString());
    log_line(QStringLiteral("[UI] stop_edit_edge_mode disabled"));
}

// Consumes the press in every case, also while busy and after an error, so no other handling sees
// it.
bool EdgeFlipTool::left_press(const ToolEvent& event) {
    log_click(event);
    if (busy_)
        return true;
    // Stays false both when the job is refused and when starting it throws; either way the search
    // runs here instead.
    bool running = false;
    try {
        running = start_pick(event.pos);
    } catch (...) {
        running = false;
    }
    if (!running) {
        try {
            pick_here(event.pos);
        } catch (...) {
            canvas().shell().show_status(
                QStringLiteral("Ошибка выбора ребра: ") + current_exception_repr(), kMessageMs);
        }
    }
    return true;
}

std::shared_ptr<const EdgeGridIndex> EdgeFlipTool::ensure_edge_index() {
    DrawingWidget& c = canvas();
    // Built on the first pick that needs it and then kept on the canvas for later ones. It
    // describes one state of the triangles, so it has to be dropped when they change, as
    // apply_flip does.
    if (!c._edge_grid_index)
        c._edge_grid_index = EdgeGridIndex::build(c.document().tin_triangles);
    return c._edge_grid_index;
}

// True means only that a job is under way; its result arrives later through the second callback.
// False tells left_press to search by itself.
bool EdgeFlipTool::start_pick(const QPoint& pos) {
    DrawingWidget& c = canvas();
    const SceneState state = c._build_scene_state();
    // The job captures this shared pointer, so the index outlives a reset of the canvas's own copy
    // while the worker still reads it.
    std::shared_ptr<const EdgeGridIndex> index = ensure_edge_index();

    EdgePickQuery query;
    query.press = QPointF(pos);
    query.view = state;
    query.view.points = nullptr;  // the worker reads numbers only
    query.tol_px = pick_tolerance(c);
    // Every interior edge within the tolerance lies in a cell around the press, so the
    // grid's candidates are all the worker needs; none means no edge.
    std::vector<int> candidates;
    const QTransform transform = state.valid ? state.transform() : QTransform();
    bool invertible = false;
    const QTransform inverse = transform.inverted(&invertible);
    if (invertible) {
        const QPointF world = inverse.map(QPointF(pos));
        // The mean size of the two axis scales turns the tolerance into plan units. With m11 = 2
        // and m22 = -2 the scale is 2, and 16 pixels become 8 units; without the absolute values
        // the two would cancel to 0.
        double scale = (std::fabs(transform.m11()) + std::fabs(transform.m22())) / 2.0;
        if (scale == 0.0)
            scale = 1.0;
        // The lower bound keeps the division finite at extremely small scales.
        candidates = index->candidates(world.x(), world.y(), query.tol_px / std::max(1e-9, scale));
    }
    query.candidates = std::move(candidates);

    c._enter_fast_path(800);
    const QPoint global_pos = c.mapToGlobal(pos);
    // Set before the start: if the callback had already run by the time start returns, setting the
    // flag afterwards would leave the tool blocked.
    busy_ = true;
    const bool started = c.jobs().start<std::optional<EdgePick>>(
        kPickJobKey,
        [index, query = std::move(query)](const JobToken&) { return pick_edge(*index, query); },
        [this, global_pos](JobOutcome<std::optional<EdgePick>> outcome) {
            // This outcome does not reach pick_finished, so the flag has to be cleared here.
            if (outcome.status == JobStatus::Stale) {
                // The TIN or the view was refreshed meanwhile: the result may describe
                // triangles that are gone, and the user picks again.
                busy_ = false;
                return;
            }
            // Stays empty both for a search without a hit and for a failed job; the separate
            // failed flag tells pick_finished which message to show.
            std::optional<EdgePick> pick;
            if (outcome.status == JobStatus::Done && outcome.result)
                pick = *outcome.result;
            pick_finished(pick, outcome.error, outcome.status == JobStatus::Failed, global_pos);
        });
    // A refused start must release the flag again, or later presses would be ignored.
    if (!started)
        busy_ = false;
    return started;
}

void EdgeFlipTool::pick_finished(std::optional<EdgePick> pick, const QString& error, bool failed,
                                 const QPoint& global_pos) {
    // The next pick may start once this one is handled, the menu included.
    struct ClearBusy {
        // A reference to the tool's own flag, so the destructor clears it on every return below
        // and after an exception.
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clear{busy_};
    ShellPort& shell = canvas().shell();
    try {
        if (failed) {
            shell.show_status(QStringLiteral("Ошибка выбора ребра: ") + error, kMessageMs);
            return;
        }
        if (!pick) {
            shell.show_status(no_edge_text(), kMessageMs);
            return;
        }
        // With false the detailed log lines are left out and only the area around the previews is
        // repainted.
        if (take_pick(*pick, false))
            show_confirm_menu(global_pos);
    } catch (...) {
        // Showing the error can throw as well; the inner catch keeps that from leaving the job's
        // callback.
        try {
            shell.show_status(QStringLiteral("Ошибка выбора ребра: ") + current_exception_repr(),
                              kMessageMs);
        } catch (...) {
        }
    }
}

void EdgeFlipTool::pick_here(const QPoint& pos) {
    DrawingWidget& c = canvas();
    std::optional<EdgePick> pick;
    // With no triangles the search is skipped, and the user gets the same message as for a click
    // too far from an edge.
    if (!c.document().tin_triangles.empty()) {
        const double tol = pick_tolerance(c);
        log_line(QStringLiteral("[PICK] cursor_screen=(%1,%2) tol_px=%3")
                     .arg(fixed_text(pos.x(), 1), fixed_text(pos.y(), 1), fixed_text(tol, 1)));
        std::shared_ptr<const EdgeGridIndex> index;
        // If the index cannot be built, the pick stays empty and is reported as no edge found.
        try {
            index = ensure_edge_index();
        } catch (...) {
        }
        if (index) {
            EdgePickQuery query;
            query.press = QPointF(pos);
            query.view = c._build_scene_state();
            query.tol_px = tol;
            query.whole_pixels = true;
            pick = pick_edge(*index, query);
        }
        if (pick)
            log_line(QStringLiteral("[PICK] chosen_dist_px=") + fixed_text(pick->distance, 2));
        else
            log_line(QStringLiteral("[PICK] no edge within tol=%1px").arg(fixed_text(tol, 1)));
    }
    if (!pick) {
        c.shell().show_status(no_edge_text(), kMessageMs);
        log_line(QStringLiteral("[PICK] none"));
        return;
    }
    if (take_pick(*pick, true))
        show_confirm_menu(c.mapToGlobal(pos));
}

// True means the preview is set and the confirmation menu may open. On a refusal the message is
// already shown and an earlier preview is left untouched.
bool EdgeFlipTool::take_pick(const EdgePick& pick, bool log_lines) {
    DrawingWidget& c = canvas();
    // An undo, redo or rebuild since the press may have put other triangles at these
    // places: only the very triangles that were picked may be flipped.
    const std::optional<EdgePreview> edge = resolve_edge_pick(c.document().tin_triangles, pick);
    if (!edge) {
        c.shell().show_status(edge_gone_text(), kMessageMs);
        return false;
    }
    // In a non-convex quadrilateral the new edge would not cross the old one. With the edge from
    // (0,0) to (4,0) and opposite points (5,3) and (5,-3), the line between those runs at x = 5,
    // past the end of the edge, and the new triangles would overlap.
    if (!flip_is_convex(*edge)) {
        c.shell().show_status(non_convex_text(), kMessageMs);
        if (log_lines)
            log_line(QStringLiteral("[PICK] non-convex"));
        return false;
    }
    // Copied before it is overwritten, because the place where the old preview was drawn has to be
    // repainted too.
    const std::optional<EdgePreview> previous = c.tools.edge_preview;
    c.tools.edge_preview = edge;
    if (log_lines) {
        log_line(QStringLiteral("[PICK] edge_world=((E=%1,N=%2),(E=%3,N=%4)) tri_idx=(%5,%6)")
                     .arg(fixed_text(edge->p1->east, 6), fixed_text(edge->p1->north, 6),
                          fixed_text(edge->p2->east, 6), fixed_text(edge->p2->north, 6))
                     .arg(edge->i1)
                     .arg(edge->i2));
        const SceneState st = c._build_scene_state();
        QPointF a, b;
        // Without a valid view both positions stay at (0,0), and that is what the log line shows.
        if (st.valid) {
            a = st.to_screen_point(*edge->p1);
            b = st.to_screen_point(*edge->p2);
        }
        log_line(QStringLiteral("[PICK] edge_screen=((%1,%2),(%3,%4))")
                     .arg(fixed_text(a.x(), 1), fixed_text(a.y(), 1), fixed_text(b.x(), 1),
                          fixed_text(b.y(), 1)));
        c.request_repaint();
        return true;
    }
    // Only the neighbourhood of the new and the previous preview is painted again.
    try {
        // Starts as a null rectangle and grows by one pixel per point, up to four points from each
        // preview. Points at x = 100 and x = 150 span 100 to 150, and the margin below widens that
        // to 80 to 170, leaving room for the thick lines.
        QRect area;
        const std::optional<EdgePreview>* shown[] = {&previous, &c.tools.edge_preview};
        for (const std::optional<EdgePreview>* e : shown) {
            if (!*e)
                continue;
            for (const PointPtr& p : {(*e)->p1, (*e)->p2, (*e)->opp1, (*e)->opp2})
                if (p)
                    if (const auto px = c.world_to_screen_coordinates(std::make_pair(p->north, p->east)))
                        area |= QRect(*px, QSize(1, 1));
        }
        // Still null when no point could be placed on the screen; then the whole view is
        // repainted.
        if (area.isNull())
            c.request_repaint();
        else
            c.request_repaint_rect(area.adjusted(-20, -20, 20, 20));
    } catch (...) {
        c.request_repaint();
    }
    return true;
}

void EdgeFlipTool::show_confirm_menu(const QPoint& fallback_global_pos) {
    DrawingWidget& c = canvas();
    if (!c.tools.edge_preview)
        return;
    QPoint at = fallback_global_pos;
    try {
        // After a background search the cursor may have moved away from the press, so the menu
        // opens where it is now. The press position serves only if this throws.
        at = QCursor::pos();
    } catch (...) {
    }
    ShellPort& shell = c.shell();
    const std::vector<ContextMenuEntry> entries = {
        {shell.tr(QStringLiteral("Изменить ребро"), QStringLiteral("Edit edge"), QStringLiteral("編輯邊"))},
        {shell.tr(QStringLiteral("Отмена"), QStringLiteral("Cancel"), QStringLiteral("取消"))},
    };
    // A dismissed menu yields no value, which does not equal 0, so it counts as Cancel and the
    // preview is removed.
    if (shell.exec_context_menu(entries, at) == 0) {
        apply_flip();
        return;
    }
    c.tools.edge_preview.reset();
    c.request_repaint();
}

void EdgeFlipTool::apply_flip() {
    DrawingWidget& c = canvas();
    ProjectDocument& doc = c.document();
    std::optional<EdgePreview>& preview = c.tools.edge_preview;
    if (!preview)
        return;
    // These checks come first because pick_of dereferences all four points.
    if (doc.tin_triangles.empty() || preview->i1 < 0 || preview->i2 < 0 || !preview->p1 ||
        !preview->p2 || !preview->opp1 || !preview->opp2) {
        preview.reset();
        c.request_repaint();
        return;
    }
    // The menu ran an event loop of its own: the triangles are checked once more.
    const std::optional<EdgePreview> now = resolve_edge_pick(doc.tin_triangles, pick_of(*preview));
    // Matching positions are not enough: the points found now must also be the ones in the
    // preview, in the same roles, and the shape must still be convex.
    if (!now || now->p1 != preview->p1 || now->p2 != preview->p2 || now->opp1 != preview->opp1 ||
        now->opp2 != preview->opp2 || !flip_is_convex(*now)) {
        c.shell().show_status(edge_gone_text(), kMessageMs);
        preview.reset();
        c.request_repaint();
        return;
    }
    const EdgePreview e = *preview;
    // The edge p1-p2 gives way to opp1-opp2. Both new triangles contain that new edge, and each
    // keeps one end of the old one: the first p1, the second p2.
    auto command = std::make_shared<EdgeFlipCommand>(
        doc, c, e.i1, e.i2, TinTriangle{e.opp1, e.p1, e.opp2}, TinTriangle{e.opp1, e.opp2, e.p2},
        EdgeFlipCommand::Edge{e.p1, e.p2}, EdgeFlipCommand::Edge{e.opp1, e.opp2});
    try {
        c._enter_fast_path(500);
    } catch (...) {
    }
    // Not wrapped like the steps around it: an exception leaves this method and is shown as a
    // status message by pick_finished or left_press.
    execute_command(doc, command);
    // From here on the flip is done, so each follow-up step is guarded on its own; one that fails
    // must not keep the mode from ending.
    try {
        c.record_last_command(QStringLiteral("Изменить ребро"),
                              QStringLiteral("menu_surface_edit_edge"));
    } catch (...) {
    }
    try {
        c.contour_rasters_after_flip();
    } catch (...) {
    }
    c.tools.edge_preview.reset();
    c.stop_edit_edge_mode();
    // The index still describes the edges from before the flip; the next pick builds a new one.
    c._edge_grid_index.reset();
}

void EdgeFlipTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const auto& preview = canvas().tools.edge_preview;
    if (step != OverlayStep::EdgeFlipPreview || !preview || !ctx.state.valid)
        return;
    const SceneState& st = ctx.state;
    painter.setBrush(Qt::NoBrush);
    // The solid orange line is the edge as it is now, the dashed magenta one the edge that would
    // replace it.
    if (preview->p1 && preview->p2) {
        painter.setPen(QPen(QColor(255, 140, 0), 3));
        painter.drawLine(st.to_screen_point(*preview->p1), st.to_screen_point(*preview->p2));
    }
    if (preview->opp1 && preview->opp2) {
        painter.setPen(QPen(QColor(255, 0, 255), 2, Qt::DashLine));
        painter.drawLine(st.to_screen_point(*preview->opp1), st.to_screen_point(*preview->opp2));
    }
}
