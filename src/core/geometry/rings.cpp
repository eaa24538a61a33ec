/*
 * Builds convex hulls and answers inside and crossing questions on plan positions. The inside test
 * works in two stages: its constructor sorts the ring's edges into horizontal strips, then each
 * query walks the edges of a single strip, flipping a parity flag at crossings and measuring
 * distances when there is a radius. The single-query functions build such a test, ask once and
 * drop it. A ring of fewer than three positions, including one the constructor has emptied, makes
 * queries answer false before they touch the strip tables.
 */
#include "core/geometry/rings.h"

#include "core/geometry/position_key.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

std::vector<PointPtr> compute_convex_hull_points(const std::vector<PointPtr>& points) {
    struct Site {
        double e, n;
        PointPtr point;
    };
    std::vector<Site> sites;
    sites.reserve(points.size());
    std::unordered_map<PositionKey, int, PositionKeyHash> seen;
    seen.reserve(points.size() * 2);
    for (const PointPtr& p : points) {
        if (!p || !std::isfinite(p->east) || !std::isfinite(p->north))
            continue;  // a position that is not a number has no place in an ordering
        if (seen.emplace(PositionKey(plan_position(*p)), int(sites.size())).second)
            sites.push_back({p->east, p->north, p});
    }
    // The chains below hold pointers into sites, so it must not grow or be reordered after this
    // sort.
    std::sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) {
        return a.e < b.e || (a.e == b.e && a.n < b.n);
    });
    if (sites.size() < 3)
        return {};

    auto cross = [](const Site& o, const Site& a, const Site& b) {
        return (a.e - o.e) * (b.n - o.n) - (a.n - o.n) * (b.e - o.e);
    };
    std::vector<const Site*> lower, upper;
    for (const Site& s : sites) {
        // Only a strict right turn pops, which keeps collinear points. For (0,0), (1,1), (2,0) the
        // cross is 1*0 - 1*2 = -2, so (1,1) leaves the lower chain; for (0,0), (1,0), (2,0) it is
        // 0 and (1,0) stays.
        while (lower.size() >= 2 && cross(*lower[lower.size() - 2], *lower.back(), s) < 0)
            lower.pop_back();
        lower.push_back(&s);
    }
    for (auto it = sites.rbegin(); it != sites.rend(); ++it) {
        while (upper.size() >= 2 && cross(*upper[upper.size() - 2], *upper.back(), *it) < 0)
            upper.pop_back();
        upper.push_back(&*it);
    }
    std::vector<PointPtr> hull;
    std::unordered_map<PositionKey, bool, PositionKeyHash> taken;
    // On a single line both chains visit the same sites: (0,0), (1,0), (2,0) gives 0, 1 from the
    // lower chain and 2, 1 from the upper, and the repeated 1 is dropped here.
    auto take = [&](const Site* s) {
        if (taken.emplace(PositionKey(PlanPosition{s->e, s->n}), true).second)
            hull.push_back(s->point);
    };
    // The last site of each chain is the first of the other, so both loops stop one short.
    for (std::size_t i = 0; i + 1 < lower.size(); ++i)
        take(lower[i]);
    for (std::size_t i = 0; i + 1 < upper.size(); ++i)
        take(upper[i]);
    return hull;
}

// ---- inside test --------------------------------------------------------------

RingInsideTest::RingInsideTest(std::vector<PlanPosition> ring, double radius)
    : ring_(std::move(ring)), radius_(std::max(0.0, radius)) {
    const int n = int(ring_.size());
    if (n < 3)
        return;
    min_e_ = max_e_ = ring_[0].east;
    min_n_ = max_n_ = ring_[0].north;
    for (const PlanPosition& p : ring_) {
        if (!std::isfinite(p.east) || !std::isfinite(p.north)) {
            ring_.clear();  // a vertex that is not a number bounds nothing
            return;
        }
        min_e_ = std::min(min_e_, p.east);
        max_e_ = std::max(max_e_, p.east);
        min_n_ = std::min(min_n_, p.north);
        max_n_ = std::max(max_n_, p.north);
    }
    const double lo = min_n_ - radius_, hi = max_n_ + radius_;
    if (!finite_extent(min_e_ - radius_, max_e_ + radius_) || !finite_extent(lo, hi)) {
        ring_.clear();  // no finite strips: nothing lies inside
        return;
    }

    // Edge k occupies the strips its north range (widened by the radius) overlaps.
    auto strip_range = [&](int k, int strips, double height, int& first, int& last) {
        const PlanPosition& a = ring_[k];
        const PlanPosition& b = ring_[(k + 1) % n];
        const double y0 = std::min(a.north, b.north) - radius_;
        const double y1 = std::max(a.north, b.north) + radius_;
        // A flat ring without a radius has no height to divide by, so its edges all go to strip 0,
        // where contains() also looks.
        if (height <= 0) {
            first = last = 0;
            return;
        }
        // The top bound needs the clamp: with a height of 10 in 4 strips, hi gives floor(10 / 2.5)
        // = 4, pulled back to 3. contains() must use the same formula, or a query could miss
        // edges.
        first = std::clamp(int(std::floor((y0 - lo) / height)), 0, strips - 1);
        last = std::clamp(int(std::floor((y1 - lo) / height)), 0, strips - 1);
    };

    int strips = std::clamp(n, 1, 1 << 16);
    for (;;) {
        const double height = hi > lo ? (hi - lo) / strips : 0.0;
        long long total = 0;
        for (int k = 0; k < n; ++k) {
            int f, l;
            strip_range(k, strips, height, f, l);
            total += l - f + 1;
        }
        // A ring whose edges each span many strips (a zigzag) gets coarser strips.
        if (total <= 32LL * n + 1024 || strips == 1) {
            strips_ = strips;
            strip_height_ = height;
            break;
        }
        // With 100 edges the limit is 4224 entries; if each spans every strip, 100 strips need
        // 10000 and 50 need 5000, so 25 strips with 2500 are accepted.
        strips = std::max(1, strips / 2);
    }

    // Counts go one slot up so that the running sum turns them into start offsets: counts 2, 0, 3
    // become 0, 2, 2, 5.
    strip_start_.assign(strips_ + 1, 0);
    for (int k = 0; k < n; ++k) {
        int f, l;
        strip_range(k, strips_, strip_height_, f, l);
        for (int s = f; s <= l; ++s)
            ++strip_start_[s + 1];
    }
    for (int s = 0; s < strips_; ++s)
        strip_start_[s + 1] += strip_start_[s];
    strip_edges_.resize(strip_start_[strips_]);
    // A separate write cursor per strip leaves the offsets intact for queries.
    std::vector<int> fill(strip_start_.begin(), strip_start_.end() - 1);
    for (int k = 0; k < n; ++k) {
        int f, l;
        strip_range(k, strips_, strip_height_, f, l);
        for (int s = f; s <= l; ++s)
            strip_edges_[fill[s]++] = k;
    }
}

