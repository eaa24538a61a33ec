/*
 * Cuts pattern triangles to an outline and appends the resulting pieces, with rounded coordinates,
 * to the caller's list. A StonePieceCutter is built once per outline and sorts its edges into
 * horizontal strips, so that each cut tests only nearby edges. A triangle that meets no edge is
 * kept or dropped whole by its centroid. The others go to GEOS, then to Clipper if GEOS gives no
 * answer, and last to a plain half-plane clip. The shared counts_ records which route each
 * triangle took.
 */
#include "exchange/stone_pieces.h"

#include "core/support/numbers.h"
#include "exchange/clipper_clip.h"

#include <algorithm>
#include <cmath>

namespace {

// Twice the signed area of a, b, c: positive when they turn anticlockwise, with east to the right
// and north up. (0,0), (1,0), (0,1) gives 1.
double orient(const PlanPosition& a, const PlanPosition& b, const PlanPosition& c) {
    return (b.east - a.east) * (c.north - a.north) - (b.north - a.north) * (c.east - a.east);
}

// The sign of an orientation, with values too small to trust counted as zero: a near
// touch is sent on to the exact intersection rather than decided here.
int side(const PlanPosition& a, const PlanPosition& b, const PlanPosition& c) {
    const double o = orient(a, b, c);
    // The tolerance grows with the lengths involved, so it is relative rather than a fixed area.
    // For a = (0,0), b = (10,0), c = (5, 1e-10) the value is 1e-9 against a limit of about 5e-9,
    // which counts as zero.
    const double scale = (std::fabs(b.east - a.east) + std::fabs(b.north - a.north)) *
                         (std::fabs(c.east - a.east) + std::fabs(c.north - a.north));
    if (std::fabs(o) <= 1e-10 * scale)
        return 0;
    return o > 0 ? 1 : -1;
}

// True when the segments share a point, touching included.
bool segments_meet(const PlanPosition& p, const PlanPosition& q, const PlanPosition& r,
                   const PlanPosition& s) {
    const int d1 = side(p, q, r), d2 = side(p, q, s), d3 = side(r, s, p), d4 = side(r, s, q);
    // Strictly opposite signs both ways mean a proper crossing; any zero is left to the collinear
    // tests below.
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    // A box test is enough here because it is asked only about a point already found to lie on the
    // segment's line.
    auto within = [](const PlanPosition& a, const PlanPosition& b, const PlanPosition& c) {
        return std::min(a.east, b.east) <= c.east && c.east <= std::max(a.east, b.east) &&
               std::min(a.north, b.north) <= c.north && c.north <= std::max(a.north, b.north);
    };
    return (d1 == 0 && within(p, q, r)) || (d2 == 0 && within(p, q, s)) ||
           (d3 == 0 && within(r, s, p)) || (d4 == 0 && within(r, s, q));
}

// Inside the closed triangle, its sides included.
bool in_triangle(const PatternTriangle& t, const PlanPosition& p) {
    // Both sign patterns are accepted, so the triangle may wind either way.
    const int a = side(t[0], t[1], p), b = side(t[1], t[2], p), c = side(t[2], t[0], p);
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

std::vector<QPointF> rounded(const PlanPosition* v, std::size_t n) {
    std::vector<QPointF> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.emplace_back(round6(v[i].east), round6(v[i].north));
    return out;
}

// Drops a vertex when both coordinates are within 1e-9 of the last one kept. The last vertex is
// not compared with the first.
std::vector<PlanPosition> merge_close(const std::vector<PlanPosition>& v) {
    std::vector<PlanPosition> out;
    out.reserve(v.size());
    for (const PlanPosition& p : v)
        if (out.empty() || std::fabs(p.east - out.back().east) > 1e-9 ||
            std::fabs(p.north - out.back().north) > 1e-9)
            out.push_back(p);
    return out;
}

// A piece from the substitutes: merged, then kept when at least 3 vertices remain.
void add_substitute_piece(const std::vector<PlanPosition>& piece,
                          std::vector<std::vector<QPointF>>& pieces) {
    if (piece.size() < 3)
        return;
    const std::vector<PlanPosition> merged = merge_close(piece);
    if (merged.size() < 3)
        return;
    pieces.push_back(rounded(merged.data(), merged.size()));
}

}  // namespace

// Sutherland-Hodgman clipping: each ring edge in turn cuts away what lies on its outer side, and
// the next edge works on the remainder. A ring of fewer than three vertices gives no piece.
std::vector<PlanPosition> clip_triangle_by_ring(const PatternTriangle& triangle,
                                                const std::vector<PlanPosition>& ring) {
    std::vector<PlanPosition> output(triangle.begin(), triangle.end());
    const std::size_t n = ring.size();
    if (n < 3)
        return {};
    // The shoelace sum is twice the ring's signed area; its sign tells which side of every edge is
    // the inner one, so the ring may wind either way.
    double area = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const PlanPosition& a = ring[i];
        const PlanPosition& b = ring[(i + 1) % n];
        area += a.east * b.north - b.east * a.north;
    }
    const bool ccw = area > 0.0;
    for (std::size_t i = 0; i < n && !output.empty(); ++i) {
        const PlanPosition a = ring[i];
        const PlanPosition b = ring[(i + 1) % n];
        auto inside = [&](const PlanPosition& v) {
            const double cross = (b.east - a.east) * (v.north - a.north) - (b.north - a.north) * (v.east - a.east);
            return ccw ? cross >= 0.0 : cross <= 0.0;
        };
        auto crossing = [&](const PlanPosition& s, const PlanPosition& e) {
            const double dx1 = e.east - s.east, dy1 = e.north - s.north;
            const double dx2 = b.east - a.east, dy2 = b.north - a.north;
            const double denom = dx1 * dy2 - dy1 * dx2;
            // The side runs almost parallel to the edge, so dividing would be unstable; the end
            // point stands in for the crossing.
            if (std::fabs(denom) < 1e-12)
                return e;
            // u is the fraction of the way from s to e. With s = (0,0), e = (4,0) and an edge from
            // (1,-1) to (1,1), denom is 8 and u is 2 / 8 = 0.25, giving (1,0).
            const double u = ((a.east - s.east) * dy2 - (a.north - s.north) * dx2) / denom;
            return PlanPosition{s.east + u * dx1, s.north + u * dy1};
        };
        const std::vector<PlanPosition> input = std::move(output);
        output.clear();
        // Starting from the last vertex makes the closing side part of the walk; the loop
        // condition ensures that input is not empty.
        PlanPosition s = input.back();
        for (const PlanPosition& e : input) {
            if (inside(e)) {
                if (!inside(s))
                    output.push_back(crossing(s, e));
                output.push_back(e);
            } else if (inside(s)) {
                output.push_back(crossing(s, e));
            }
            s = e;
        }
    }
    return merge_close(output);
}

