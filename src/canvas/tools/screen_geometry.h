#pragma once

#include <QPointF>
#include <algorithm>
#include <cmath>

// Widget-pixel measures of the tools' pickers.
namespace screen_geometry {

// The distance from p to the nearest point of the segment a-b, the projection clamped at
// both ends; a segment of zero length measures to its point.
inline double distance_to_segment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    double t = 0.0;
    if (len2 > 0.0)
        t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

}  // namespace screen_geometry
