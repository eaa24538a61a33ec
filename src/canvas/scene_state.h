#pragma once

#include "core/models/collection.h"
#include "core/geometry/plan_geometry.h"
#include "core/models/point.h"

#include <QPoint>
#include <QPointF>
#include <QTransform>
#include <optional>
#include <utility>
#include <vector>

// A snapshot of the canvas's world-to-widget mapping for one repaint. Later changes of
// the view, the widget size or the points do not affect a snapshot already taken.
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

    // A world position to fractional widget pixels.
    QPointF to_screen_coords(const PlanPosition& at) const {
        return QPointF(padding + (at.east - min_east) * scale + offset_x,
                       height - (padding + (at.north - min_north) * scale + offset_y));
    }
    QPointF to_screen_point(const Point& p) const { return to_screen_coords(plan_position(p)); }

    // A world position to whole widget pixels, each coordinate truncated toward zero; no
    // value when the snapshot is invalid or a coordinate is not finite or does not fit a
    // pixel coordinate (extreme zoom).
    std::optional<QPoint> to_screen_pixel(const PlanPosition& at) const;

    // Widget position to (north, east) in metres; no value for an invalid snapshot.
    std::optional<std::pair<double, double>> to_world(double x, double y) const;

    // World (east, north) to widget pixels.
    QTransform transform() const {
        QTransform t;
        t.translate(padding + offset_x, height - padding - offset_y);
        t.scale(scale, -scale);
        t.translate(-min_east, -min_north);
        return t;
    }
};

// The bounding box (east, north) of the survey points; `any` is false without points.
struct PointExtent {
    bool any = false;
    double min_east = 0.0, max_east = 0.0;
    double min_north = 0.0, max_north = 0.0;
};
PointExtent point_extent(const Collection<PointPtr>* points);

// The mapping for a widget of width x height pixels showing `points` (null or empty:
// the invalid snapshot, as are points whose extent is not finite) at the given zoom
// factor and offsets.
SceneState build_scene_state(const Collection<PointPtr>* points, int width, int height,
                             double zoom_factor, double offset_x, double offset_y);
// The same with the points' extent computed beforehand (once per change of the points).
SceneState build_scene_state(const Collection<PointPtr>* points, const PointExtent& extent,
                             int width, int height, double zoom_factor, double offset_x,
                             double offset_y);
