#pragma once

#include "core/models/records.h"

#include <QPainterPath>
#include <QRectF>
#include <vector>

// Corner cutting (Chaikin) of a contour polyline. A polyline whose ends lie closer
// than 1e-07 is a ring: it is smoothed round its closing segment and the result ends
// on its first point again. Non-finite vertices are dropped; fewer than three
// vertices come back unchanged.
Polyline _smooth_contour_polyline(const Polyline& polyline, int iterations = 2);

// A path through every vertex: cubic Bezier segments with Catmull-Rom style control
// points (tension 0.5). One vertex gives a bare move, two a straight segment.
QPainterPath _build_polyline_path(const Polyline& polyline);

// One displayed contour line: its index flag, its smoothed path in world coordinates
// (east, north) and the path's bounds.
struct ContourPath {
    bool thick = false;
    QPainterPath path;
    QRectF bounds;
};

// Smooths (two passes) and builds the path of every polyline of at least two
// vertices, contour by contour in order.
std::vector<ContourPath> build_contour_paths(const std::vector<ElevationContour>& contours);
