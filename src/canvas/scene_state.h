#pragma once

#include "core/models/collection.h"
#include "core/models/point.h"

#include <QPointF>
#include <QTransform>
#include <vector>

// A snapshot of the canvas's world-to-widget mapping for one repaint.
struct SceneState {
    bool valid = false;
    const Collection<PointPtr>* points = nullptr;  // the sequence the snapshot was built from
    double min_east = 0.0, max_east = 0.0;
    double min_north = 0.0, max_north = 0.0;
    double east_range = 1.0, north_range = 1.0;
    double scale = 1.0;
    double base_scale = 1.0;
    double padding = 50.0;
    int width = 0, height = 0;
    double offset_x = 0.0, offset_y = 0.0;

    QPointF to_screen_coords(double east, double north) const {
        return QPointF(padding + (east - min_east) * scale + offset_x,
                       height - (padding + (north - min_north) * scale + offset_y));
    }
    QPointF to_screen_point(const Point& p) const { return to_screen_coords(p.east, p.north); }
    // World (east, north) to widget pixels.
    QTransform transform() const {
        QTransform t;
        t.translate(padding + offset_x, height - padding - offset_y);
        t.scale(scale, -scale);
        t.translate(-min_east, -min_north);
        return t;
    }
};
