/*
 * Maps picks to widget positions through the frame's SceneState and draws them as circles or an
 * open line, setting the painter's pen and brush and leaving them changed for the caller.
 */
#include "canvas/tools/overlay_paint.h"

#include <QPainter>

namespace overlay {

QPen dashed_6_4(const QColor& color, double width) {
    QPen pen(color, width);
    // Qt measures dashes in pen widths, so a pen 2 wide draws 12 and skips 8.
    pen.setDashPattern({6.0, 4.0});
    return pen;
}

QPolygonF screen_chain(const SceneState& state, const std::vector<PointPtr>& picks) {
    QPolygonF poly;
    // A null pick is left out, and its neighbours are joined directly.
    for (const PointPtr& p : picks)
        if (p)
            poly << state.to_screen_point(*p);
    return poly;
}

void draw_pick_circles(QPainter& painter, const SceneState& state,
                       const std::vector<PointPtr>& picks, double radius, const QPen& pen,
                       const QBrush& brush) {
    painter.setPen(pen);
    painter.setBrush(brush);
    for (const PointPtr& p : picks)
        if (p)
            painter.drawEllipse(state.to_screen_point(*p), radius, radius);
}

void draw_chain(QPainter& painter, const SceneState& state, const std::vector<PointPtr>& picks,
                const QPen& pen) {
    if (picks.size() < 2)
        return;
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(screen_chain(state, picks));
}

}  // namespace overlay
