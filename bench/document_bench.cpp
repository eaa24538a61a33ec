// Document benchmark: the operations whose cost grows with the document and that the
// editing tools run on large plans. Prints one JSON line:
//   delete_500k_of_1m_ms   deleting every other point of 1,000,000 in one command
//   inside_20k_on_4k_ms    20,000 inside tests against a 4,000-vertex ring, one prepared test
//   inside_20k_on_4k_free_ms  the same through the free single-query function
//   link_100k_on_100k_far_ms  opening 100,000 points and a 100,000-vertex boundary with one
//                          point beyond 1e12 m (the boundary vertices linked by position)
//   rect_delete_500k_of_1m_ms  the delete-rectangle tool's work on 1,000,000 points: the
//                          points of a rectangle holding half of them, then their deletion
//                          in one command; rect_find_ms is the search alone
//   delete_tin_4k_in_2m_ms the delete-TIN tool's work on a TIN of 2,000,000 triangles: the
//                          4,000-vertex boundary under the click, the triangles whose centroid
//                          lies inside it, and the command that keeps the others (its contour
//                          regeneration included); delete_tin_select_ms is the search alone,
//                          delete_tin_contours_ms the regeneration alone
//   peak_rss_mb
//
//   document_bench

#include "bench_support.h"
#include "core/commands/command_stack.h"
#include "core/commands/point_commands.h"
#include "core/commands/tin_edit_commands.h"
#include "core/contours/contours.h"
#include "core/geometry/plan_selection.h"
#include "core/geometry/rings.h"
#include "core/io/project_file_reader.h"
#include "core/support/number_format.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using bench::ms_since;
using bench::peak_rss_mb;

class NoCanvas : public CanvasPort {
public:
    void refresh_view() override {}
    void invalidate_layer_caches() override {}
    void request_repaint() override {}
};

double delete_half(std::size_t n) {
    ProjectDocument doc;
    NoCanvas canvas;
    std::vector<PointPtr> points, gone;
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        points.push_back(make_point(QString::number(i + 1), 6123000.0 + double(i % 1000), 512000.0 + double(i / 1000), 0));
    for (std::size_t i = 0; i < n; i += 2)
        gone.push_back(points[i]);
    doc.points.replace(std::move(points));
    auto command = std::make_shared<DeleteSelectedPointsCommand>(doc, canvas, std::move(gone));
    const auto t = std::chrono::steady_clock::now();
    if (!execute_command(doc, command) || doc.points.size() != n / 2)
        std::fprintf(stderr, "deletion failed\n");
    return ms_since(t);
}

// A wavy ring of `vertices` vertices about (512000, 6123000), like a survey boundary, and
// `queries` positions over its box.
std::pair<double, double> inside_tests(int vertices, int queries) {
    std::vector<PointPtr> ring;
    const double pi = std::acos(-1.0);
    for (int k = 0; k < vertices; ++k) {
        const double a = 2 * pi * k / vertices, r = 400.0 + 30.0 * std::sin(9 * a);
        ring.push_back(make_point(QString(), 6123000.0 + r * std::sin(a), 512000.0 + r * std::cos(a), 0));
    }
    std::vector<PlanPosition> at;
    for (int q = 0; q < queries; ++q)
        at.push_back({512000.0 - 450.0 + 900.0 * ((q * 7919) % queries) / queries,
                      6123000.0 - 450.0 + 900.0 * ((q * 104729) % queries) / queries});
    int inside_prepared = 0, inside_free = 0;
    auto t = std::chrono::steady_clock::now();
    const RingInsideTest test(ring_positions(ring), 1e-07);
    for (const PlanPosition& p : at)
        inside_prepared += test.contains(p);
    const double prepared = ms_since(t);
    t = std::chrono::steady_clock::now();
    for (const PlanPosition& p : at)
        inside_free += point_in_contour(p.east, p.north, ring);
    const double free = ms_since(t);
    if (inside_prepared != inside_free || inside_prepared == 0)
        std::fprintf(stderr, "inside tests disagree\n");
    return {prepared, free};
}

double link_boundary(int n) {
    std::string text = R"({"graphics": {"points": [)";
    for (int i = 0; i < n; ++i) {
        const double north = i == 0 ? 5e12 : 6123000.0 + 0.5 * (i % 400);
        text += (i ? "," : "") + std::string(R"({"name": "p", "north": )") + format_shortest(north) +
                R"(, "east": )" + format_shortest(512000.0 + 0.5 * (i / 400)) + "}";
    }
    text += R"(], "contours": [{"points": [)";
    for (int i = 0; i < n; ++i)
        text += (i ? "," : "") + std::string(R"({"north": )") + format_shortest(6123000.0 + 0.5 * ((i * 7) % 400) + 0.0004) +
                R"(, "east": )" + format_shortest(512000.0 + 0.5 * ((i / 400) % 250)) + "}";
    text += "]}]}}";
    std::istringstream in(text);
    const auto t = std::chrono::steady_clock::now();
    const ProjectFileData d = read_project_stream(in, QStringLiteral("/tmp"));
    const double ms = ms_since(t);
    if (d.boundaries.size() != 1 || d.boundaries[0].size() != std::size_t(n))
        std::fprintf(stderr, "linking failed\n");
    return ms;
}

