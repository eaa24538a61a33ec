#include "core/io/autosave_snapshot.h"

#include "core/io/json_stream_writer.h"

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
    sink.commit();
}
