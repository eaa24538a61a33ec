#pragma once

#include "core/geometry/plan_geometry.h"
#include "core/geometry/rings.h"
#include "core/models/records.h"

#include <optional>
#include <vector>

// What the editing tools select on the plan: the points of a rectangle and the triangles
// of a boundary, each in one pass over the document's list.

// The points whose north and east lie between those of the two corners, bounds included,
// in the order of `points`; the corners may come in any order.
std::vector<PointPtr> points_in_rectangle(const std::vector<PointPtr>& points,
                                          const PlanPosition& corner_a,
                                          const PlanPosition& corner_b);

// The mean east and north of the three vertices; no value when a vertex is missing.
std::optional<PlanPosition> triangle_centroid(const TinTriangle& triangle);

// The triangles whose centroid the test does not hold, in their order; a triangle with a
// missing vertex stays.
std::vector<TinTriangle> triangles_with_centroid_outside(const std::vector<TinTriangle>& triangles,
                                                         const RingInsideTest& inside);
