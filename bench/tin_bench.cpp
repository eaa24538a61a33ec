// TIN build benchmark: loads points (a points file or synthetic ones), makes the automatic
// boundary and runs the same build as Surface > Build/Rebuild TIN surface, without a window.
// Prints one JSON line per build with the counts, the times in milliseconds and the peak
// memory so far. The Qhull gate runs on its own thread; "overlapped" is the work done on the
// build's thread meanwhile (triangulate, contours, grid), "wait" the time it then waited for
// the gate's verdict and "tail" the time from the verdict to the stored command.
//
//   tin_bench INPUT [--interval X] [--step T] [--scale D] [--repeat K]
//             [--dump-contours FILE.json] [--dump-tin FILE.json] [--save-project FILE.json]
//   tin_bench --synthetic N [--grid] [--seed S] [same options]
//
// INPUT is a points file (text, DXF or GeoJSON) or a project file (read with the project reader: its
// points, boundaries and contour properties; the TIN is built anew). --save-project
// writes the built plan with the project writer, named and placed after FILE.

#include "actions/app_context.h"
#include "core/support/background_release.h"
#include "core/support/local_clock.h"
#include "core/io/project_file_reader.h"
#include "core/io/project_file_writer.h"
#include "core/support/numbers.h"
#include "actions/shell_port.h"
#include "core/models/project_document.h"
#include "actions/surface_handlers.h"
#include "exchange/point_readers.h"
#include "bench_support.h"
#include "synthetic_survey.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A shell without a window: messages go to standard error, questions take their default.
class BenchShell : public ShellPort {
public:
    QString last_problem;
    GlobalSettings global_settings;

    void show_information(const QString&, const QString&) override {}
    void show_warning(const QString& title, const QString& text) override { problem(title, text); }
    void show_critical(const QString& title, const QString& text) override { problem(title, text); }
    Answer ask_question(const QString&, const QString&, bool, Answer d) override { return d; }
    QString get_open_file_name(const QString&, const QString&, const QString&) override { return {}; }
    QString get_save_file_name(const QString&, const QString&, const QString&) override { return {}; }
    void show_status(const QString&, int) override {}
    QString tr(const QString&, const QString& en, const QString&) const override { return en; }
    GlobalSettings& settings() override { return global_settings; }
    ViewToggles view_toggles() const override { return {}; }

private:
    void problem(const QString& title, const QString& text) {
        last_problem = title + QStringLiteral(": ") + text;
    }
};

class BenchCanvas : public CanvasPort {
public:
    void refresh_view() override {}
    void invalidate_layer_caches() override {}
    void request_repaint() override {}
};

struct Options {
    QString input;
    long long synthetic = -1;
    bool grid = false;
    unsigned long long seed = 1;
    QString interval = QStringLiteral("1");
    QString step = QStringLiteral("5");
    QString scale = QStringLiteral("1000");
    int repeat = 1;
    QString dump_contours;
    QString dump_tin;
    QString save_project;
    bool interval_given = false, step_given = false, scale_given = false;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nusage: tin_bench INPUT|--synthetic N [--grid] [--seed S] [--interval X] "
                 "[--step T] [--scale D] [--repeat K] [--dump-contours FILE] [--dump-tin FILE] "
                 "[--save-project FILE]\n",
                 why);
    std::exit(2);
}

