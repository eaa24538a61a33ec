#pragma once

// The random survey of the TIN benchmarks: n points over 2 km by 2 km at survey-sized
// coordinates with a smooth terrain, scattered at random or on a jittered grid.

#include "core/models/point.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace bench {

inline std::vector<PointPtr> synthetic_points(long long n, bool grid, unsigned long long seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<PointPtr> points;
    points.reserve(std::size_t(n));
    const double e0 = 512000.0, n0 = 6123000.0, size = 2000.0;
    const long long side = std::max(1LL, (long long)std::ceil(std::sqrt(double(n))));
    const double spacing = size / double(side);
    for (long long k = 0; k < n; ++k) {
        double e, no;
        if (grid) {
            const long long row = k / side, col = k % side;
            e = e0 + (double(col) + 0.5 + 0.5 * (unit(rng) - 0.5)) * spacing;
            no = n0 + (double(row) + 0.5 + 0.5 * (unit(rng) - 0.5)) * spacing;
        } else {
            e = e0 + unit(rng) * size;
            no = n0 + unit(rng) * size;
        }
        const double h = 100.0 + 20.0 * std::sin(e / 150.0) * std::cos(no / 170.0) + unit(rng);
        points.push_back(make_point(QString::number(k + 1), no, e, h));
    }
    return points;
}

}  // namespace bench
