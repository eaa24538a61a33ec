/*
 * Writes a JSON snapshot of the open project into the autosave folder. perform_autosave checks the
 * settings and the project name, creates the folder if needed and passes the document on; one
 * shared writer produces the same JSON for a file or for a string. Problems with the data are
 * thrown as exceptions, which perform_autosave prints to the console instead of passing on.
 */
#include "core/autosave.h"

#include "core/json_stream_writer.h"
#include "core/project_lifecycle.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

void write_snapshot(JsonSink& sink, const ProjectDocument& doc, const LocalDateTime& when) {
    const ProjectProperties& p = doc.properties;
    JsonStreamWriter w(sink);
    w.begin_object();
    w.key("name");
    w.value(utf8(p.project_name));
    w.key("folder");
    w.value(utf8(p.project_folder));
    w.key("survey_scale");
    w.value(utf8(p.survey_scale));
    w.key("contour_height");
    w.value(utf8(p.contour_height));
    w.key("thick_contour_step");
    w.value(utf8(p.thick_contour_step));
    w.key("points");
    w.begin_array();
    for (const PointPtr& pt : doc.points) {
        if (!pt)
            throw std::invalid_argument("an empty entry in the points");
        // JSON has no form for NaN or infinity, so one such coordinate ends the whole snapshot,
        // and the message names the point.
        if (!std::isfinite(pt->north) || !std::isfinite(pt->east) || !std::isfinite(pt->height))
            throw std::domain_error("cannot write a non-finite number (point '" + utf8(pt->name) + "')");
        ordered_json j = ordered_json::object();
        j["name"] = utf8(pt->name);
        j["north"] = pt->north;
        j["east"] = pt->east;
        j["height"] = pt->height;
        j["annotation"] = utf8(pt->annotation);
        w.value(j);
    }
    w.end_array();
    w.key("created");
    w.value(utf8(format_iso_date_time(when)));
    w.key("autosave");
    w.value(true);
    w.end_object();
    w.finish();
}

}  // namespace

std::string autosave_snapshot_json(const ProjectDocument& doc, const LocalDateTime& when) {
    std::string out;
    StringSink sink(out);
    write_snapshot(sink, doc, when);
    return out;
}

void write_autosave_snapshot(const QString& path, const ProjectDocument& doc,
                             const LocalDateTime& when) {
    SaveFileSink sink(path);
    write_snapshot(sink, doc, when);
    // Reached only after the complete document was written; an exception from write_snapshot skips
    // the commit.
    sink.commit();
}

void perform_autosave(AppContext& ctx) {
    const ProjectProperties& p = ctx.doc.properties;
    // With no project open there is nothing to save, which is not reported as a failure.
    if (!is_project_open(p))
        return;
    try {
        const QString folder = ctx.shell.settings().autosave_path;
        if (folder.trimmed().isEmpty())
            throw std::runtime_error("no autosave folder is set");
        if (!is_usable_project_name(p.project_name))
            throw std::runtime_error("the project name cannot be used as a file name: '" +
                                     utf8(p.project_name) + "'");
        const QDir dir(folder);  // a relative folder is taken from the working directory
        if (!dir.exists() && !QDir().mkpath(dir.absolutePath()))
            throw std::runtime_error("cannot create the folder '" + utf8(dir.absolutePath()) + "'");
        write_autosave_snapshot(dir.filePath(p.project_name + QStringLiteral(".js$")), ctx.doc,
                                local_now());
    } catch (const std::exception& e) {
        std::cout << "Autosave failed: " << e.what() << std::endl;
    }
}

// Limits the setting to 1 to 60 minutes before converting: 0 gives 60000 ms, 5 gives 300000 and 90
// gives 3600000.
int autosave_interval_ms(int minutes) { return std::clamp(minutes, 1, 60) * 60 * 1000; }