Options parse_options(int argc, char** argv) {
    Options o;
    auto value = [&](int& i) -> QString {
        if (i + 1 >= argc)
            usage("missing value");
        return QString::fromLocal8Bit(argv[++i]);
    };
    auto number = [&](int& i) -> double {
        const QString v = value(i);
        const auto n = parse_number(v);
        if (!n)
            usage("not a number");
        return *n;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--synthetic")
            o.synthetic = (long long)number(i);
        else if (a == "--grid")
            o.grid = true;
        else if (a == "--seed")
            o.seed = (unsigned long long)number(i);
        else if (a == "--interval")
            o.interval = value(i), o.interval_given = true;
        else if (a == "--step")
            o.step = value(i), o.step_given = true;
        else if (a == "--scale")
            o.scale = value(i), o.scale_given = true;
        else if (a == "--save-project")
            o.save_project = value(i);
        else if (a == "--repeat")
            o.repeat = std::max(1, int(number(i)));
        else if (a == "--dump-contours")
            o.dump_contours = value(i);
        else if (a == "--dump-tin")
            o.dump_tin = value(i);
        else if (a.rfind("--", 0) == 0)
            usage("unknown option");
        else if (o.input.isEmpty())
            o.input = QString::fromLocal8Bit(argv[i]);
        else
            usage("more than one input");
    }
    if (o.input.isEmpty() && o.synthetic < 0)
        usage("no input");
    if (o.synthetic >= 0 && !o.input.isEmpty())
        usage("an input file and --synthetic together");
    return o;
}

// The process's peak resident memory so far, in MB.
double peak_rss_mb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::string num(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string ms(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

bool write_file(const QString& path, const std::string& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(text.data(), qint64(text.size())) == qint64(text.size());
}

std::string contours_json(const ProjectDocument& doc) {
    std::string out = "[";
    bool first = true;
    for (const ElevationContour& c : doc.elevation_contours) {
        out += first ? "" : ",";
        first = false;
        out += "{\"elevation\":" + num(c.elevation) + ",\"thick\":" + (c.thick ? "true" : "false") +
               ",\"polylines\":[";
        for (std::size_t k = 0; k < c.polylines.size(); ++k) {
            out += k ? ",[" : "[";
            for (std::size_t v = 0; v < c.polylines[k].size(); ++v) {
                out += v ? ",[" : "[";
                out += num(c.polylines[k][v].x()) + "," + num(c.polylines[k][v].y()) + "]";
            }
            out += "]";
        }
        out += "]}";
    }
    return out + "]\n";
}

std::string tin_json(const ProjectDocument& doc) {
    std::string out = "[";
    bool first = true;
    for (const TinTriangle& t : doc.tin_triangles) {
        out += first ? "[" : ",[";
        first = false;
        for (int k = 0; k < 3; ++k)
            out += std::string(k ? ",[" : "[") + num(t[k]->east) + "," + num(t[k]->north) + "," +
                   num(t[k]->height) + "]";
        out += "]";
    }
    return out + "]\n";
}

// A project file is a JSON object that opens with its "project_info" member; a GeoJSON
// file is an object without one. Only the head is read, since a project can be gigabytes.
bool is_project_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = f.read(4096).trimmed();
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3).trimmed();
    return head.startsWith('{') && head.contains("\"project_info\"");
}

