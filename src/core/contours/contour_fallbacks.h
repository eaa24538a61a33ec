#pragma once

#include "core/models/records.h"

#include <array>
#include <vector>

// The two contour tracers that BuildTINCommand falls back on when the generator gives
// no line at all. Plain data in, records out (thick left false); both throw on failure.

// A vertex handed to the tracers: position and height.
struct ContourSurfaceVertex {
    double east = 0.0;
    double north = 0.0;
    double height = 0.0;
};

// Tracer over a triangulation. vertices: the distinct vertex objects of the TIN in order
// of first use; triangles: triples of indices into vertices. The levels come from the
// vertices' lowest and highest height by the generator's level rule at the interval.
// One record per level (a level without lines still gives a record); its polylines are
// the traced lines of that level with at least 2 vertices, as (east, north) pairs.
std::vector<ElevationContour> trace_triangulation_contours(
    const std::vector<ContourSurfaceVertex>& vertices,
    const std::vector<std::array<int, 3>>& triangles, double interval);

// Tracer over a regular grid. positions: the distinct (east, north) positions of the TIN's
// vertices (the height of the first vertex at a position counts), interpolated linearly
// as scattered data onto a 200 by 200 grid spanning their east and north range, ends
// included, with no value outside their convex hull. Levels from the positions' heights
// by the generator's level rule; records as above.
std::vector<ElevationContour> trace_grid_contours(const std::vector<ContourSurfaceVertex>& positions,
                                                  double interval);

// The contours a TIN build stores (before the index rule): the generator's records at the
// interval; when none of them has a line, the triangulation tracer's over the distinct
// vertex objects in order of first use; when still none has a line, the grid tracer's over
// their distinct positions. A tracer that fails leaves the records as they were. Empty for
// no triangles.
std::vector<ElevationContour> generate_contours_with_fallbacks(const std::vector<TinTriangle>& triangles,
                                                               double interval);
