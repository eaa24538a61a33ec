/*
 * Turns survey records into flat lists of world geometry for drawing: points, distinct triangle
 * sides, structural lines with their generated points, and grid crosses. Each builder returns a
 * new payload by value and keeps no state between calls, so LayerCache::update can hold the result
 * until its key changes. Null points are skipped. Triangle sides are matched by coordinates
 * rounded to integer keys, not by point identity.
 */
#include "canvas/layer_caches.h"

#include "core/support/numbers.h"

#include <cmath>
#include <unordered_set>

namespace {

// The six-decimal key of a coordinate as an integer count of micrometres. Away from
// a half the product rounds the same way as the decimal rounding; at a half (or for
// huge values) the exact decimal rounding decides.
std::int64_t micro_key(double v) {
    const double scaled = v * 1e6;
    // Below 1e7 the product stays under 1e13, where doubles lie about 0.002 apart, so its error
    // cannot cross the 0.01 band around a half. 12.3456784 gives key 12345678; -1.2345678 has
    // floor -1234568 and fraction 0.2, so its key is -1234568.
    if (std::fabs(v) < 1e7) {
        const double fl = std::floor(scaled);
        const double frac = scaled - fl;
        if (std::fabs(frac - 0.5) > 0.01)
            return static_cast<std::int64_t>(frac < 0.5 ? fl : fl + 1.0);
    }
    return static_cast<std::int64_t>(std::llround(round6(v) * 1e6));
}

struct EdgeKey {
    std::int64_t e1, n1, e2, n2;
    bool operator==(const EdgeKey& o) const {
        return e1 == o.e1 && n1 == o.n1 && e2 == o.e2 && n2 == o.n2;
    }
};

struct EdgeKeyHash {
    // The mixing depends on order, so the two ends must be put in a fixed order before the key is
    // made.
    std::size_t operator()(const EdgeKey& k) const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::int64_t v : {k.e1, k.n1, k.e2, k.n2}) {
            h ^= static_cast<std::uint64_t>(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};

}  // namespace

std::vector<PointEntry> build_points_payload(const std::vector<PointPtr>& points) {
    std::vector<PointEntry> out;
    out.reserve(points.size());
    // A skipped null shifts what follows, so an entry's index need not match its index in
    // `points`.
    for (const PointPtr& p : points)
        if (p)
            out.push_back(PointEntry{p, QPointF(p->east, p->north)});
    return out;
}

std::vector<TinEdge> build_tin_edges(const std::vector<TinTriangle>& triangles) {
    std::vector<TinEdge> out;
    out.reserve(triangles.size() * 3 / 2 + 16);
    std::unordered_set<EdgeKey, EdgeKeyHash> seen;
    seen.reserve(triangles.size() * 2 + 16);
    for (const TinTriangle& t : triangles) {
        if (!t[0] || !t[1] || !t[2])
            continue;
        for (int i = 0; i < 3; ++i) {
            const Point& a = *t[i];
            const Point& b = *t[(i + 1) % 3];
            std::int64_t ae = micro_key(a.east), an = micro_key(a.north);
            std::int64_t be = micro_key(b.east), bn = micro_key(b.north);
            // The end with the smaller east, then the smaller north, goes first: (2, 1)-(1, 5) and
            // its reverse get the same key.
            EdgeKey key = (ae < be || (ae == be && an <= bn)) ? EdgeKey{ae, an, be, bn}
                                                               : EdgeKey{be, bn, ae, an};
            if (!seen.insert(key).second)
                continue;
            out.push_back(TinEdge{QPointF(a.east, a.north), QPointF(b.east, b.north)});
        }
    }
    return out;
}

StructuralPayload build_structural_payload(const std::vector<StructuralLine>& lines) {
    StructuralPayload out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const StructuralLine& line = lines[i];
        if (line.base.size() >= 2) {
            StructuralBase base;
            // The index counts `lines`, because `bases` leaves some records out.
            base.index = static_cast<int>(i);
            for (const PointPtr& p : line.base)
                if (p)
                    base.polyline << QPointF(p->east, p->north);
            // Checked again after the nulls are dropped: three entries with two nulls leave one
            // point and no base.
            if (base.polyline.size() >= 2)
                out.bases.push_back(std::move(base));
        }
        for (const PointPtr& p : line.generated)
            if (p)
                out.generated.push_back(
                    GeneratedPointEntry{p->name, p->height, QPointF(p->east, p->north)});
    }
    return out;
}

std::vector<GridCross> build_grid_crosses(const std::vector<GridNode>& nodes,
                                          const QString& scale_text) {
    // A scale of 500 gives arms of 6 x 500 / 1000 / 2 = 1.5 m.
    const double d = parse_number_or(scale_text, 1000.0);
    const double half = 6.0 * d / 1000.0 / 2.0;
    std::vector<GridCross> out;
    out.reserve(nodes.size());
    for (const GridNode& n : nodes)
        out.push_back(GridCross{QPointF(n.east, n.north), half});
    return out;
}