StonePieceCutter::StonePieceCutter(std::vector<PlanPosition> outline)
    : ring_(outline), geos_(outline) {
    const std::vector<PlanPosition>& v = ring_.ring();
    const std::size_t n = v.size();
    edges_.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        edges_.push_back({v[i], v[(i + 1) % n]});
    const double height = ring_.max_y() - ring_.min_y();
    // One strip per four edges, within 1 to 1024: 40 edges give 10 strips, 8000 give 1024.
    strips_ = int(std::clamp<std::size_t>(n / 4, 1, 1024));
    strip_height_ = height > 0.0 ? height / strips_ : 0.0;
    if (strip_height_ <= 0.0)
        strips_ = 1;
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(strips_));
    auto strip_of = [&](double y) {
        if (strip_height_ <= 0.0)
            return 0;
        // A y on the top edge would give index strips_, one too many, so it is clamped into the
        // last strip.
        return std::clamp(int((y - ring_.min_y()) / strip_height_), 0, strips_ - 1);
    };
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        // An edge is listed in every strip it spans, so a search over a triangle's own strips
        // cannot miss it.
        const int lo = strip_of(std::min(edges_[i].a.north, edges_[i].b.north));
        const int hi = strip_of(std::max(edges_[i].a.north, edges_[i].b.north));
        for (int s = lo; s <= hi; ++s)
            lists[std::size_t(s)].push_back(int(i));
    }
    // The lists are packed into one array; strip s owns the entries from strip_start_[s] up to,
    // but not including, strip_start_[s + 1]. Lists {0,1} and {1,2} become edges 0,1,1,2 with
    // starts 0,2,4.
    strip_start_.push_back(0);
    for (const std::vector<int>& list : lists) {
        strip_edges_.insert(strip_edges_.end(), list.begin(), list.end());
        strip_start_.push_back(int(strip_edges_.size()));
    }
}

