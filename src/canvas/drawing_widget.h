#pragma once

#include "canvas/scene_state.h"
#include "core/app_context.h"
#include "core/ports.h"

#include <QPoint>
#include <QWidget>
#include <optional>
#include <utility>

// The drawing canvas: shows the plan and hosts the editing tools.
class DrawingWidget : public QWidget, public CanvasPort {
    Q_OBJECT
public:
    DrawingWidget(ProjectDocument& doc, ShellPort& shell, QWidget* parent = nullptr);
    ~DrawingWidget() override;

    // CanvasPort
    void refresh_view() override;
    void invalidate_layer_caches() override;
    void request_repaint() override;
    void fit_to_content() override;
    double zoom_factor() const override { return zoom_factor_; }
    double offset_x() const override { return offset_x_; }
    double offset_y() const override { return offset_y_; }
    void set_view(double zoom_factor, double offset_x, double offset_y) override;
    void deactivate_all_modes() override;

    AppContext& context() { return ctx_; }
    ProjectDocument& document() { return doc_; }
    ShellPort& shell() { return shell_; }

    // ---- view mapping -------------------------------------------------------
    SceneState _build_scene_state() const;
    // (north, east) under a widget position; no value without points.
    std::optional<std::pair<double, double>> screen_to_world_coordinates(const QPoint& pos) const;
    // Widget position of (north, east), truncated toward zero; no value without points.
    std::optional<QPoint> world_to_screen_coordinates(
        const std::optional<std::pair<double, double>>& north_east) const;
    void update_cursor_coordinates(const QPoint& pos);

    // ---- painting -------------------------------------------------------------
    // Paints one frame; paintEvent calls it, tests render into a QImage with it.
    void paintFrame(QPainter& painter, const QRect& rect);

    void update_cursor_size(int size) { cross_cursor_size = size; }

    // ---- navigation (Map menu) -------------------------------------------------
    void zoom_in_view();
    void zoom_out_view();
    void start_zoom_window_mode();

    int cross_cursor_size = 15;
    QPointF mouse_position;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ProjectDocument& doc_;
    ShellPort& shell_;
    AppContext ctx_;

    // ==== painting (drawing_widget_paint.cpp) ==================================
    // Fields and helpers of the paint pipeline, the layer caches and the repaint
    // states live between these markers.
    // ==== end of painting =======================================================

    double zoom_factor_ = 1.0;
    double offset_x_ = 0.0;
    double offset_y_ = 0.0;
};
