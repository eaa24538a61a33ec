// Export benchmark: opens a project file as File > Open does, writes it in one export
// format with the inputs the menu handler passes (no dialog), then copies the written file
// to OUT.copy in 1 MiB blocks as a yardstick of the disk (the copy is removed again).
// Prints one JSON line:
//   {"format": ..., "ms": {"open": ..., "export": ..., "copy": ...}, "bytes": ..., "peak_rss_mb": ...}
// and exits non-zero with the error text on standard error when opening or the export fails.
//
//   export_bench PROJECT.json FORMAT OUT
//   FORMAT: dxf2010, dxf2007, dxf2004, dxf2000, geojson, obj or pdf

#include "actions/app_context.h"
#include "actions/project_lifecycle.h"
#include "core/commands/canvas_port.h"
#include "core/support/number_format.h"
#include "exchange/dxf_export.h"
#include "exchange/geojson_writer.h"
#include "exchange/obj_writer.h"
#include "exchange/pdf_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A shell without a window: the open dialog answers with the project file, problems are
// kept for the error text.
class BenchShell : public ShellPort {
public:
    QString project_file;
    QString problem;
    GlobalSettings global_settings;
    ViewToggles toggles;

    void show_information(const QString&, const QString&) override {}
    void show_warning(const QString& title, const QString& text) override { note(title, text); }
    void show_critical(const QString& title, const QString& text) override { note(title, text); }
    Answer ask_question(const QString&, const QString&, bool, Answer d) override { return d; }
    QString get_open_file_name(const QString&, const QString&, const QString&) override {
        return project_file;
    }
    QString get_save_file_name(const QString&, const QString&, const QString&) override { return {}; }
    void show_status(const QString&, int) override {}
    QString tr(const QString&, const QString& en, const QString&) const override { return en; }
    GlobalSettings& settings() override { return global_settings; }
    ViewToggles view_toggles() const override { return toggles; }
    void set_view_toggles(const ViewToggles& t) override { toggles = t; }

private:
    void note(const QString& title, const QString& text) {
        if (problem.isEmpty())
            problem = title + QStringLiteral(": ") + text;
    }
};

class BenchCanvas : public CanvasPort {
public:
    void refresh_view() override {}
    void invalidate_layer_caches() override {}
    void request_repaint() override {}
};

// What one export gives back.
struct Outcome {
    bool ok = false;
    QString error;
};

// The formats and the writer call each one makes, as its menu handler makes it (the PDF
// draws what the project's View toggles show).
struct Format {
    const char* name;
    std::function<Outcome(const ProjectDocument&, const ViewToggles&, const QString&)> write;
};

Outcome dxf(const ProjectDocument& doc, const QString& out, DxfVersion version) {
    const DxfExportResult r = export_scene_to_dxf(doc, out, version);
    if (r.status == DxfExportResult::Status::NoWritePermission)
        return {false, QStringLiteral("No write permission for the selected folder.")};
    return {r.ok(), r.error};
}

// A writer that reports its failure by throwing.
template <class Write>
Outcome thrown(Write&& write) {
    try {
        write();
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
}

const std::vector<Format>& formats() {
    using Toggles = ViewToggles;
    static const std::vector<Format> list = {
        {"dxf2010", [](const ProjectDocument& d, const Toggles&, const QString& o) { return dxf(d, o, DxfVersion::R2010); }},
        {"dxf2007", [](const ProjectDocument& d, const Toggles&, const QString& o) { return dxf(d, o, DxfVersion::R2007); }},
        {"dxf2004", [](const ProjectDocument& d, const Toggles&, const QString& o) { return dxf(d, o, DxfVersion::R2004); }},
        {"dxf2000", [](const ProjectDocument& d, const Toggles&, const QString& o) { return dxf(d, o, DxfVersion::R2000); }},
        {"geojson", [](const ProjectDocument& d, const Toggles&, const QString& o) {
             return thrown([&] { geojson_export::write_geojson(o, d); });
         }},
        {"obj", [](const ProjectDocument& d, const Toggles&, const QString& o) {
             return thrown([&] { obj_export::write_obj(o, d.tin_triangles); });
         }},
        {"pdf", [](const ProjectDocument& d, const Toggles& t, const QString& o) {
             return thrown([&] { pdf_export::write_pdf(o, d, t); });
         }},
    };
    return list;
}

// VmHWM of this process in MB.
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

// Copies from to to in 1 MiB blocks; false with the reason on failure.
bool copy_file(const QString& from, const QString& to, QString& error) {
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = in.isOpen() ? out.errorString() : in.errorString();
        return false;
    }
    std::vector<char> block(1 << 20);
    for (;;) {
        const qint64 n = in.read(block.data(), qint64(block.size()));
        if (n < 0) {
            error = in.errorString();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(block.data(), n) != n) {
            error = out.errorString();
            return false;
        }
    }
    return true;
}

int fail(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::string names;
        for (const Format& f : formats())
            names += std::string(names.empty() ? "" : ", ") + f.name;
        std::fprintf(stderr, "usage: export_bench PROJECT.json FORMAT OUT\nFORMAT: %s\n", names.c_str());
        return 2;
    }
    const QString project = QString::fromLocal8Bit(argv[1]);
    const std::string format_name = argv[2];
    const QString out = QString::fromLocal8Bit(argv[3]);
    const Format* format = nullptr;
    for (const Format& f : formats())
        if (format_name == f.name)
            format = &f;
    if (!format)
        return fail(QStringLiteral("unknown format: ") + QString::fromStdString(format_name));

    ProjectDocument doc;
    BenchShell shell;
    BenchCanvas canvas;
    AppContext ctx{doc, shell, canvas};
    shell.project_file = QFileInfo(project).absoluteFilePath();

    auto t = std::chrono::steady_clock::now();
    {
        // Open's own diagnostic line would break the one JSON line of standard output.
        std::ostringstream sink;
        std::streambuf* previous = std::cout.rdbuf(sink.rdbuf());
        open_project(ctx);
        std::cout.rdbuf(previous);
    }
    const double open_ms = ms_since(t);
    if (!is_project_open(doc.properties))
        return fail(shell.problem.isEmpty() ? QStringLiteral("the project did not open") : shell.problem);

    t = std::chrono::steady_clock::now();
    const Outcome outcome = format->write(doc, shell.view_toggles(), out);
    const double export_ms = ms_since(t);
    if (!outcome.ok)
        return fail(QStringLiteral("export failed: ") + outcome.error);
    const qint64 bytes = QFileInfo(out).size();

    const QString copy = out + QStringLiteral(".copy");
    QString error;
    t = std::chrono::steady_clock::now();
    const bool copied = copy_file(out, copy, error);
    const double copy_ms = ms_since(t);
    QFile::remove(copy);
    if (!copied)
        return fail(QStringLiteral("copy failed: ") + error);

    std::printf("{\"format\": \"%s\", \"ms\": {\"open\": %s, \"export\": %s, \"copy\": %s}, \"bytes\": %lld, "
                "\"peak_rss_mb\": %s}\n",
                format->name, format_fixed(open_ms, 1).c_str(), format_fixed(export_ms, 1).c_str(),
                format_fixed(copy_ms, 1).c_str(), (long long)bytes, format_fixed(peak_rss_mb(), 1).c_str());
    return 0;
}
