// Navigation of the canvas: pan, wheel zoom, zoom steps, fit, the zoom window, and the
// pointer handlers that are not tool clicks.
#include "canvas/drawing_widget.h"
#include "canvas/tools/tool.h"
#include "canvas/tools/tool_registry.h"
#include "actions/stack_actions.h"
#include "core/commands/view_commands.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

namespace {
// Pixels between the left and bottom edges of the widget and the minimum corner of the world at
// zero offset. The zoom formulas below hold a point in place only while SceneState::to_world uses
// the same margin.
constexpr double kMargin = 50.0;
constexpr double kWheelIn = 1.5;
constexpr double kWheelOut = 0.67;
// These limits bind the wheel only; zoom steps and the zoom window can go past them, and the next
// wheel step brings the zoom back into range.
constexpr double kWheelMin = 0.0001;
constexpr double kWheelMax = 10000.0;
constexpr double kStepIn = 1.2;
// This is 1 / 1.2, so a step out takes back a step in up to rounding.
constexpr double kStepOut = 0.8333333333333334;

bool finite(double a, double b, double c) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// Rethrows the exception being handled to read its text, so it may be called only from inside a
// catch block; elsewhere the bare throw would end the program.
void print_error(const char* where) {
    std::string what = "unknown error";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::cout << "Error in " << where << ": " << what << std::endl;
}
}  // namespace

// ---- pan --------------------------------------------------------------------------

void DrawingWidget::_pan_by(double dx, double dy) {
    // A move of zero does not start an interaction.
    if (dx == 0.0 && dy == 0.0)
        return;
    offset_x_ += dx;
    offset_y_ -= dy;  // screen y grows downwards, offset_y upwards
    _begin_interaction();
}

// Each call pans by the move since the last one and then advances last_mouse_pos, so the steps add
// up to the whole drag. From (100, 100) to (110, 95) offset_x gains 10 and offset_y gains 5.
void DrawingWidget::pan_step_to(const QPoint& pos) {
    _pan_by(pos.x() - last_mouse_pos.x(), pos.y() - last_mouse_pos.y());
    last_mouse_pos = pos;
}

// The first tool that is on and takes the move decides; the delete-rectangle and
// zoom-window tools end the handler, the manual boundary tool leaves the pointer
// tracking to it.
void DrawingWidget::mouseMoveEvent(QMouseEvent* event) {
    // A failure here must not keep the move from the tools and the cursor.
    try {
        _enter_fast_path(120);
    } catch (...) {
    }
    const QPoint pos = event->pos();
    pointer_moved_ = true;
    const ToolEvent e(*this, pos, Qt::NoButton, event->buttons(), event->modifiers());
    MoveResult result = MoveResult::NotHandled;
    for (const ToolDescriptor& d : tool_registry()) {
        if (!is_tool_on(d.id))
            continue;
        result = tool(d.id).move(e);
        if (result != MoveResult::NotHandled)
            break;
    }
    if (result == MoveResult::Finished)
        return;
    // The canvas pans only when no tool took the move.
    if (result == MoveResult::NotHandled && e.panning()) {
        pan_step_to(pos);
        update();
    }

    // The old position is kept because the cursor's repaint needs both the place it left and the
    // place it reached.
    const QPointF old_position = mouse_position;
    mouse_position = pos;
    update_cursor_coordinates(pos);
    if (!dragging)
        _update_cursor_area(old_position, mouse_position);
}

void DrawingWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Buttons other than the middle one belong to the active tool; the pan below is left alone.
    if (event->button() != Qt::MiddleButton) {
        if (const auto id = active_tool())
            tool(*id).release(ToolEvent(*this, event->pos(), event->button(), event->buttons(),
                                        event->modifiers()));
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A whole drag becomes one command, from the offsets at its start to the present ones; a
    // middle click that moved nothing adds none.
    if (dragging && (offset_x_ != pan_start_offset_x || offset_y_ != pan_start_offset_y)) {
        execute_command(doc_, std::make_shared<PanCommand>(*this, pan_start_offset_x,
                                                           pan_start_offset_y, offset_x_,
                                                           offset_y_));
    }
    dragging = false;
}

void DrawingWidget::enterEvent(QEvent* event) {
    setCursor(Qt::BlankCursor);
    QWidget::enterEvent(event);
}

