/*
 * Fits survey points into a widget and converts positions between the two. The points are reduced
 * to a bounding box, the box is fitted inside the padded widget area, and the zoom factor
 * multiplies that fit into the final scale. The conversions return no value for an invalid
 * snapshot, so callers have to test the result.
 */
#include "canvas/scene_state.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr double kPadding = 50.0;

std::optional<int> truncate_to_pixel(double v) {
    // The range is tested before the cast below, because converting a double that does not fit an
    // int is undefined behaviour.
    if (!std::isfinite(v))
        return std::nullopt;
    const double t = std::trunc(v);
    if (t < double(INT_MIN) || t > double(INT_MAX))
        return std::nullopt;
    return int(t);
}
}  // namespace

std::optional<QPoint> SceneState::to_screen_pixel(const PlanPosition& at) const {
    if (!valid)
        return std::nullopt;
    const QPointF p = to_screen_coords(at);
    const auto x = truncate_to_pixel(p.x());
    const auto y = truncate_to_pixel(p.y());
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

std::optional<std::pair<double, double>> SceneState::to_world(double x, double y) const {
    if (!valid)
        return std::nullopt;
    const double east = min_east + (x - offset_x - padding) / scale;
    // Screen y grows downward and north upward, so y is taken from the height: with height 600,
    // padding 50 and no offset, y = 550 gives min_north.
    const double north = min_north + (height - y - offset_y - padding) / scale;
    return std::make_pair(north, east);
}

PointExtent point_extent(const Collection<PointPtr>* points) {
    PointExtent e;
    if (!points)
        return e;
    for (const PointPtr& p : *points) {
        if (!p)
            continue;
        // The first non-null point seeds all four limits; starting from the zero defaults would
        // stretch the box to the origin.
        if (!e.any) {
            e.min_east = e.max_east = p->east;
            e.min_north = e.max_north = p->north;
            e.any = true;
            continue;
        }
        e.min_east = std::min(e.min_east, p->east);
        e.max_east = std::max(e.max_east, p->east);
        e.min_north = std::min(e.min_north, p->north);
        e.max_north = std::max(e.max_north, p->north);
    }
    return e;
}

SceneState build_scene_state(const Collection<PointPtr>* points, int width, int height,
                             double zoom_factor, double offset_x, double offset_y) {
    return build_scene_state(points, point_extent(points), width, height, zoom_factor, offset_x,
                             offset_y);
}

SceneState build_scene_state(const Collection<PointPtr>* points, const PointExtent& extent,
                             int width, int height, double zoom_factor, double offset_x,
                             double offset_y) {
    SceneState s;
    s.padding = kPadding;
    s.width = std::max(1, width);
    s.height = std::max(1, height);
    s.offset_x = offset_x;
    s.offset_y = offset_y;

    bool any = extent.any;
    s.min_east = extent.min_east;
    s.max_east = extent.max_east;
    s.min_north = extent.min_north;
    s.max_north = extent.max_north;
    // An extent that is not finite has no mapping either: nothing can be drawn or picked.
    if (any && (!finite_extent(s.min_east, s.max_east) || !finite_extent(s.min_north, s.max_north)))
        any = false;
    if (!any) {
        s.min_east = s.max_east = s.min_north = s.max_north = 0.0;
        s.scale = s.base_scale = zoom_factor == 0.0 ? 1.0 : zoom_factor;
        return s;
    }

    s.valid = true;
    s.points = points;
    s.east_range = s.max_east - s.min_east;
    s.north_range = s.max_north - s.min_north;
    // A single point, or points in a row along one axis, have no extent here, and the divisions
    // below need a non-zero range.
    if (s.east_range == 0.0)
        s.east_range = 100.0;
    if (s.north_range == 0.0)
        s.north_range = 100.0;
    const double usable_w = std::max(1.0, s.width - 2 * kPadding);
    const double usable_h = std::max(1.0, s.height - 2 * kPadding);
    // The tighter direction wins so that both fit: 800 x 500 usable pixels over ranges of 400 x
    // 100 give min(2, 5) = 2.
    s.base_scale = std::min(usable_w / s.east_range, usable_h / s.north_range);
    // The floor keeps the scale positive even for a zero zoom factor, since to_world divides by
    // it.
    s.scale = std::max(1e-9, s.base_scale * zoom_factor);
    return s;
}
