#pragma once

// What the commands and the menu flows need of the canvas. DrawingWidget implements it;
// tests use FakeCanvas.
class CanvasPort {
public:
    virtual ~CanvasPort() = default;

    // Drops every cached layer, raster and the edge index, ends the interaction phase
    // and repaints the whole canvas.
    virtual void refresh_view() = 0;
    // Drops the cached layers only.
    virtual void invalidate_layer_caches() = 0;
    // A plain repaint.
    virtual void request_repaint() = 0;
    // Fits the view to the points.
    virtual void fit_to_content() {}

    // The view state (zoom factor and offsets in pixels).
    virtual double zoom_factor() const { return 1.0; }
    virtual double offset_x() const { return 0.0; }
    virtual double offset_y() const { return 0.0; }
    virtual void set_view(double zoom_factor, double offset_x, double offset_y) {}

    // Every tool is stopped and every pick list emptied (New, Open, Close), so that no
    // tool acts on what it picked in the previous document.
    virtual void reset_tools() {}
};
