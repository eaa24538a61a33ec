#pragma once

#include "core/commands/command.h"
#include "core/commands/canvas_port.h"

// A finished middle-button pan: the canvas offsets before and after.
class PanCommand : public Command {
public:
    PanCommand(CanvasPort& canvas, double old_offset_x, double old_offset_y, double new_offset_x,
               double new_offset_y);

    void execute() override;
    void undo() override;

    double old_offset_x() const { return old_x_; }
    double old_offset_y() const { return old_y_; }
    double new_offset_x() const { return new_x_; }
    double new_offset_y() const { return new_y_; }

private:
    CanvasPort& canvas_;
    double old_x_, old_y_, new_x_, new_y_;
};

// A zoom step: the zoom factor and the offsets before and after.
class ZoomCommand : public Command {
public:
    ZoomCommand(CanvasPort& canvas, double old_zoom, double old_offset_x, double old_offset_y,
                double new_zoom, double new_offset_x, double new_offset_y);

    void execute() override;
    void undo() override;

    double old_zoom() const { return old_zoom_; }
    double new_zoom() const { return new_zoom_; }

private:
    CanvasPort& canvas_;
    double old_zoom_, old_x_, old_y_, new_zoom_, new_x_, new_y_;
};
