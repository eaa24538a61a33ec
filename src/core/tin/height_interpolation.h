#pragma once

#include "core/models/records.h"

#include <vector>

// The height at (north, east) on the TIN: the first triangle in list order that contains
// the position (edges and vertices included) by barycentric weights from absolute areas;
// the first vertex's height for a triangle of zero area; 0.0 outside every triangle.
double interpolate_height_from_surface(const std::vector<TinTriangle>& triangles, double north,
                                       double east);
