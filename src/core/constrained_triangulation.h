#pragma once

#include "core/plan_geometry.h"

#include <vector>

// Constrained Delaunay triangulation of a vertex table and segments (index pairs into the
// table), on the raw coordinates. Returns every face enclosed by segments (one that cannot
// be reached from outside without crossing a segment), as triples of table indices in
// ascending order; faces that touch a vertex added where two segments cross are dropped.
// The table must hold distinct positions. Throws std::exception on a triangulator failure.
std::vector<IndexTriple> constrained_delaunay_triangles(const std::vector<PlanPosition>& vertices,
                                                        const std::vector<IndexPair>& segments);
