// Canvas paint benchmark: renders frames offscreen and prints one JSON line of median
// frame times: pan steps (interaction), pointer moves with the contour raster and the
// kept layers in place, the first pointer move after a view change, pointer moves while
// the bucket and tile jobs run, normal frames after a view change and over a still view,
// the time from the last step of a wheel zoom to the bucket raster, and the memory of the
// rasters and kept layers. A project file (INPUT ending in ".json") is opened exactly as
// File > Open leaves it (its stored TIN, contours, grid, boundaries, structural lines and
// symbols, the fitted view); any other INPUT is a points file, whose TIN, contours and
// grid are built as the surface engine does, like the synthetic lattice.
//
//   canvas_bench INPUT|--synthetic N [--size WxH] [--zoom Z] [--png FILE] [--dark]
//                [--breakdown] [--parallel-min N]   (N huge: every layer on the GUI thread)
#include "actions/project_lifecycle.h"
#include "canvas/contour_rasters.h"
#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/symbol_painters.h"
#include "core/geometry/rings.h"
#include "core/commands/boundary_commands.h"
#include "core/commands/build_tin_command.h"
#include "core/commands/tin_edit_commands.h"
#include "core/tin/tin_builder.h"
#include "exchange/point_readers.h"
#include "survey_lattice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

// A shell with nothing to show: the canvas only reads settings and toggles.
class BenchShell : public ShellPort {
public:
    GlobalSettings s;
    ViewToggles t;
    QString open_path;   // what the open dialog answers
    QString failure;     // the text of the last critical box
    void show_information(const QString&, const QString&) override {}
    void show_warning(const QString&, const QString& text) override { failure = text; }
    void show_critical(const QString&, const QString& text) override { failure = text; }
    Answer ask_question(const QString&, const QString&, bool, Answer a) override { return a; }
    QString get_open_file_name(const QString&, const QString&, const QString&) override {
        return open_path;
    }
    QString get_save_file_name(const QString&, const QString&, const QString&) override { return {}; }
    void show_status(const QString&, int) override {}
    QString tr(const QString& ru, const QString&, const QString&) const override { return ru; }
    GlobalSettings& settings() override { return s; }
    ViewToggles view_toggles() const override { return t; }
    void set_view_toggles(const ViewToggles& toggles) override { t = toggles; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QString input, png;
    int synthetic_n = 0, width = 1600, height = 1000;
    double zoom = 1.0;
    bool zoom_given = false;
    bool dark = false;
    bool breakdown = false;
    long long parallel_min = -1;  // below 0: the canvas's own threshold
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--synthetic" && i + 1 < argc)
            synthetic_n = std::atoi(argv[++i]);
        else if (a == "--size" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (a == "--zoom" && i + 1 < argc)
            zoom = std::atof(argv[++i]), zoom_given = true;
        else if (a == "--png" && i + 1 < argc)
            png = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--dark")
            dark = true;
        else if (a == "--breakdown")
            breakdown = true;
        else if (a == "--parallel-min" && i + 1 < argc)
            parallel_min = std::atoll(argv[++i]);
        else
            input = QString::fromLocal8Bit(argv[i]);
    }
    if (input.isEmpty() && synthetic_n <= 0) {
        std::fprintf(stderr,
                     "usage: canvas_bench INPUT|--synthetic N [--size WxH] [--zoom Z] [--png FILE] [--dark]\n"
                     "       [--breakdown] [--parallel-min N]\n");
        return 2;
    }

    ProjectDocument doc;
    BenchShell shell;
    shell.s.is_dark_theme = dark;
    // Diagnostic lines of the program (Open, refused patterns) go to standard error, so
    // that standard output holds the one JSON line.
    std::cout.rdbuf(std::cerr.rdbuf());
    const bool project = input.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);

