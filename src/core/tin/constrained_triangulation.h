#pragma once

#include "core/geometry/plan_geometry.h"

#include <vector>

// Constrained Delaunay triangulation of a vertex table and segments (index pairs into the
// table), on the raw coordinates. Returns every face enclosed by segments (one that cannot
// be reached from outside without crossing a segment), as triples of table indices in
// ascending order; faces that touch a vertex added where two segments cross are dropped.
// The table must hold distinct positions. Throws std::exception on a triangulator failure.
std::vector<IndexTriple> constrained_delaunay_triangles(const std::vector<PlanPosition>& vertices,
                                                        const std::vector<IndexPair>& segments);

// A site of a scattered surface: a position and its height.
struct PlanSite {
    double east = 0.0;
    double north = 0.0;
    double height = 0.0;
};

// Heights at the query positions by linear interpolation on the Delaunay triangulation of
// the sites (distinct positions); NaN outside their convex hull. Interpolation is done
// relative to (origin_east, origin_north). Throws std::invalid_argument when the sites are
// fewer than three or collinear.
std::vector<double> interpolate_on_delaunay(const std::vector<PlanSite>& sites,
                                            const std::vector<PlanPosition>& queries,
                                            double origin_east, double origin_north);
