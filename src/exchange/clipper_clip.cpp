/*
 * Clips one triangle against one ring in integer space. to_path scales and rounds both outlines,
 * Clipper intersects them, and each resulting path is scaled back into a ring of plan positions.
 * An empty list therefore means that nothing of the two overlaps on the integer grid, while
 * nullopt means that no answer could be computed.
 */
#include "exchange/clipper_clip.h"

#include <polyclipping/clipper.hpp>

#include <cmath>

namespace {

// Keeps six decimals: 12.3456789 becomes 12345679 and comes back as 12.345679.
constexpr double kScale = 1000000.0;

bool to_path(const PlanPosition* v, std::size_t n, ClipperLib::Path& path) {
    path.clear();
    path.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = std::round(v[i].east * kScale), y = std::round(v[i].north * kScale);
        // Negated comparisons also refuse NaN, which fails any less-than test; the casts below
        // then stay in range.
        if (!(std::fabs(x) < 4.0e18) || !(std::fabs(y) < 4.0e18))
            return false;  // beyond what 64-bit integers (and Clipper's range) hold
        path.emplace_back(ClipperLib::cInt(x), ClipperLib::cInt(y));
    }
    return true;
}

}  // namespace

std::optional<std::vector<ClipRing>> clipper_intersect(const PatternTriangle& triangle,
                                                       const std::vector<PlanPosition>& ring) {
    try {
        ClipperLib::Path subject, clip;
        if (!to_path(triangle.data(), triangle.size(), subject) || !to_path(ring.data(), ring.size(), clip))
            return std::nullopt;
        ClipperLib::Clipper clipper;
        clipper.AddPath(subject, ClipperLib::ptSubject, true);
        clipper.AddPath(clip, ClipperLib::ptClip, true);
        ClipperLib::Paths solution;
        if (!clipper.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftEvenOdd,
                             ClipperLib::pftEvenOdd))
            return std::nullopt;
        std::vector<ClipRing> pieces;
        for (const ClipperLib::Path& path : solution) {
            if (path.size() < 3)
                continue;
            ClipRing piece;
            piece.reserve(path.size());
            for (const ClipperLib::IntPoint& p : path)
                piece.push_back({double(p.X) / kScale, double(p.Y) / kScale});
            pieces.push_back(std::move(piece));
        }
        return pieces;
    } catch (...) {
        return std::nullopt;
    }
}
