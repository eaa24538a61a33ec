#pragma once

// The synthetic survey of the benchmarks: a jittered lattice of points 5 m apart in
// survey-sized coordinates over a smooth terrain, and its triangles (two per cell).

#include "core/models/point.h"
#include "core/models/records.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace bench {

inline constexpr double kLatticeEast = 512000.0, kLatticeNorth = 6170000.0, kLatticeStep = 5.0;

inline double terrain(double e, double n) {
    return 120.0 + 9.0 * std::sin(e / 70.0) * std::cos(n / 55.0) + 0.012 * e - 0.008 * n +
           3.0 * std::sin((e + n) / 23.0);
}

// Rows of ceil(sqrt(n)) points: every row full (side x side points), or with exact_count
// exactly n points, the last row short and triangles only where a cell has four corners.
// Returns the row length.
inline int survey_lattice(int n, bool exact_count, std::vector<PointPtr>& points,
                          std::vector<TinTriangle>& triangles) {
    const int side = std::max(2, int(std::ceil(std::sqrt(double(n)))));
    const int count = exact_count ? std::max(n, 4) : side * side;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> jitter(-1.5, 1.5);
    points.reserve(std::size_t(count));
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side && int(points.size()) < count; ++c) {
            const double e = kLatticeEast + c * kLatticeStep + jitter(rng);
            const double nn = kLatticeNorth + r * kLatticeStep + jitter(rng);
            const double h = terrain(e - kLatticeEast, nn - kLatticeNorth);
            points.push_back(make_point(QString::number(r * side + c + 1), nn, e,
                                        std::round(h * 1000.0) / 1000.0));
        }
    triangles.reserve(std::size_t(side - 1) * (side - 1) * 2);
    for (int r = 0; r + 1 < side && (r + 2) * side <= count; ++r)
        for (int c = 0; c + 1 < side; ++c) {
            const PointPtr& a = points[std::size_t(r * side + c)];
            const PointPtr& b = points[std::size_t(r * side + c + 1)];
            const PointPtr& d = points[std::size_t((r + 1) * side + c)];
            const PointPtr& e = points[std::size_t((r + 1) * side + c + 1)];
            triangles.push_back({a, b, e});
            triangles.push_back({a, e, d});
        }
    return side;
}

}  // namespace bench
