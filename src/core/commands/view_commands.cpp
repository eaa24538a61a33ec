/*
 * Moves the canvas view between two stored states, before and after a pan or a zoom, and repaints
 * after each move. The stored values are absolute, not differences, so running execute again lands
 * on the same offsets.
 */
#include "core/commands/view_commands.h"

#include "core/commands/commands_util.h"

PanCommand::PanCommand(CanvasPort& canvas, double old_offset_x, double old_offset_y,
                       double new_offset_x, double new_offset_y)
    : Command(QStringLiteral("Панорамирование")),
      canvas_(canvas),
      old_x_(old_offset_x),
      old_y_(old_offset_y),
      new_x_(new_offset_x),
      new_y_(new_offset_y) {}

// A pan moves the offsets only; the zoom factor stays as the canvas has it.
void PanCommand::execute() {
    canvas_.set_view(canvas_.zoom_factor(), new_x_, new_y_);
    command_util::repaint(canvas_);
}

void PanCommand::undo() {
    // The zoom is read at the time of the undo, so a factor changed since the pan is kept.
    canvas_.set_view(canvas_.zoom_factor(), old_x_, old_y_);
    command_util::repaint(canvas_);
}

ZoomCommand::ZoomCommand(CanvasPort& canvas, double old_zoom, double old_offset_x,
                         double old_offset_y, double new_zoom, double new_offset_x,
                         double new_offset_y)
    : Command(QStringLiteral("Масштабирование")),
      canvas_(canvas),
      old_zoom_(old_zoom),
      old_x_(old_offset_x),
      old_y_(old_offset_y),
      new_zoom_(new_zoom),
      new_x_(new_offset_x),
      new_y_(new_offset_y) {}

void ZoomCommand::execute() {
    // Factor and offsets go to the canvas in one call, so it is never handed a new zoom with old
    // offsets.
    canvas_.set_view(new_zoom_, new_x_, new_y_);
    command_util::repaint(canvas_);
}

void ZoomCommand::undo() {
    canvas_.set_view(old_zoom_, old_x_, old_y_);
    command_util::repaint(canvas_);
}
