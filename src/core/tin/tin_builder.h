#pragma once

#include "core/models/records.h"
#include "core/geometry/plan_geometry.h"

#include <vector>

// The per-boundary constrained TIN and the re-imposition of locked edges. Plain data
// in, plain data out: the triangulation works on global indices (places in `points`).

struct TinTriangulation {
    // The triangles of all boundaries, concatenated in boundary order (a triangle inside
    // two boundaries occurs twice); within a boundary each triple ascends and the triples
    // are sorted.
    std::vector<IndexTriple> triples;
    // The number of boundaries with at least 3 points.
    int regions = 0;
};

// Triangulates every boundary of at least 3 points: its resolved ring as segments, the
// points inside it and the locked edges that lie inside it. Throws std::exception when
// the triangulator fails.
TinTriangulation triangulate_boundaries(const std::vector<PointPtr>& points,
                                        const std::vector<SurfaceBoundary>& boundaries,
                                        const LockedEdgeSet& locked_edges);

// The global indices a boundary's points resolve to, in ring order (unresolved points left
// out): the same object in `points`; else, for a non-empty name, the last point with that
// name; else the last point whose position rounded to 6 decimals is equal; else the first
// point within 1e-06 in east and north.
std::vector<std::vector<int>> resolve_boundary_vertices(const std::vector<PointPtr>& points,
                                                        const std::vector<SurfaceBoundary>& boundaries);

// Triples of global indices as triangles of the points.
std::vector<TinTriangle> triangles_from_triples(const std::vector<PointPtr>& points,
                                                const std::vector<IndexTriple>& triples);

// Flips diagonals so that locked edges missing from the triangles appear where they are
// the other diagonal of a strictly convex quadrilateral: at most two passes, the first
// qualifying pair of triangles per edge and pass. Any error stops it with the triangles
// as they are.
// Works on triples of global indices; a flipped triple lists its vertices in flip order.
void reimpose_locked_edges(std::vector<IndexTriple>& triples, const std::vector<PointPtr>& points,
                           const LockedEdgeSet& locked_edges);
