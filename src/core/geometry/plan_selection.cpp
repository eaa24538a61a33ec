/*
 * Picks points and triangles by plan region in single linear passes that keep the input order; the
 * triangle filter reduces each triangle to its centroid and leaves the inside decision to a ring
 * test the caller has already built.
 */
#include "core/geometry/plan_selection.h"

#include <algorithm>

std::vector<PointPtr> points_in_rectangle(const std::vector<PointPtr>& points,
                                          const PlanPosition& corner_a,
                                          const PlanPosition& corner_b) {
    const double min_n = std::min(corner_a.north, corner_b.north);
    const double max_n = std::max(corner_a.north, corner_b.north);
    const double min_e = std::min(corner_a.east, corner_b.east);
    const double max_e = std::max(corner_a.east, corner_b.east);
    std::vector<PointPtr> found;
    // Empty entries are skipped, and a point with a NaN coordinate fails the comparisons, so it is
    // not selected.
    for (const PointPtr& p : points)
        if (p && p->north >= min_n && p->north <= max_n && p->east >= min_e && p->east <= max_e)
            found.push_back(p);
    return found;
}

std::optional<PlanPosition> triangle_centroid(const TinTriangle& t) {
    if (!t[0] || !t[1] || !t[2])
        return std::nullopt;
    return PlanPosition{(t[0]->east + t[1]->east + t[2]->east) / 3.0,
                        (t[0]->north + t[1]->north + t[2]->north) / 3.0};
}

std::vector<TinTriangle> triangles_with_centroid_outside(const std::vector<TinTriangle>& triangles,
                                                         const RingInsideTest& inside) {
    std::vector<TinTriangle> kept;
    kept.reserve(triangles.size());
    for (const TinTriangle& t : triangles) {
        const auto c = triangle_centroid(t);
        // The missing centroid is checked first, so *c is read only when it exists. An unusable
        // ring contains nothing, so every triangle is kept.
        if (!c || !inside.contains(*c))
            kept.push_back(t);
    }
    return kept;
}