void DrawingWidget::leaveEvent(QEvent* event) {
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

// The fit comes before the base handler, so the press handler that it calls already sees the
// fitted view.
void DrawingWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton)
        fit_to_content();
    // The base widget hands the second click to the press handler.
    QWidget::mouseDoubleClickEvent(event);
}

// The first tool that is on and uses the key takes it (Escape ends the manual boundary,
// the zoom window and the forest area); the key then goes to the base widget.
void DrawingWidget::keyPressEvent(QKeyEvent* event) {
    // A key event carries no position, so the tools get the last known pointer position.
    const ToolEvent e(*this, mouse_position.toPoint(), Qt::NoButton, Qt::NoButton,
                      event->modifiers(), event->key());
    for (const ToolDescriptor& d : tool_registry())
        if (is_tool_on(d.id) && tool(d.id).key(e))
            break;
    QWidget::keyPressEvent(event);
}

// ---- wheel zoom ---------------------------------------------------------------------

void DrawingWidget::wheelEvent(QWheelEvent* event) {
    // Only the sign counts: a delta of 120 and one of 240 both zoom by one step.
    const int direction = event->angleDelta().y() > 0 ? 1 : -1;
    zoom_at_point(direction, event->position().toPoint());
    _begin_interaction();
    update();
    // The tools are told after the zoom, so they see the new view; an exception from one ends the
    // loop but the event is still accepted.
    try {
        for (const ToolDescriptor& d : tool_registry())
            if (is_tool_on(d.id))
                tool(d.id).view_zoomed();
    } catch (...) {
    }
    event->accept();
}

void DrawingWidget::zoom_at_point(int direction, const QPoint& pos) {
    const SceneState s = _build_scene_state();
    const auto world = s.to_world(pos.x(), pos.y());
    // Without a world position under the pointer there is nothing to hold in place, so the view
    // stays as it is.
    if (!world)
        return;
    // to_world gives north first, then east.
    const double north = world->first, east = world->second;
    // Read before set_view, so that the command carries the view to go back to.
    const double old_zoom = zoom_factor_, old_x = offset_x_, old_y = offset_y_;
    const double zoom =
        std::clamp(zoom_factor_ * (direction > 0 ? kWheelIn : kWheelOut), kWheelMin, kWheelMax);
    const double s_new = s.base_scale * zoom;
    // Solves for the offsets that put the same world point back under the pointer. With base_scale
    // 1, a pointer at x 250 and a point 200 m east of min_east, zoom 1.5 gives 250 - (50 + 300) =
    // -100. The clamped zoom is used, so this holds at the limits too.
    const double new_x = pos.x() - (kMargin + (east - s.min_east) * s_new);
    const double new_y = s.height - pos.y() - (kMargin + (north - s.min_north) * s_new);
    set_view(zoom, new_x, new_y);
    _begin_interaction();
    execute_command(doc_, std::make_shared<ZoomCommand>(*this, old_zoom, old_x, old_y, zoom,
                                                        new_x, new_y));
    update();
}

// ---- zoom steps and fit ------------------------------------------------------------

void DrawingWidget::zoom_step(double f) {
    const double old_zoom = zoom_factor_, old_x = offset_x_, old_y = offset_y_;
    const double zoom = old_zoom * f;
    // A step that would reach a zoom of 0 or leave the finite range is skipped, so
    // that any run of steps can be undone by the opposite steps.
    if (zoom != 0.0 && zoom != old_zoom) {
        // Keeps the widget's centre in place without needing the scene: the distance from the
        // world's corner to the centre grows by f. For a width of 800, offset 0 and f = 1.2, new_x
        // is 350 - 350 x 1.2 = -70.
        const double cx = width() / 2.0, cy = height() / 2.0;
        const double new_x = cx - kMargin - (cx - kMargin - old_x) * f;
        const double new_y = cy - kMargin - (cy - kMargin - old_y) * f;
        if (finite(zoom, new_x, new_y)) {
            set_view(zoom, new_x, new_y);
            add_command(ctx_, std::make_shared<ZoomCommand>(*this, old_zoom, old_x, old_y, zoom,
                                                            new_x, new_y));
        }
    }
    update();
}

void DrawingWidget::zoom_in_view() { zoom_step(kStepIn); }
void DrawingWidget::zoom_out_view() { zoom_step(kStepOut); }

