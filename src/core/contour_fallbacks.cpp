#include "core/contour_fallbacks.h"

#include <stdexcept>

// Placeholders until the tracers land: a failure leaves the caller's contours as they were.
std::vector<ElevationContour> trace_triangulation_contours(const std::vector<ContourSurfaceVertex>&,
                                                           const std::vector<std::array<int, 3>>&,
                                                           double) {
    throw std::logic_error("triangulation contour tracer not available");
}

std::vector<ElevationContour> trace_grid_contours(const std::vector<ContourSurfaceVertex>&, double) {
    throw std::logic_error("grid contour tracer not available");
}