bool RingInsideTest::contains(const PlanPosition& at) const {
    const double east = at.east;
    const double north = at.north;
    const int n = int(ring_.size());
    if (n < 3)
        return false;
    // The negated form also rejects NaN, which must not reach the conversion to int below.
    if (!(east >= min_e_ - radius_ && east <= max_e_ + radius_ && north >= min_n_ - radius_ &&
          north <= max_n_ + radius_))
        return false;
    int s = 0;
    if (strip_height_ > 0)
        s = std::clamp(int(std::floor((north - (min_n_ - radius_)) / strip_height_)), 0, strips_ - 1);
    const double r2 = radius_ * radius_;
    bool inside = false;
    for (int idx = strip_start_[s]; idx < strip_start_[s + 1]; ++idx) {
        const int k = strip_edges_[idx];
        const PlanPosition& a = ring_[k];
        const PlanPosition& b = ring_[(k + 1) % n];
        // An end exactly at the query's north counts as not above, so a line passing through a
        // vertex between a lower and a higher edge is counted once. Horizontal edges never pass,
        // which keeps the division below from a zero divisor.
        if ((a.north > north) != (b.north > north)) {
            const double x = a.east + (north - a.north) * (b.east - a.east) / (b.north - a.north);
            if (east < x)
                inside = !inside;
        }
        if (radius_ > 0) {
            const double de = b.east - a.east, dn = b.north - a.north;
            const double len2 = de * de + dn * dn;
            double t = 0.0;
            // A repeated vertex gives a zero-length edge; t stays 0 and the distance is taken to
            // that vertex.
            if (len2 > 0)
                t = std::clamp(((east - a.east) * de + (north - a.north) * dn) / len2, 0.0, 1.0);
            const double pe = a.east + t * de - east, pn = a.north + t * dn - north;
            if (pe * pe + pn * pn <= r2)
                return true;
        }
    }
    return inside;
}

// Missing points are skipped, so the result can be shorter than the ring and drop below three
// positions.
std::vector<PlanPosition> ring_positions(const std::vector<PointPtr>& ring) {
    std::vector<PlanPosition> out;
    out.reserve(ring.size());
    for (const PointPtr& p : ring)
        if (p)
            out.push_back({p->east, p->north});
    return out;
}

bool point_in_contour(double x, double y, const std::vector<PointPtr>& ring) {
    if (ring.size() < 3)
        return false;
    return RingInsideTest(ring_positions(ring), 1e-07).contains(PlanPosition{x, y});
}

bool point_in_polygon(double north, double east, const std::vector<PointPtr>& ring) {
    if (ring.size() < 3)
        return false;
    // With no radius the outline follows the crossing rule: on an upright square the west and
    // south sides count as inside, the east and north sides do not.
    return RingInsideTest(ring_positions(ring), 0.0).contains(PlanPosition{east, north});
}

// ---- intersection test ------------------------------------------------------------

bool tin_segments_intersect(const PlanPosition& a, const PlanPosition& b, const PlanPosition& c,
                            const PlanPosition& d) {
    // The orientations are cross products, so this band is an area: along a 1000 m segment it
    // amounts to an offset of 1e-12 m.
    constexpr double eps = 1e-09;
    auto sign = [](double v) { return v > eps ? 1 : (v < -eps ? -1 : 0); };
    auto on_segment = [](const PlanPosition& p, const PlanPosition& q, const PlanPosition& r) {
        // r within the bounding box of p, q widened by eps
        return std::min(p.east, q.east) - eps <= r.east && r.east <= std::max(p.east, q.east) + eps &&
               std::min(p.north, q.north) - eps <= r.north && r.north <= std::max(p.north, q.north) + eps;
    };
    const double o1 = plan_orient(a, b, c), o2 = plan_orient(a, b, d);
    const double o3 = plan_orient(c, d, a), o4 = plan_orient(c, d, b);
    if (std::fabs(o1) <= eps && on_segment(a, b, c))
        return true;
    if (std::fabs(o2) <= eps && on_segment(a, b, d))
        return true;
    if (std::fabs(o3) <= eps && on_segment(c, d, a))
        return true;
    if (std::fabs(o4) <= eps && on_segment(c, d, b))
        return true;
    // Collinear segments that do not touch reach this line with four zero signs and give false.
    return sign(o1) != sign(o2) && sign(o3) != sign(o4);
}
