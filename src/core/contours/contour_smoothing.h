#pragma once

#include "core/models/records.h"

#include <QPainterPath>
#include <QRectF>
#include <utility>
#include <vector>

namespace contour_smoothing {

// Corner cutting (Chaikin) of a contour polyline. A polyline whose ends lie closer
// than 1e-07 is a ring: it is smoothed round its closing segment and the result ends
// on its first point again. Non-finite vertices are dropped; fewer than three
// vertices come back unchanged.
Polyline _smooth_contour_polyline(const Polyline& polyline, int iterations = 2);

// A path through every vertex: cubic Bezier segments with Catmull-Rom style control
// points (tension 0.5). One vertex gives a bare move, two a straight segment.
QPainterPath _build_polyline_path(const Polyline& polyline);

}  // namespace contour_smoothing

// The two control points of the cubic segment from p[i] to p[i + 1] of the path built by
// _build_polyline_path (p of at least three vertices, i below p.size() - 1).
std::pair<QPointF, QPointF> polyline_path_controls(const Polyline& p, std::size_t i);

// One displayed contour line: its index flag, its smoothed polyline in world coordinates
// (east, north) and the polyline's bounds. The displayed curve is the path that
// _build_polyline_path makes of `vertices`; painters evaluate its segments themselves,
// flattened to the pixel size of the frame.
struct ContourPath {
    bool thick = false;
    Polyline vertices;
    QRectF bounds;  // bounds of the vertices and control points, so of the whole curve
};

// Smooths (two passes) every polyline of at least two vertices, contour by contour in
// order.
std::vector<ContourPath> build_contour_paths(const std::vector<ElevationContour>& contours);
