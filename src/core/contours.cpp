/*
 * Decides which contours count as index contours and reads the interval and index step from the
 * project's text properties, falling back when they do not parse.
 */
#include "core/contours.h"

#include "core/numbers.h"

#include <algorithm>
#include <cmath>

std::vector<ElevationContour> generate_elevation_contours(const std::vector<TinTriangle>&, double) {
    return {};
}

bool is_index_contour(double elevation, double index_step) {
    if (!(index_step > 0))
        return false;
    // Rounding can put a remainder just below the step: 9.9999999 with step 5 leaves 4.9999999, so
    // both ends are tested.
    const double r = std::fabs(py_mod(elevation, index_step));
    return r < 1e-06 || std::fabs(r - index_step) < 1e-06;
}

void apply_index_rule(std::vector<ElevationContour>& contours, double index_step) {
    for (ElevationContour& c : contours)
        c.thick = is_index_contour(c.elevation, index_step);
}

ContourSettings contour_settings_with_fallbacks(const ProjectProperties& properties) {
    ContourSettings s;
    s.interval = parse_number_or(properties.contour_height, 0.5);
    const auto step = parse_number(properties.thick_contour_step);
    // Without a usable step, an interval of 2 gives 10, while 0.5 gives 2.5 and is raised to 5.
    s.index_step = step ? *step : std::max(5.0, 5.0 * s.interval);
    return s;
}