    QElapsedTimer build_clock;
    build_clock.start();
    std::vector<PointPtr> points;
    std::vector<TinTriangle> triangles;
    if (synthetic_n > 0) {
        bench::survey_lattice(synthetic_n, false, points, triangles);
    } else if (!project) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(input));
            return 1;
        }
        PointReadResult read = read_text_points(file.readAll());
        if (!read.ok) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(input), qPrintable(read.error));
            return 1;
        }
        points = std::move(read.points);
    }
    DrawingWidget canvas(doc, shell);
    canvas.resize(width, height);
    if (parallel_min >= 0)
        canvas.parallel_layer_min_items = std::size_t(parallel_min);
    if (project) {
        // File > Open itself, answered with the input's path.
        shell.open_path = input;
        open_project(canvas.context());
        if (!shell.failure.isEmpty() || !is_project_open(doc.properties)) {
            std::fprintf(stderr, "cannot open the project %s: %s\n", qPrintable(input),
                         qPrintable(shell.failure));
            return 1;
        }
    } else {
        doc.properties.project_name = QStringLiteral("bench");
        doc.properties.project_folder = QStringLiteral("/tmp");
        doc.points.replace(points);
        if (triangles.empty()) {
            // The automatic boundary (the convex hull) and the constrained build inside it.
            const std::vector<PointPtr> hull = compute_convex_hull_points(points);
            doc.completed_contours.replace({SurfaceBoundary(hull.begin(), hull.end())});
            const TinTriangulation tin =
                triangulate_boundaries(points, doc.completed_contours, doc.locked_edges);
            triangles = triangles_from_triples(points, tin.triples);
        }
        // The build command lays the triangles, the contours and the grid.
        BuildTINCommand build(doc, canvas, triangles);
        build.execute();
    }
    const double build_ms = double(build_clock.elapsed());

    // A project keeps the view Open fitted unless a zoom is asked for.
    if (!project || zoom_given)
        canvas.set_view(zoom, 0.0, 0.0);
    canvas.mouse_position = QPointF(width / 2.0, height / 2.0);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    auto frame = [&] {
        QElapsedTimer t;
        t.start();
        QPainter painter(&image);
        canvas.paintFrame(painter, QRect(0, 0, width, height));
        painter.end();
        return double(t.nsecsElapsed()) / 1e6;
    };
    // Frame kinds, each the median of 20 frames. A "step" moves the view by one pixel,
    // so every layer is painted anew; without a step the frame may use what is kept.
    const double base_zoom = canvas.zoom_factor(), base_x = canvas.offset_x(),
                 base_y = canvas.offset_y();
    bool stepped = false;
    auto step_view = [&] {
        stepped = !stepped;
        canvas.set_view(base_zoom, base_x + (stepped ? 1.0 : 0.0), base_y);
    };
    auto run = [&](bool interacting, bool fast, bool refresh, bool step) {
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            if (refresh)
                canvas.refresh_view();
            if (step)
                step_view();
            canvas._interacting = interacting;
            canvas._fast_path_override = fast;
            times.push_back(frame());
        }
        canvas._interacting = false;
        canvas._fast_path_override = false;
        return median(times);
    };
    auto settle_jobs = [&] {
        canvas.jobs().wait_for_workers();
        QCoreApplication::processEvents();
    };
    const double first_ms = run(false, false, true, false);
    // A pan or wheel step: antialiasing off, light layers only, no contours.
    const double interaction_ms = run(true, false, false, true);
    // The first pointer-move frame after a view change: the kept layers and the
    // interaction raster are painted anew.
    std::vector<double> first_fast_times;
    for (int i = 0; i < 20; ++i) {
        step_view();
        canvas._fast_path_override = true;
        first_fast_times.push_back(frame());
        settle_jobs();
    }
    const double first_fast_ms = median(first_fast_times);
    // Pointer moves over a still view while the bucket and tile jobs of a view run.
    std::vector<double> during_jobs;
    step_view();
    canvas._contour_rasters.drop_all();  // as after a zoom into another bucket
    canvas._fast_path_override = true;
    frame();
    canvas._rebuild_contour_lod_async();
    for (int i = 0; i < 20 && canvas.jobs().in_flight() > 0; ++i)
        during_jobs.push_back(frame());
    const double fast_during_jobs_ms = median(during_jobs);
    settle_jobs();
    // Pointer moves with the raster and the kept layers in place.
    const double fast_ms = run(false, true, false, false);
    canvas._fast_path_override = false;
    const double normal_ms = run(false, false, false, true);
    const double normal_kept_ms = run(false, false, false, false);

    // The bucket raster after the last step of a wheel zoom into another bucket: the
    // interaction phase ends 150 ms after it and the bucket job starts 180 ms after the
    // last repaint.
    canvas.set_view(base_zoom * 1.25, base_x, base_y);
    canvas._begin_interaction();
    frame();
    QElapsedTimer ready_clock;
    ready_clock.start();
    const LodKey lod_key{canvas._scale_bucket(), dark};
    while (!canvas._contour_rasters.lod_cache.count(lod_key) && ready_clock.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    const double rasters_ready_ms = double(ready_clock.nsecsElapsed()) / 1e6;
    canvas._fast_path_override = true;
    frame();  // the interaction raster and the tiles of this view
    settle_jobs();
    canvas._fast_path_override = false;
    const double raster_mb = double(canvas._contour_rasters.bytes()) / (1024.0 * 1024.0);
    const double kept_mb = double(canvas._kept_layers.bytes()) / (1024.0 * 1024.0);
    canvas.set_view(base_zoom, base_x, base_y);
    frame();
    if (!png.isEmpty())
        image.save(png);

    // Normal frames with one layer switched off at a time: what each layer costs.
    QString layers;
    if (breakdown) {
        struct Off { const char* name; bool ViewToggles::*flag; };
        const Off offs[] = {{"tin", &ViewToggles::show_tin_surface},
                            {"contours", &ViewToggles::show_contours},
                            {"points", &ViewToggles::show_points},
                            {"labels", &ViewToggles::show_point_names},
                            {"grid", &ViewToggles::show_grid},
                            {"symbols", &ViewToggles::show_symbols}};
        for (const Off& o : offs) {
            shell.t.*o.flag = false;
            layers += QStringLiteral(", \"normal_without_%1_ms\": %2")
                          .arg(QLatin1String(o.name))
                          .arg(run(false, false, false, true), 0, 'f', 2);
            shell.t.*o.flag = true;
        }
    }
    if (breakdown) {
        // Each painter alone on the normal frame's data.
        PaintContext ctx;
        ctx.state = canvas._build_scene_state();
        ctx.dark = dark;
        ctx.colors = theme_colors(dark);
        ctx.toggles = shell.t;
        ctx.survey_scale = doc.properties.survey_scale;
        auto time_painter = [&](const char* name, auto&& paint) {
            std::vector<double> times;
            for (int i = 0; i < 20; ++i) {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing, true);
                QElapsedTimer t;
                t.start();
                paint(painter);
                times.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            layers += QStringLiteral(", \"paint_%1_ms\": %2").arg(QLatin1String(name)).arg(median(times), 0, 'f', 2);
        };
        const auto& edges = canvas._get_tin_edges();
        const auto& contours = canvas._get_contour_paths();
        const auto& pts = canvas._get_points_cache();
        time_painter("tin", [&](QPainter& p) { paint_tin_edges(p, ctx, edges); });
        time_painter("contours", [&](QPainter& p) { paint_vector_contours(p, ctx, contours); });
        std::vector<ContourPath> thin_only;
        for (const ContourPath& c : contours)
            if (!c.thick)
                thin_only.push_back(c);
        time_painter("thin_contours", [&](QPainter& p) { paint_vector_contours(p, ctx, thin_only); });
        time_painter("points_labels", [&](QPainter& p) { paint_points(p, ctx, pts, {}); });
        PaintContext bare = ctx;
        bare.toggles.show_point_names = false;
        time_painter("points_only", [&](QPainter& p) { paint_points(p, bare, pts, {}); });
        for (AreaSymbolKind kind : kAreaSymbolKinds) {
            const auto& entries = canvas._get_symbol_cache(kind);
            const std::string name = std::string(area_symbol_kind_name(kind)) + "_areas";
            time_painter(name.c_str(), [&](QPainter& p) { paint_area_symbols(p, ctx, entries); });
        }
        const HachureLists hachures = hachure_lists(doc);
        time_painter("hachure_fills", [&](QPainter& p) { paint_hachure_fills(p, ctx, hachures); });
        time_painter("hachure_lines", [&](QPainter& p) { paint_hachure_lines(p, ctx, hachures); });
        const QSize widget(width, height);
        time_painter("contour_raster", [&](QPainter&) {
            paint_contour_raster(contours, ScreenMap(ctx.state), widget, QRect(QPoint(0, 0), widget), 1.0);
        });
    }
    std::size_t contour_paths = canvas._layer_caches.contours.paths().size();
    std::size_t areas = 0, hachures = 0, pattern_primitives = 0;
    for (AreaSymbolKind kind : kAreaSymbolKinds) {
        areas += area_list(doc, kind).size();
        for (const AreaPatternEntry& e : canvas._get_symbol_cache(kind)) {
            pattern_primitives += e.segments.size() + e.circles.size();
            pattern_primitives +=
                std::size_t((e.stones.elementCount() + e.whole_cell_stones.elementCount()) / 4);
        }
    }
    for (const std::vector<LineSymbol>* list : hachure_lists(doc))
        hachures += list->size();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "{\"points\": %zu, \"triangles\": %zu, \"tin_edges\": %zu, \"contour_paths\": %zu, "
        "\"grid_nodes\": %zu, \"areas\": %zu, \"pattern_primitives\": %zu, \"hachures\": %zu, "
        "\"size\": \"%dx%d\", \"zoom\": %g, \"dark\": %s, "
        "\"build_ms\": %.1f, \"interaction_ms\": %.2f, \"fast_path_raster_ms\": %.2f, "
        "\"first_fast_path_after_view_change_ms\": %.2f, \"fast_path_during_jobs_ms\": %.2f, "
        "\"normal_ms\": %.2f, \"normal_kept_ms\": %.2f, \"first_after_refresh_ms\": %.2f, "
        "\"rasters_ready_ms\": %.1f, \"raster_mb\": %.1f, \"kept_layers_mb\": %.1f, "
        "\"peak_rss_mb\": %.1f%s}\n",
        doc.points.size(), doc.tin_triangles.size(), canvas._layer_caches.tin_edges.payload().size(),
        contour_paths, doc.grid_nodes.size(), areas, pattern_primitives, hachures, width, height,
        zoom, dark ? "true" : "false", build_ms, interaction_ms, fast_ms, first_fast_ms,
        fast_during_jobs_ms, normal_ms, normal_kept_ms, first_ms, rasters_ready_ms, raster_mb,
        kept_mb, double(usage.ru_maxrss) / 1024.0,
        qPrintable(layers));
    return 0;
}