// Writes the plan with the project writer under FILE's name and folder.
bool save_plan(ProjectDocument& doc, const QString& path, FILE* json) {
    const QFileInfo info(path);
    const QString file_name = info.fileName();
    const int dot = file_name.lastIndexOf(QLatin1Char('.'));
    doc.properties.project_name = dot > 0 ? file_name.left(dot) : file_name;
    doc.properties.project_folder = info.absolutePath();
    const auto start = std::chrono::steady_clock::now();
    try {
        write_project_file(path, ProjectFileInput{doc, ViewToggles{}, nullptr, ProjectFileForm::Save, local_now()});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(path), e.what());
        return false;
    }
    const double save_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(json, "{\"saved_project\":\"%s\",\"bytes\":%lld,\"ms\":%s}\n",
                 QFileInfo(path).fileName().toUtf8().constData(), (long long)QFileInfo(path).size(),
                 ms(save_ms).c_str());
    std::fflush(json);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parse_options(argc, argv);

    // The build's own diagnostic lines go to standard error, so that standard output
    // carries only the JSON lines.
    FILE* json = bench::json_stream();

    QTemporaryDir folder;  // the project must count as open; nothing is written there
    ProjectDocument doc;
    doc.properties.project_name = QStringLiteral("tin_bench");
    doc.properties.project_folder = folder.path();
    doc.properties.contour_height = options.interval;
    doc.properties.thick_contour_step = options.step;
    doc.properties.survey_scale = options.scale;
    BenchShell shell;
    BenchCanvas canvas;
    AppContext ctx{doc, shell, canvas};

    const auto load_start = std::chrono::steady_clock::now();
    if (options.synthetic >= 0) {
        doc.points.replace(bench::synthetic_points(options.synthetic, options.grid, options.seed));
    } else if (is_project_file(options.input)) {
        try {
            ProjectFileData project = read_project_file(options.input);
            doc.points.replace(std::move(project.points));
            doc.completed_contours.replace(std::move(project.boundaries));
            if (!options.interval_given)
                doc.properties.contour_height = project.properties.contour_height;
            if (!options.step_given)
                doc.properties.thick_contour_step = project.properties.thick_contour_step;
            if (!options.scale_given)
                doc.properties.survey_scale = project.properties.survey_scale;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(options.input), e.what());
            return 1;
        }
    } else {
        QFile f(options.input);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(options.input));
            return 1;
        }
        const QByteArray bytes = f.readAll();
        PointReadResult read;
        switch (point_file_kind(options.input, bytes)) {
        case PointFileKind::Dxf: read = read_dxf_points(bytes); break;
        case PointFileKind::GeoJson: read = read_geojson_points(bytes, 0); break;
        case PointFileKind::Other:
            read.error = QStringLiteral("neither GeoJSON nor a project file");
            break;
        case PointFileKind::Text: read = read_text_points(bytes); break;
        }
        if (!read.ok) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(options.input), qPrintable(read.error));
            return 1;
        }
        doc.points.replace(std::move(read.points));
    }
    const double load_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - load_start).count();

    if (doc.completed_contours.empty())  // a project file may bring its own boundaries
        menu_surface_create_contour_auto(ctx);
    if (doc.completed_contours.empty()) {
        std::fprintf(stderr, "no boundary: %s\n", qPrintable(shell.last_problem));
        return 1;
    }

    for (int run = 0; run < options.repeat; ++run) {
        TinBuildReport report;
        if (!build_tin_surface(ctx, &report)) {
            std::fprintf(stderr, "build failed: %s\n", qPrintable(shell.last_problem));
            return 1;
        }
        wait_for_background_releases();  // the next build starts with the memory released
        std::size_t polylines = 0, vertices = 0;
        for (const ElevationContour& c : doc.elevation_contours) {
            polylines += c.polylines.size();
            for (const Polyline& p : c.polylines)
                vertices += p.size();
        }
        std::fprintf(json, "{\"points\":%zu,\"triangles\":%d,\"regions\":%d,\"levels\":%zu,\"polylines\":%zu,"
                    "\"contour_vertices\":%zu,\"grid_nodes\":%zu,\"gate_cached\":%s,\"ms\":{\"load\":%s,"
                    "\"gate\":%s,\"triangulate\":%s,\"contours\":%s,\"grid\":%s,\"overlapped\":%s,"
                    "\"wait\":%s,\"tail\":%s,\"total\":%s},\"peak_rss_mb\":%s}\n",
                    doc.points.size(), report.triangles, report.regions, doc.elevation_contours.size(),
                    polylines, vertices, doc.grid_nodes.size(), report.gate_cached ? "true" : "false",
                    ms(load_ms).c_str(), ms(report.gate_ms).c_str(), ms(report.triangulate_ms).c_str(),
                    ms(report.contours_ms).c_str(), ms(report.grid_ms).c_str(),
                    ms(report.overlapped_ms).c_str(), ms(report.wait_ms).c_str(),
                    ms(report.tail_ms).c_str(), ms(report.total_ms).c_str(), ms(peak_rss_mb()).c_str());
        std::fflush(json);
    }

    if (!options.dump_contours.isEmpty() && !write_file(options.dump_contours, contours_json(doc))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(options.dump_contours));
        return 1;
    }
    if (!options.dump_tin.isEmpty() && !write_file(options.dump_tin, tin_json(doc))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(options.dump_tin));
        return 1;
    }
    if (!options.save_project.isEmpty() && !save_plan(doc, options.save_project, json))
        return 1;
    return 0;
}
