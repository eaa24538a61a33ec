#pragma once

#include "core/commands/canvas_port.h"

// A canvas that counts what it was asked to do and keeps a view state.
class FakeCanvas : public CanvasPort {
public:
    int refreshes = 0;
    int invalidations = 0;
    int repaints = 0;
    int fits = 0;
    int tool_resets = 0;
    double zoom = 1.0, ox = 0.0, oy = 0.0;

    void refresh_view() override { ++refreshes; }
    void invalidate_layer_caches() override { ++invalidations; }
    void request_repaint() override { ++repaints; }
    void fit_to_content() override { ++fits; }
    double zoom_factor() const override { return zoom; }
    double offset_x() const override { return ox; }
    double offset_y() const override { return oy; }
    void set_view(double z, double x, double y) override { zoom = z; ox = x; oy = y; }
    void reset_tools() override { ++tool_resets; }
};
