/*
 * Decides whether a position lies inside a polygon by counting the edges that a ray towards
 * growing x crosses, over a raw ring or over one indexed beforehand. The constructor turns the
 * ring into edges, takes its box and, for larger rings, files edge numbers by horizontal strip, so
 * that a query reads one strip. The answer is the parity of the hits, so the order of the edges
 * does not matter.
 */
#include "core/symbols/ring_inside.h"

#include <algorithm>
#include <cmath>

namespace {

// One edge's share of the rule; kept in one place so that both forms agree bit for bit.
inline bool crosses(double x, double y, double x1, double y1, double x2, double y2) {
    // The half-open test counts a vertex once where the ring passes through its row, and drops
    // horizontal edges before the division. For the edge (4, 0) to (4, 4) and the point (1, 2), 1
    // < 0 * 2 / 4 + 4 holds: a hit.
    return ((y1 > y) != (y2 > y)) && x < (x2 - x1) * (y - y1) / (y2 - y1 + 1e-12) + x1;
}

}  // namespace

bool inside_symbol_ring(double x, double y, const PlanPosition* ring, std::size_t n) {
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const PlanPosition& a = ring[i];
        const PlanPosition& b = ring[(i + 1) % n];
        if (crosses(x, y, a.east, a.north, b.east, b.north))
            inside = !inside;
    }
    return inside;
}

PreparedSymbolRing::PreparedSymbolRing(std::vector<PlanPosition> ring) : ring_(std::move(ring)) {
    const std::size_t n = ring_.size();
    if (n == 0)
        return;
    edges_.reserve(n);
    min_x_ = max_x_ = ring_[0].east;
    min_y_ = max_y_ = ring_[0].north;
    for (std::size_t i = 0; i < n; ++i) {
        const PlanPosition& a = ring_[i];
        const PlanPosition& b = ring_[(i + 1) % n];
        edges_.push_back({a.east, a.north, b.east, b.north});
        min_x_ = std::min(min_x_, a.east);
        max_x_ = std::max(max_x_, a.east);
        min_y_ = std::min(min_y_, a.north);
        max_y_ = std::max(max_y_, a.north);
    }
    // Short rings are cheaper to test edge by edge.
    const double span = max_y_ - min_y_;
    // The negated comparison also turns away a NaN span. strips_ then stays 0, which sends
    // contains() over every edge.
    if (n < 16 || !(span > 0.0) || !std::isfinite(span))
        return;
    strips_ = int(std::min<std::size_t>(n, 4096));
    strip_height_ = span / strips_;
    // The top row gives floor = strips_, which the clamp brings back to the last strip. contains()
    // must use this same formula, or rounding could send a query to a strip where its edge is not
    // filed.
    auto strip_of = [&](double y) {
        const double s = std::floor((y - min_y_) / strip_height_);
        return int(std::clamp(s, 0.0, double(strips_ - 1)));
    };
    std::vector<int> counts(std::size_t(strips_) + 1, 0);
    for (const Edge& e : edges_) {
        // An edge takes part for min(y1, y2) <= y < max(y1, y2); it is filed in every
        // strip that interval touches.
        const int lo = strip_of(std::min(e.y1, e.y2)), hi = strip_of(std::max(e.y1, e.y2));
        for (int s = lo; s <= hi; ++s)
            ++counts[std::size_t(s) + 1];
    }
    // The running sum turns counts into offsets: strips holding 2, 0 and 3 edges give 0, 2, 2, 5.
    for (int s = 0; s < strips_; ++s)
        counts[std::size_t(s) + 1] += counts[std::size_t(s)];
    strip_start_ = counts;
    strip_edges_.resize(std::size_t(counts.back()));
    std::vector<int> fill(counts.begin(), counts.end() - 1);
    for (std::size_t k = 0; k < edges_.size(); ++k) {
        const Edge& e = edges_[k];
        const int lo = strip_of(std::min(e.y1, e.y2)), hi = strip_of(std::max(e.y1, e.y2));
        for (int s = lo; s <= hi; ++s)
            strip_edges_[std::size_t(fill[std::size_t(s)]++)] = int(k);
    }
}

bool PreparedSymbolRing::contains(double x, double y) const {
    // No edge spans a row outside [min_y, max_y): the rule flips nothing there.
    if (edges_.empty() || !(y >= min_y_) || !(y < max_y_))
        return false;
    bool inside = false;
    if (strips_ == 0) {
        for (const Edge& e : edges_)
            if (crosses(x, y, e.x1, e.y1, e.x2, e.y2))
                inside = !inside;
        return inside;
    }
    const double s = std::floor((y - min_y_) / strip_height_);
    const int strip = int(std::clamp(s, 0.0, double(strips_ - 1)));
    // A strip may list edges that miss this row; crosses() rejects them. Each edge is filed at
    // most once per strip, so none flips the result twice.
    for (int i = strip_start_[std::size_t(strip)]; i < strip_start_[std::size_t(strip) + 1]; ++i) {
        const Edge& e = edges_[std::size_t(strip_edges_[std::size_t(i)])];
        if (crosses(x, y, e.x1, e.y1, e.x2, e.y2))
            inside = !inside;
    }
    return inside;
}
