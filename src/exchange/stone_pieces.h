#pragma once

#include "core/symbols/area_patterns.h"
#include "core/symbols/ring_inside.h"
#include "exchange/geos_clip.h"

#include <QPointF>
#include <vector>

// Cuts the stone tile's triangles to one stone area's outline. A triangle whose sides meet
// no outline edge is either wholly inside (it is its own piece, vertices in tile order) or
// wholly outside (nothing), told by the symbol inside test; every other triangle is
// intersected exactly by GEOS, by Clipper when GEOS fails, and by the Sutherland-Hodgman
// rule when Clipper fails too. Piece vertices are rounded to 6 decimals.
class StonePieceCutter {
public:
    explicit StonePieceCutter(std::vector<PlanPosition> outline);

    // Appends the pieces of one tile triangle, each of at least 3 vertices.
    void cut(const PatternTriangle& triangle, std::vector<std::vector<QPointF>>& pieces);

    // How the triangles went so far.
    struct Counts {
        long long inside = 0, outside = 0, geos = 0, clipper = 0, fallback = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    bool touches_outline(const PatternTriangle& t) const;
    void cut_without_geos(const PatternTriangle& t, std::vector<std::vector<QPointF>>& pieces);

    PreparedSymbolRing ring_;
    GeosOutlineClip geos_;
    // The outline's edges in horizontal strips, for the touch test.
    struct Edge {
        PlanPosition a, b;
    };
    std::vector<Edge> edges_;
    double strip_height_ = 0.0;
    int strips_ = 0;
    std::vector<int> strip_start_, strip_edges_;
    Counts counts_;
};

// The pieces of a triangle without GEOS: Clipper's (an empty result is trusted), or when
// Clipper fails or is not asked for, the Sutherland-Hodgman clip; merged and rounded as the
// cutter's. True when Clipper gave the answer.
bool substitute_stone_pieces(const PatternTriangle& triangle, const std::vector<PlanPosition>& ring,
                             bool use_clipper, std::vector<std::vector<QPointF>>& pieces);

// The Sutherland-Hodgman clip of a triangle by a ring, exact for convex rings only: the
// ring's orientation from the sign of its shoelace area; parallel lines give the edge's end
// vertex; consecutive vertices within 1e-9 merged. Empty when nothing is left.
std::vector<PlanPosition> clip_triangle_by_ring(const PatternTriangle& triangle,
                                                const std::vector<PlanPosition>& ring);