// 1,000,000 points on a 1000 by 1000 grid at 1 m; the rectangle takes the western half.
std::pair<double, double> rect_delete_half() {
    ProjectDocument doc;
    NoCanvas canvas;
    std::vector<PointPtr> points;
    const int side = 1000;
    points.reserve(std::size_t(side) * side);
    for (int i = 0; i < side * side; ++i)
        points.push_back(make_point(QString::number(i + 1), 6123000.0 + (i % side), 512000.0 + (i / side), 0));
    doc.points.replace(std::move(points));
    const auto t = std::chrono::steady_clock::now();
    std::vector<PointPtr> found = points_in_rectangle(doc.points, PlanPosition{512000.0 - 0.5, 6123000.0 - 0.5},
                                                      PlanPosition{512000.0 + 499.5, 6123000.0 + 999.5});
    const double find = ms_since(t);
    const std::size_t count = found.size();
    auto command = std::make_shared<DeletePointsInRectCommand>(doc, canvas, std::move(found));
    if (count != 500000u || !execute_command(doc, command) || doc.points.size() != 500000u)
        std::fprintf(stderr, "rectangle deletion failed\n");
    return {ms_since(t), find};
}

struct TinDeletion {
    double total_ms = 0, select_ms = 0, contours_ms = 0;
};

// A grid TIN of 1001 by 1001 points at 1 m (2,000,000 triangles) on a rolling surface
// with contours at 0.5 m, and a wavy 4,000-vertex boundary in its middle.
TinDeletion delete_tin_in_boundary() {
    ProjectDocument doc;
    NoCanvas canvas;
    const int side = 1001;
    std::vector<PointPtr> points;
    points.reserve(std::size_t(side) * side);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            points.push_back(make_point(QString(), 6123000.0 + j, 512000.0 + i,
                                        20.0 + 8.0 * std::sin(i / 90.0) + 6.0 * std::cos(j / 70.0)));
    std::vector<TinTriangle> tin;
    tin.reserve(std::size_t(side - 1) * (side - 1) * 2);
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const PointPtr& a = points[std::size_t(j) * side + i];
            const PointPtr& b = points[std::size_t(j) * side + i + 1];
            const PointPtr& c = points[std::size_t(j + 1) * side + i + 1];
            const PointPtr& d = points[std::size_t(j + 1) * side + i];
            tin.push_back({a, b, c});
            tin.push_back({a, c, d});
        }
    std::vector<PointPtr> ring;
    const double pi = std::acos(-1.0);
    for (int k = 0; k < 4000; ++k) {
        const double a = 2 * pi * k / 4000, r = 300.0 + 25.0 * std::sin(11 * a);
        ring.push_back(make_point(QString(), 6123500.0 + r * std::sin(a), 512500.0 + r * std::cos(a), 0));
    }
    doc.points.replace(std::move(points));
    doc.tin_triangles.replace(std::move(tin));
    doc.completed_contours.replace({ring});

    TinDeletion out;
    const auto t = std::chrono::steady_clock::now();
    const SurfaceBoundary* target = nullptr;
    for (const SurfaceBoundary& b : doc.completed_contours)
        if (point_in_polygon(6123500.0, 512500.0, b)) {
            target = &b;
            break;
        }
    if (!target) {
        std::fprintf(stderr, "no boundary under the click\n");
        return out;
    }
    const RingInsideTest inside(ring_positions(*target), 0.0);
    std::vector<TinTriangle> kept = triangles_with_centroid_outside(doc.tin_triangles, inside);
    out.select_ms = ms_since(t);
    const std::size_t removed = doc.tin_triangles.size() - kept.size();
    if (!execute_command(doc, std::make_shared<DeleteTINInContourCommand>(doc, canvas, std::move(kept))) ||
        removed < 500000)
        std::fprintf(stderr, "TIN deletion failed\n");
    out.total_ms = ms_since(t);
    const auto c = std::chrono::steady_clock::now();
    const auto contours = generate_elevation_contours(doc.tin_triangles, 0.5);
    out.contours_ms = ms_since(c);
    if (contours.empty())
        std::fprintf(stderr, "no contours\n");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double deletion = delete_half(1000000);
    const auto [prepared, free] = inside_tests(4000, 20000);
    const double link = link_boundary(100000);
    const auto [rect_delete, rect_find] = rect_delete_half();
    const TinDeletion tin = delete_tin_in_boundary();
    std::printf("{\"delete_500k_of_1m_ms\": %s, \"inside_20k_on_4k_ms\": %s, \"inside_20k_on_4k_free_ms\": %s, "
                "\"link_100k_on_100k_far_ms\": %s, \"rect_delete_500k_of_1m_ms\": %s, \"rect_find_ms\": %s, "
                "\"delete_tin_4k_in_2m_ms\": %s, \"delete_tin_select_ms\": %s, \"delete_tin_contours_ms\": %s, "
                "\"peak_rss_mb\": %s}\n",
                format_fixed(deletion, 1).c_str(), format_fixed(prepared, 2).c_str(), format_fixed(free, 1).c_str(),
                format_fixed(link, 1).c_str(), format_fixed(rect_delete, 1).c_str(), format_fixed(rect_find, 1).c_str(),
                format_fixed(tin.total_ms, 1).c_str(), format_fixed(tin.select_ms, 1).c_str(),
                format_fixed(tin.contours_ms, 1).c_str(), format_fixed(peak_rss_mb(), 0).c_str());
    return 0;
}
