/*
 * Gives every canvas tool its common behaviour: event positions worked out on demand, presses
 * sorted by button, and calls back into the canvas. An event asks the canvas for its world
 * position or snapped point once, then answers from its own copy. A right press runs right_press,
 * which by default reaches the canvas's stop_tool through cancel.
 */
#include "canvas/tools/tool.h"

#include "canvas/drawing_widget.h"
#include "canvas/tools/tool_registry.h"

ToolEvent::ToolEvent(const DrawingWidget& canvas, const QPoint& pos, Qt::MouseButton button,
                     Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int key)
    : pos(pos), button(button), buttons(buttons), modifiers(modifiers), key(key), canvas_(canvas) {}

const std::optional<NorthEast>& ToolEvent::world() const {
    // The flag, not the optional, marks the work as done, so a position without world coordinates
    // is not computed again either.
    if (!world_done_) {
        world_ = canvas_.screen_to_world_coordinates(pos);
        world_done_ = true;
    }
    return world_;
}

const PointPtr& ToolEvent::snapped() const {
    if (!snap_done_) {
        if (const auto nearest = canvas_.find_nearest_point(QPointF(pos)))
            snapped_ = nearest->point;
        snap_done_ = true;
    }
    return snapped_;
}

bool ToolEvent::panning() const { return canvas_.dragging && (buttons & Qt::MiddleButton); }

Tool::Tool(DrawingWidget& canvas, ToolId id) : canvas_(canvas), id_(id) {}

Tool::~Tool() = default;

bool Tool::is_on() const { return canvas_.is_tool_on(id_); }

bool Tool::press(const ToolEvent& event) {
    if (event.button == Qt::RightButton) {
        right_press(event.pos);
        return true;
    }
    return event.button == Qt::LeftButton && left_press(event);
}

void Tool::cancel() { canvas_.stop_tool(id_); }

QString Tool::tr(const char* ru, const char* en, const char* zh) const {
    return canvas_.shell().tr(QString::fromUtf8(ru), QString::fromUtf8(en), QString::fromUtf8(zh));
}
