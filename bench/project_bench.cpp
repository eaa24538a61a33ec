// Project file benchmark: builds a grid document (side x side points, two triangles per
// grid cell, the outline as a boundary, no triangulation), saves it with the project
// writer, drops it and opens the file with the project reader. Prints one JSON line with
// the sizes, the times in seconds and the peak resident memory of each phase in MB.
//
//   project_bench [--side N] [--out FILE.json] [--keep]      (default N = 1000)
//   project_bench --open-only FILE.json

#include "bench_support.h"
#include "core/support/local_clock.h"
#include "core/support/numbers.h"
#include "core/models/project_document.h"
#include "core/io/project_file_reader.h"
#include "core/io/project_file_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

using bench::peak_rss_mb;
using bench::reset_peak;
using bench::seconds_since;

// Points are stored row by row, so row r, column c sits at index r * side + c. Triangles and
// outline are built from the same PointPtr values as the point list, which main's round-trip check
// relies on.
std::unique_ptr<ProjectDocument> grid_document(int side, const QString& folder) {
    auto doc = std::make_unique<ProjectDocument>();
    doc->properties.project_name = QStringLiteral("проект_бенч");
    doc->properties.project_folder = folder;
    std::vector<PointPtr> points;
    points.reserve(std::size_t(side) * side);
    const double n0 = 6123000.0, e0 = 512000.0, step = 2.0;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const double e = e0 + c * step, n = n0 + r * step;
            // The sine and cosine keep the height between 80 and 120; the last term adds 0 to
            // 0.099, for example 0.033 at r = 1, c = 2, where 7 + 26 = 33.
            const double h = 100.0 + 20.0 * std::sin(e / 150.0) * std::cos(n / 170.0) + 0.001 * ((r * 7 + c * 13) % 100);
            // Names count from 1 along the rows: with side 1000, the first point of the second row
            // is 1001. The text in the last argument is set only where r + c is a multiple of 97,
            // so (0, 0) has it.
            points.push_back(make_point(QString::number(r * side + c + 1), n, e, h,
                                        (r + c) % 97 == 0 ? QStringLiteral("кол") : QString()));
        }
    std::vector<TinTriangle> triangles;
    triangles.reserve(std::size_t(side - 1) * (side - 1) * 2);
    // Reads the local vector by reference, so every use must come before the points are moved into
    // the document.
    auto at = [&](int r, int c) { return points[std::size_t(r) * side + c]; };
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c) {
            // Both triangles share the diagonal from (r, c) to (r + 1, c + 1) and run
            // counterclockwise, with columns going east and rows north. Side 3 gives 2 * 2 * 2 = 8
            // triangles.
            triangles.push_back({at(r, c), at(r, c + 1), at(r + 1, c + 1)});
            triangles.push_back({at(r, c), at(r + 1, c + 1), at(r + 1, c)});
        }
    SurfaceBoundary outline;
    // Each leg starts one past the corner the previous leg ended on, and the last stops before (0,
    // 0). No vertex repeats and the ring isn't closed by a copy of its first point: side 3 gives 3
    // + 2 + 2 + 1 = 8 vertices.
    for (int c = 0; c < side; ++c) outline.push_back(at(0, c));
    for (int r = 1; r < side; ++r) outline.push_back(at(r, side - 1));
    for (int c = side - 2; c >= 0; --c) outline.push_back(at(side - 1, c));
    for (int r = side - 2; r > 0; --r) outline.push_back(at(r, 0));
    doc->points.replace(std::move(points));
    doc->tin_triangles.replace(std::move(triangles));
    doc->completed_contours.replace({std::move(outline)});
    return doc;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int side = 1000;
    QString out;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that lacks its value fails the i + 1 test and ends in the usage message with
        // exit code 2. Sides below 2 are raised to 2, the smallest grid with a cell.
        if (a == "--side" && i + 1 < argc)
            side = std::max(2, int(parse_number_or(QString::fromLocal8Bit(argv[++i]), 1000)));
        else if (a == "--out" && i + 1 < argc)
            out = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--keep")
            keep = true;
        else if (a == "--open-only" && i + 1 < argc) {
            // times the reader alone on an existing file
            const QString path = QString::fromLocal8Bit(argv[++i]);
            // Runs as soon as the option is met, so later arguments are not looked at.
            reset_peak();
            const auto t = std::chrono::steady_clock::now();
            try {
                const ProjectFileData data = read_project_file(path);
                std::printf("{\"points\":%zu,\"triangles\":%zu,\"open_s\":%.2f,\"peak_rss_mb\":%.0f}\n",
                            data.points.size(), data.triangles.size(), seconds_since(t), peak_rss_mb());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "open failed: %s\n", e.what());
                return 1;
            }
            return 0;
        }
        else {
            std::fprintf(stderr, "usage: project_bench [--side N] [--out FILE.json] [--keep] | --open-only FILE.json\n");
            return 2;
        }
    }
    // Must live until main returns: its destructor removes the folder, and the default output file
    // is read back from there.
    QTemporaryDir tmp;
    if (out.isEmpty())
        out = QDir(tmp.path()).filePath(QStringLiteral("проект_бенч.json"));
    const QString folder = QFileInfo(out).absolutePath();

    reset_peak();
    auto t = std::chrono::steady_clock::now();
    std::unique_ptr<ProjectDocument> doc = grid_document(side, folder);
    const double build_s = seconds_since(t);
    const double build_mb = peak_rss_mb();
    // Counted now because the document is gone by the time the reader's result is compared.
    const std::size_t points = doc->points.size(), triangles = doc->tin_triangles.size();

    reset_peak();
    t = std::chrono::steady_clock::now();
    try {
        write_project_file(out, ProjectFileInput{*doc, ViewToggles{}, nullptr, ProjectFileForm::Save, local_now()});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "save failed: %s\n", e.what());
        return 1;
    }
    const double save_s = seconds_since(t);
    const double save_mb = peak_rss_mb();
    const qint64 bytes = QFileInfo(out).size();

    // Done before the clock starts, so freeing the document doesn't count towards open_s.
    doc.reset();  // Open replaces a closed document
    reset_peak();
    t = std::chrono::steady_clock::now();
    ProjectFileData data;
    try {
        data = read_project_file(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "open failed: %s\n", e.what());
        return 1;
    }
    const double open_s = seconds_since(t);
    const double open_mb = peak_rss_mb();
    // The first triangle was built from at(0, 0), so after reading, its first corner must equal
    // the first entry of the point list. The emptiness test has to precede the indexing.
    const bool same = data.points.size() == points && data.triangles.size() == triangles &&
                      data.boundaries.size() == 1 && data.appended_triangle_vertices == 0 &&
                      !data.triangles.empty() && data.triangles[0][0] == data.points[0];

    std::printf("{\"points\":%zu,\"triangles\":%zu,\"file_mb\":%.1f,\"build_s\":%.2f,\"save_s\":%.2f,"
                "\"open_s\":%.2f,\"peak_rss_mb\":{\"build\":%.0f,\"save\":%.0f,\"open\":%.0f},"
                "\"round_trip_ok\":%s}\n",
                points, triangles, double(bytes) / 1e6, build_s, save_s, open_s, build_mb, save_mb, open_mb,
                same ? "true" : "false");
    // Matters only for a file inside the temporary folder; one written elsewhere with --out stays
    // either way.
    if (keep)
        tmp.setAutoRemove(false);
    // A mismatch still prints the JSON line, with round_trip_ok false, and shows in the exit code
    // too.
    return same ? 0 : 1;
}
