#pragma once

#include "core/models/records.h"
#include "core/models/project_document.h"

#include <cmath>
#include <vector>

// Cuts the triangles at every contour level and chains the cuts into polylines.
// Returns records with elevation and polylines (thick left false); empty for no
// triangles, an interval of zero or less, or vertices whose extent is not finite. A chain of four or more points that comes
// back within 0.001 m (in east and in north) of its start ends exactly on its first point.
std::vector<ElevationContour> generate_elevation_contours(const std::vector<TinTriangle>& triangles,
                                                          double step);

// The index rule: true when T > 0 and the elevation is a multiple of T within 1e-06.
bool is_index_contour(double elevation, double index_step);
void apply_index_rule(std::vector<ElevationContour>& contours, double index_step);

// Interval and index step read from the properties with the regeneration fallbacks
// (interval 0.5; index step max(5, 5 x interval)).
struct ContourSettings {
    double interval = 0.5;
    double index_step = 5.0;
};
ContourSettings contour_settings_with_fallbacks(const ProjectProperties& properties);

// The floating-point rules the generator's output depends on, exposed for the tracers
// and for tests.
namespace contour_detail {

// At most this many levels are cut.
constexpr int kMaxLevels = 10000;

// The levels from the lowest to the highest height: the first level by floor division
// (lowered by one interval when above zmin), then repeated addition while the running
// value is at most zmax + 1e-09; each level is the running value rounded to 6 places.
// Empty for an interval that is not a positive finite number and for heights whose
// extent is not finite.
std::vector<double> contour_levels(double zmin, double zmax, double interval);

// The dead band around a level: max(1e-06, |interval| x 1e-06).
double dead_band(double interval);

// Projection of v onto the segment a-b: the parameter t and the distance from v to
// a + t (b - a). A segment of squared length at most 1e-18 counts as its first end, t = 0.
struct SegmentProjection {
    double t = 0.0;
    double distance = 0.0;
};
SegmentProjection project_on_segment(double vx, double vy, double ax, double ay, double bx,
                                     double by);

// The projection lies strictly inside the segment (1e-06 < t < 0.999999).
inline bool strictly_inside(double t) { return t > 1e-06 && t < 0.999999; }

// Both coordinate differences are at most tol.
inline bool within(double ax, double ay, double bx, double by, double tol) {
    const double dx = ax - bx, dy = ay - by;
    return (dx <= tol && dx >= -tol) && (dy <= tol && dy >= -tol);
}

// One coordinate of a chaining key: v / 0.001 rounded half to even (the key itself is
// that whole number times 0.001; equal whole numbers make equal keys).
double chain_key_units(double v);

// Length of a vector, as every pass of the generator measures it.
inline double vector_length(double x, double y) { return std::sqrt(x * x + y * y); }

}  // namespace contour_detail
