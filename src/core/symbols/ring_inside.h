#pragma once

// The inside test of the terrain symbols (area patterns, their exports and the symbol
// pickers): the even-odd crossing rule in which each edge's signed vertical difference
// gets 1e-12 added before it divides. For an axis-parallel square this counts the left
// and bottom sides (the lower-left corner included) as inside, the right and top sides
// as outside. x and y are east and north in world coordinates; a picker that works in
// widget pixels passes pixel x and y instead (the pixel y difference then takes the
// place of the north difference).

#include "core/geometry/plan_geometry.h"

#include <cstddef>
#include <vector>

// The rule over every edge of the ring (vertex i to vertex (i + 1) mod n, the closing edge
// implied). Callers skip rings of fewer than 3 vertices; an empty ring contains nothing.
bool inside_symbol_ring(double x, double y, const PlanPosition* ring, std::size_t n);
inline bool inside_symbol_ring(double x, double y, const std::vector<PlanPosition>& ring) {
    return inside_symbol_ring(x, y, ring.data(), ring.size());
}

// The same rule prepared once for many queries against one ring: the edges are kept in
// horizontal strips, so that a query looks only at the edges spanning its row. Gives
// exactly the answers of inside_symbol_ring (the same expression per edge).
class PreparedSymbolRing {
public:
    PreparedSymbolRing() = default;
    explicit PreparedSymbolRing(std::vector<PlanPosition> ring);

    bool contains(double x, double y) const;
    bool contains(const PlanPosition& at) const { return contains(at.east, at.north); }

    const std::vector<PlanPosition>& ring() const { return ring_; }
    // The ring's box; all zero for a ring without vertices.
    double min_x() const { return min_x_; }
    double max_x() const { return max_x_; }
    double min_y() const { return min_y_; }
    double max_y() const { return max_y_; }

private:
    struct Edge {
        double x1, y1, x2, y2;
    };
    std::vector<PlanPosition> ring_;
    std::vector<Edge> edges_;
    double min_x_ = 0.0, max_x_ = 0.0, min_y_ = 0.0, max_y_ = 0.0;
    double strip_height_ = 0.0;
    int strips_ = 0;                // 0: every edge is tested
    std::vector<int> strip_start_;  // offsets into strip_edges_, strips_ + 1 entries
    std::vector<int> strip_edges_;
};
