#pragma once

// Shared fixtures and the TIN invariant for the surface-engine tests.

#include "core/geometry/rings.h"
#include "core/models/records.h"
#include "support/document_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tin_test {

inline double orient(const Point& a, const Point& b, const Point& c) {
    return (b.east - a.east) * (c.north - a.north) - (b.north - a.north) * (c.east - a.east);
}

inline double triangle_area(const TinTriangle& t) { return std::fabs(orient(*t[0], *t[1], *t[2])) / 2.0; }

inline double ring_area(const std::vector<PointPtr>& ring) {
    double a = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& p = *ring[i];
        const Point& q = *ring[(i + 1) % ring.size()];
        a += p.east * q.north - q.east * p.north;
    }
    return std::fabs(a) / 2.0;
}

// The invariant of one boundary's triangle set: each triangle has three distinct vertices
// and a non-zero area (so it is counter-clockwise once oriented), no vertex lies outside
// the boundary, and no edge is shared by more than two triangles.
inline void expect_tin_invariant(const std::vector<TinTriangle>& triangles,
                                 const std::vector<PointPtr>& boundary) {
    std::map<std::pair<const Point*, const Point*>, int> edge_use;
    for (const TinTriangle& t : triangles) {
        ASSERT_TRUE(t[0] && t[1] && t[2]);
        EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) << "repeated vertex";
        TinTriangle ccw = t;
        if (orient(*ccw[0], *ccw[1], *ccw[2]) < 0)
            std::swap(ccw[1], ccw[2]);
        EXPECT_GT(orient(*ccw[0], *ccw[1], *ccw[2]), 0.0) << "degenerate triangle";
        for (const PointPtr& p : t)
            EXPECT_TRUE(point_in_contour(p->east, p->north, boundary))
                << "vertex " << p->name.toStdString() << " outside the boundary";
        for (int k = 0; k < 3; ++k) {
            const Point* a = t[k].get();
            const Point* b = t[(k + 1) % 3].get();
            ++edge_use[{std::min(a, b), std::max(a, b)}];
        }
    }
    for (const auto& [edge, uses] : edge_use)
        EXPECT_LE(uses, 2) << "edge " << edge.first->name.toStdString() << "-"
                           << edge.second->name.toStdString() << " shared by " << uses;
}

// A triangle as the sorted names of its vertices, to compare sets regardless of order.
using NameTriple = std::array<std::string, 3>;
inline NameTriple names_of(const TinTriangle& t) {
    NameTriple n{t[0]->name.toStdString(), t[1]->name.toStdString(), t[2]->name.toStdString()};
    std::sort(n.begin(), n.end());
    return n;
}
inline std::multiset<NameTriple> name_set(const std::vector<TinTriangle>& triangles) {
    std::multiset<NameTriple> s;
    for (const TinTriangle& t : triangles)
        s.insert(names_of(t));
    return s;
}
inline NameTriple tri(const char* a, const char* b, const char* c) {
    NameTriple n{a, b, c};
    std::sort(n.begin(), n.end());
    return n;
}

// Exact equality of contour records, their order and every coordinate (not the index flag).
inline bool same_records(const std::vector<ElevationContour>& a, const std::vector<ElevationContour>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].elevation == b[i].elevation) || a[i].polylines.size() != b[i].polylines.size())
            return false;
        for (std::size_t k = 0; k < a[i].polylines.size(); ++k) {
            const auto& p = a[i].polylines[k];
            const auto& q = b[i].polylines[k];
            if (p.size() != q.size())
                return false;
            for (std::size_t j = 0; j < p.size(); ++j)
                if (!(p[j].x() == q[j].x()) || !(p[j].y() == q[j].y()))
                    return false;
        }
    }
    return true;
}

}  // namespace tin_test
