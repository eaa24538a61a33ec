// Painting of the canvas: the paint pipeline, the layer caches and the repaint states.
#include "canvas/drawing_widget.h"

#include <QPainter>
#include <QPaintEvent>

void DrawingWidget::refresh_view() { update(); }
void DrawingWidget::invalidate_layer_caches() {}
void DrawingWidget::request_repaint() { update(); }

void DrawingWidget::paintFrame(QPainter& painter, const QRect& rect) {
    painter.fillRect(rect, shell_.settings().is_dark_theme ? QColor(30, 30, 30) : Qt::white);
}

void DrawingWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter, rect());
}
