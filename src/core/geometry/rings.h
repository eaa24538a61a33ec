#pragma once

#include "core/models/records.h"
#include "core/geometry/plan_geometry.h"

#include <vector>

// Surface-boundary geometry: the convex hull behind the automatic boundary, the inside
// tests of the TIN build and the boundary tools, and the segment intersection test.

// Monotone-chain convex hull that keeps collinear points, counter-clockwise from the point
// with the smallest east (then north). The first point at a position stands for it; fewer
// than 3 distinct positions give an empty result; all points on one line give every
// distinct position in sorted order.
std::vector<PointPtr> compute_convex_hull_points(const std::vector<PointPtr>& points);

// Point-in-polygon test over a closed ring that also accepts every position within
// `radius` of the outline. The ring's edges are indexed in horizontal strips once, so a
// query costs a few edges rather than the ring's length. A ring whose extent is not
// finite contains nothing.
class RingInsideTest {
public:
    RingInsideTest(std::vector<PlanPosition> ring, double radius);

    bool contains(const PlanPosition& at) const;
    bool usable() const { return ring_.size() >= 3; }

private:
    std::vector<PlanPosition> ring_;
    double radius_ = 0.0;
    double min_e_ = 0.0, max_e_ = 0.0, min_n_ = 0.0, max_n_ = 0.0;
    double strip_height_ = 0.0;
    int strips_ = 1;
    std::vector<int> strip_start_;  // CSR offsets into strip_edges_, strips_ + 1 entries
    std::vector<int> strip_edges_;  // edge k joins ring_[k] and ring_[(k + 1) % n]
};

// The positions of a ring's points in order.
std::vector<PlanPosition> ring_positions(const std::vector<PointPtr>& ring);

// Inside test with a tolerance radius of 1e-07 m (x = east, y = north); false for a ring
// of fewer than 3 points. For a single query only: each call indexes the ring anew, so a
// caller that tests many positions against one ring holds one RingInsideTest instead.
bool point_in_contour(double x, double y, const std::vector<PointPtr>& ring);
// The same test without tolerance; note the argument order, north first. For a single
// query only, as point_in_contour.
bool point_in_polygon(double north, double east, const std::vector<PointPtr>& ring);

// The TIN build's segment intersection test: orientations with a dead band of 1e-09;
// touching counts as intersecting.
bool tin_segments_intersect(const PlanPosition& a, const PlanPosition& b, const PlanPosition& c,
                            const PlanPosition& d);