bool StonePieceCutter::touches_outline(const PatternTriangle& t) const {
    double min_x = t[0].east, max_x = min_x, min_y = t[0].north, max_y = min_y;
    for (const PlanPosition& p : t) {
        min_x = std::min(min_x, p.east);
        max_x = std::max(max_x, p.east);
        min_y = std::min(min_y, p.north);
        max_y = std::max(max_y, p.north);
    }
    if (edges_.empty() || max_x < ring_.min_x() || min_x > ring_.max_x() || max_y < ring_.min_y() ||
        min_y > ring_.max_y())
        return false;
    // Must stay the same mapping as in the constructor, or edges would be looked for in the wrong
    // strips.
    auto strip_of = [&](double y) {
        if (strip_height_ <= 0.0)
            return 0;
        return std::clamp(int((y - ring_.min_y()) / strip_height_), 0, strips_ - 1);
    };
    const int lo = strip_of(min_y), hi = strip_of(max_y);
    for (int s = lo; s <= hi; ++s)
        for (int k = strip_start_[std::size_t(s)]; k < strip_start_[std::size_t(s) + 1]; ++k) {
            const Edge& e = edges_[std::size_t(strip_edges_[std::size_t(k)])];
            if (std::max(e.a.east, e.b.east) < min_x || std::min(e.a.east, e.b.east) > max_x ||
                std::max(e.a.north, e.b.north) < min_y || std::min(e.a.north, e.b.north) > max_y)
                continue;
            // Catches edges lying wholly inside the triangle, which cross none of its sides.
            if (in_triangle(t, e.a) || in_triangle(t, e.b))
                return true;
            for (int i = 0; i < 3; ++i)
                if (segments_meet(t[std::size_t(i)], t[std::size_t((i + 1) % 3)], e.a, e.b))
                    return true;
        }
    return false;
}

// Appends to pieces without clearing it, so one list can gather the results of many triangles.
void StonePieceCutter::cut(const PatternTriangle& triangle, std::vector<std::vector<QPointF>>& pieces) {
    if (!touches_outline(triangle)) {
        // With no edge touched, the triangle lies entirely on one side of the outline, so one
        // interior point decides for all of it.
        const double cx = (triangle[0].east + triangle[1].east + triangle[2].east) / 3.0;
        const double cy = (triangle[0].north + triangle[1].north + triangle[2].north) / 3.0;
        if (ring_.ring().size() >= 3 && ring_.contains(cx, cy)) {
            ++counts_.inside;
            pieces.push_back(rounded(triangle.data(), triangle.size()));
        } else {
            ++counts_.outside;
        }
        return;
    }
    if (geos_.usable()) {
        // An empty list is still an answer and ends the cut with no piece; only a missing result
        // goes on to the substitutes.
        if (const std::optional<std::vector<ClipRing>> result = geos_.intersect(triangle)) {
            ++counts_.geos;
            for (const ClipRing& piece : *result)
                if (piece.size() >= 3)
                    pieces.push_back(rounded(piece.data(), piece.size()));
            return;
        }
    }
    cut_without_geos(triangle, pieces);
}

void StonePieceCutter::cut_without_geos(const PatternTriangle& triangle,
                                        std::vector<std::vector<QPointF>>& pieces) {
    if (substitute_stone_pieces(triangle, ring_.ring(), true, pieces))
        ++counts_.clipper;
    else
        ++counts_.fallback;
}

// Returns true when Clipper gave an answer, even one without pieces, and false when the half-plane
// clip was used; the cutter picks its counter by this.
bool substitute_stone_pieces(const PatternTriangle& triangle, const std::vector<PlanPosition>& ring,
                             bool use_clipper, std::vector<std::vector<QPointF>>& pieces) {
    if (use_clipper) {
        if (const std::optional<std::vector<ClipRing>> result = clipper_intersect(triangle, ring)) {
            for (const ClipRing& piece : *result)
                add_substitute_piece(piece, pieces);
            return true;
        }
    }
    add_substitute_piece(clip_triangle_by_ring(triangle, ring), pieces);
    return false;
}
