/*
 * Finds a height by scanning the triangle list from the front and blending the vertex heights of
 * the first triangle that holds the position, so a call may walk the whole list.
 */
#include "core/tin/height_interpolation.h"

#include <cmath>

double interpolate_height_from_surface(const std::vector<TinTriangle>& triangles, double north,
                                       double east) {
    auto s = [](double pe, double pn, const Point& q, const Point& r) {
        return (pe - r.east) * (q.north - r.north) - (q.east - r.east) * (pn - r.north);
    };
    auto area = [](double pe, double pn, double qe, double qn, double re, double rn) {
        return std::fabs((qe - pe) * (rn - pn) - (re - pe) * (qn - pn)) / 2.0;
    };
    for (const TinTriangle& t : triangles) {
        if (!t[0] || !t[1] || !t[2])
            continue;
        const Point& a = *t[0];
        const Point& b = *t[1];
        const Point& c = *t[2];
        const double d1 = s(east, north, a, b);
        const double d2 = s(east, north, b, c);
        const double d3 = s(east, north, c, a);
        // Only mixed signs mean outside. Zero counts as neither, which admits edges and vertices,
        // and either winding works.
        const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
        const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
        if (negative && positive)
            continue;
        const double total = area(a.east, a.north, b.east, b.north, c.east, c.north);
        if (total == 0.0)
            return a.height;
        // Each vertex weighs as the area opposite it. For (0, 0), (4, 0), (0, 4) and the position
        // (1, 1), the areas 4, 2, 2 over 8 give 0.5, 0.25, 0.25.
        const double wa = area(east, north, b.east, b.north, c.east, c.north) / total;
        const double wb = area(a.east, a.north, east, north, c.east, c.north) / total;
        const double wc = area(a.east, a.north, b.east, b.north, east, north) / total;
        return wa * a.height + wb * b.height + wc * c.height;
    }
    return 0.0;
}