void DrawingWidget::fit_to_content() {
    // Built at zoom 1 with zero offsets, the view being set below, so the current pan and zoom
    // have no effect on the fit.
    const SceneState s = build_scene_state(&doc_.points, _point_extent(), width(), height(), 1.0, 0.0, 0.0);
    double new_x = 0.0, new_y = 0.0;
    if (s.valid) {
        const double ce = (s.min_east + s.max_east) / 2.0;
        const double cn = (s.min_north + s.max_north) / 2.0;
        // Puts the middle of the extent at the middle of the widget; without a valid scene both
        // offsets stay 0.
        new_x = s.width / 2.0 - (kMargin + (ce - s.min_east) * s.base_scale);
        new_y = s.height - s.height / 2.0 - (kMargin + (cn - s.min_north) * s.base_scale);
    }
    set_view(1.0, new_x, new_y);
    update();
}

// ---- zoom window ---------------------------------------------------------------------

void DrawingWidget::record_zoom_window_last_command() {
    // A handler registered for the menu entry comes first. The fallback captures this, so it may
    // run only while the widget exists.
    std::function<void()> handler = repeat_handlers.get(QStringLiteral("menu_map_zoom_window"));
    if (!handler)
        handler = [this] { start_zoom_window(); };
    set_last_command(doc_, QStringLiteral("Показать в рамке"), std::move(handler), true);
}

void DrawingWidget::complete_zoom_window() {
    if (!tools.zoom_window_first_click)
        return;
    try {
        // The corners may be clicked in any order, so the rectangle is normalized before it is
        // measured.
        const QRect rect = QRect(tools.zoom_window_start, tools.zoom_window_end).normalized();
        // Both corner pixels count: corners 9 px apart make a 10 px side.
        if (rect.width() >= 10 && rect.height() >= 10) {
            zoom_to_screen_rect(rect);
            record_zoom_window_last_command();
        }
    } catch (...) {
        print_error("complete_zoom_window");
    }
    // Reached after a zoom, a rectangle that is too small and a failure alike, so the tool does
    // not stay waiting for a second corner.
    cancel_zoom_window();
}

void DrawingWidget::zoom_to_screen_rect(const QRect& rect) {
    try {
        const SceneState s = _build_scene_state();
        const double W = s.width, H = s.height;
        const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
        const double old_zoom = zoom_factor_, old_x = offset_x_, old_y = offset_y_;
        double zoom = old_zoom, new_x = old_x, new_y = old_y;
        if (s.valid) {
            const double b = s.base_scale;
            const double sc = b * zoom_factor_;
            // The rectangle is turned into world coordinates with the view still in force; screen
            // y grows downwards, so `top` is the larger north.
            const double west = (x - offset_x_ - kMargin) / sc + s.min_east;
            const double east = (x + w - offset_x_ - kMargin) / sc + s.min_east;
            const double top = (H - y - offset_y_ - kMargin) / sc + s.min_north;
            const double bottom = (H - (y + h) - offset_y_ - kMargin) / sc + s.min_north;
            // At least 1 m per side, which keeps the divisions below away from zero and bounds the
            // zoom for a tiny rectangle.
            const double world_w = std::max(1.0, std::abs(east - west));
            const double world_h = std::max(1.0, std::abs(top - bottom));
            // The smaller ratio lets both sides fit inside the margins. A 900 x 700 widget and a
            // 200 x 100 m area give min(800 / 200, 600 / 100) = 4 pixels per metre; with b = 0.5
            // the zoom is 8.
            const double fit = std::min(std::max(1.0, W - 2 * kMargin) / world_w,
                                        std::max(1.0, H - 2 * kMargin) / world_h);
            zoom = fit / b;
            const double ce = (west + east) / 2.0, cn = (top + bottom) / 2.0;
            // Places the centre of the area at the centre of the widget, using the new zoom.
            new_x = W / 2.0 - kMargin - (ce - s.min_east) * b * zoom;
            new_y = H - H / 2.0 - kMargin - (cn - s.min_north) * b * zoom;
        } else if (w > 0 && h > 0) {
            const double f = std::min(W / (1.1 * w), H / (1.1 * h));
            zoom = old_zoom * f;
            new_x = old_x - (x + w / 2.0 - W / 2.0) * f;
            new_y = old_y - (y + h / 2.0 - H / 2.0) * f;
        }
        set_view(zoom, new_x, new_y);
        add_command(ctx_, std::make_shared<ZoomCommand>(*this, old_zoom, old_x, old_y, zoom,
                                                        new_x, new_y));
        record_zoom_window_last_command();
        update();
    } catch (...) {
        print_error("zoom_to_screen_rect");
    }
}
