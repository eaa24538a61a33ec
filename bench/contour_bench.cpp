// Contour generator timing on two synthetic surfaces:
//   a jittered-grid TIN of 2,000,000 triangles cut at 50 levels, and
//   a flat TIN of 200,000 triangles whose heights all lie on a level.
//   (and the terrain with a flat square of about 200,000 triangles on a level).
// Prints one JSON line. Options: --repeat K (best of K runs, default 3), --seed S.
#include "core/contours/contours.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

struct Surface {
    std::vector<PointPtr> points;  // kept alive beside the triangles
    std::vector<TinTriangle> triangles;
};

// nx by ny cells of a jittered grid, two triangles per cell with alternating diagonals.
// With patch > 0, a square of patch by patch cells in the middle lies flat at flat_height.
Surface jittered_grid(int nx, int ny, double spacing, unsigned seed, bool flat, double flat_height,
                      int patch = 0) {
    Surface s;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.3 * spacing, 0.3 * spacing);
    std::uniform_real_distribution<double> noise(0.0, 1.0);
    s.points.reserve(std::size_t(nx + 1) * std::size_t(ny + 1));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double e = 512000.0 + i * spacing + jitter(rng);
            const double n = 6123000.0 + j * spacing + jitter(rng);
            const bool in_patch = patch > 0 && std::abs(i - nx / 2) <= patch / 2 && std::abs(j - ny / 2) <= patch / 2;
            const double h = flat || in_patch
                                 ? flat_height
                                 : 100.0 + 24.5 * std::sin(e / 150.0) * std::cos(n / 170.0) + noise(rng);
            s.points.push_back(make_point(QString::number(j * (nx + 1) + i), n, e, h));
        }
    s.triangles.reserve(std::size_t(nx) * std::size_t(ny) * 2);
    auto at = [&](int i, int j) { return s.points[std::size_t(j) * std::size_t(nx + 1) + std::size_t(i)]; };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if ((i + j) % 2 == 0) {
                s.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                s.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            } else {
                s.triangles.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
                s.triangles.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        }
    return s;
}

struct Run {
    double ms = 1e300;
    std::size_t records = 0, polylines = 0, vertices = 0;
};

Run time_generator(const Surface& s, double interval, int repeat) {
    Run best;
    for (int k = 0; k < repeat; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto records = generate_elevation_contours(s.triangles, interval);
        const auto t1 = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        if (ms < best.ms) {
            best.ms = ms;
            best.records = records.size();
            best.polylines = best.vertices = 0;
            for (const auto& r : records) {
                best.polylines += r.polylines.size();
                for (const auto& p : r.polylines)
                    best.vertices += p.size();
            }
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int repeat = 3;
    unsigned seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
    }

    // 1000 x 1000 cells of 2 m: 2,000,000 triangles; heights 75..126 at interval 1.
    const Surface terrain = jittered_grid(1000, 1000, 2.0, seed, false, 0.0);
    double zmin = terrain.points[0]->height, zmax = zmin;
    for (const auto& p : terrain.points) {
        zmin = std::min(zmin, p->height);
        zmax = std::max(zmax, p->height);
    }
    const double interval = 1.0;
    const std::size_t levels = contour_detail::contour_levels(zmin, zmax, interval).size();
    const Run cut = time_generator(terrain, interval, repeat);

    // 250 x 400 cells: 200,000 flat triangles at height 100, on the level 100.
    const Surface flat = jittered_grid(250, 400, 2.0, seed + 1, true, 100.0);
    const Run level = time_generator(flat, 1.0, repeat);

    // The terrain again with a flat square of about 200,000 triangles on the level 100 in
    // its middle: a crowded level beside ordinary contours.
    const Surface patched = jittered_grid(1000, 1000, 2.0, seed + 2, false, 100.0, 316);
    const Run mixed = time_generator(patched, 1.0, repeat);

    std::printf("{\"terrain\":{\"triangles\":%zu,\"levels\":%zu,\"records\":%zu,\"polylines\":%zu,"
                "\"vertices\":%zu,\"ms\":%.1f},"
                "\"flat\":{\"triangles\":%zu,\"records\":%zu,\"polylines\":%zu,\"vertices\":%zu,"
                "\"ms\":%.1f},"
                "\"terrain_with_flat_patch\":{\"triangles\":%zu,\"records\":%zu,\"polylines\":%zu,"
                "\"vertices\":%zu,\"ms\":%.1f}}\n",
                terrain.triangles.size(), levels, cut.records, cut.polylines, cut.vertices, cut.ms,
                flat.triangles.size(), level.records, level.polylines, level.vertices, level.ms,
                patched.triangles.size(), mixed.records, mixed.polylines, mixed.vertices, mixed.ms);
    return 0;
}
