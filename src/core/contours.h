#pragma once

#include "core/models/records.h"
#include "core/project_document.h"

#include <vector>

// Cuts the triangles at every contour level and chains the cuts into polylines.
// Returns records with elevation and polylines (thick left false); empty for no
// triangles or an interval of zero or less.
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
