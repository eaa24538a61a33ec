// Document benchmark: the operations whose cost grows with the document and that the
// editing tools run on large plans. Prints one JSON line:
//   delete_500k_of_1m_ms   deleting every other point of 1,000,000 in one command
//   inside_20k_on_4k_ms    20,000 inside tests against a 4,000-vertex ring, one prepared test
//   inside_20k_on_4k_free_ms  the same through the free single-query function
//   link_100k_on_100k_far_ms  opening 100,000 points and a 100,000-vertex boundary with one
//                          point beyond 1e12 m (the boundary vertices linked by position)
//   peak_rss_mb
//
//   document_bench

#include "core/commands/command_stack.h"
#include "core/commands/point_commands.h"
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

double peak_rss_mb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double deletion = delete_half(1000000);
    const auto [prepared, free] = inside_tests(4000, 20000);
    const double link = link_boundary(100000);
    std::printf("{\"delete_500k_of_1m_ms\": %s, \"inside_20k_on_4k_ms\": %s, \"inside_20k_on_4k_free_ms\": %s, "
                "\"link_100k_on_100k_far_ms\": %s, \"peak_rss_mb\": %s}\n",
                format_fixed(deletion, 1).c_str(), format_fixed(prepared, 2).c_str(), format_fixed(free, 1).c_str(),
                format_fixed(link, 1).c_str(), format_fixed(peak_rss_mb(), 0).c_str());
    return 0;
}
