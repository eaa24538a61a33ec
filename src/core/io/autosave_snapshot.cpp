/*
 * Streams a project's properties and points as one JSON object, either into a string or into a
 * file that is replaced on commit. Both entry points go through write_snapshot, so the same input
 * gives the same text in either place. The walk is a single pass that throws at the first bad
 * point, which leaves the rest unwritten.
 */
#include "core/io/autosave_snapshot.h"

#include "core/io/json_stream_writer.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace {

void write_snapshot(JsonSink& sink, const ProjectDocument& doc, const LocalDateTime& when) {
    const ProjectProperties& p = doc.properties;
    JsonStreamWriter w(sink);
    w.begin_object();
    w.key("name");
    w.string(p.project_name);
    w.key("folder");
    w.string(p.project_folder);
    w.key("survey_scale");
    w.string(p.survey_scale);
    w.key("contour_height");
    w.string(p.contour_height);
    w.key("thick_contour_step");
    w.string(p.thick_contour_step);
    w.key("points");
    w.begin_array();
    for (const PointPtr& pt : doc.points) {
        if (!pt)
            throw std::invalid_argument("an empty entry in the points");
        // Checked before the record is opened so that the error can name the point; number() would
        // refuse the value too, but knows only the word "number".
        if (!std::isfinite(pt->north) || !std::isfinite(pt->east) || !std::isfinite(pt->height))
            throw std::domain_error("cannot write a non-finite number (point '" +
                                    pt->name.toStdString() + "')");
        w.begin_object();
        w.key("name");
        w.string(pt->name);
        w.key("north");
        w.number(pt->north);
        w.key("east");
        w.number(pt->east);
        w.key("height");
        w.number(pt->height);
        w.key("annotation");
        w.string(pt->annotation);
        w.end_object();
    }
    w.end_array();
    w.key("created");
    w.string(format_iso_date_time(when));
    w.key("autosave");
    w.boolean(true);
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
    // Must follow write_snapshot, whose finish() hands over the last buffered part of the text.
    sink.commit();
}
