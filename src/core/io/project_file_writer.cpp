/*
 * Streams a project document to a sink as one JSON object: project_info, graphics, view_settings
 * and, for Save As, settings. Nothing is built up as a tree; write_project_json walks the document
 * once and pushes keys and values in a fixed order through one JsonStreamWriter, with small
 * helpers for point records, symbols and areas. Triangle vertices go through a RecordCache, so a
 * point shared by several triangles is turned into text once. Every failure is an exception that
 * leaves the object half written, which is why write_project_file commits its sink only after the
 * whole text went through.
 */
#include "core/io/project_file_writer.h"

#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace {

// Keys that repeat in every record are built once here and shared; members that occur once per
// file are passed as plain text where they are written.
const JsonKey kName("name"), kNorth("north"), kEast("east"), kHeight("height"),
    kAnnotation("annotation"), kPoints("points"), kPointA("point_a"), kPointB("point_b"),
    kPointC("point_c"), kElevation("elevation"), kPolylines("polylines"), kThick("thick"),
    kBase("base"), kGenerated("generated"), kUpper("upper"), kLower("lower"),
    kStrokes("strokes"), kCircles("circles"), kContour("contour"), kE1("e1"), kN1("n1"),
    kE2("e2"), kN2("n2"), kE("e"), kN("n"), kR("r");

// A coordinate of a point; a non-finite one is refused with the point's name.
void coordinate(JsonStreamWriter& w, const JsonKey& key, double v, const char* field, const Point& p) {
    // Tested before the key goes out, so a refused coordinate never leaves a key without a value,
    // and the message can name both the field and the point.
    if (!std::isfinite(v))
        throw std::domain_error("cannot write a non-finite number (" + std::string(field) +
                                " of point '" + p.name.toStdString() + "')");
    w.key(key);
    w.number(v);
}

void position(JsonStreamWriter& w, const Point& p) {
    coordinate(w, kNorth, p.north, "north", p);
    coordinate(w, kEast, p.east, "east", p);
    coordinate(w, kHeight, p.height, "height", p);
}

// name, north, east, height, annotation
void full_record(JsonStreamWriter& w, const Point& p) {
    w.begin_object();
    w.key(kName);
    w.string(p.name);
    position(w, p);
    w.key(kAnnotation);
    w.string(p.annotation);
    w.end_object();
}

// name, north, east, height
void vertex_record(JsonStreamWriter& w, const Point& p) {
    w.begin_object();
    w.key(kName);
    w.string(p.name);
    position(w, p);
    w.end_object();
}

// north, east, height, name (the boundary vertices of Save)
void boundary_record(JsonStreamWriter& w, const Point& p) {
    w.begin_object();
    position(w, p);
    w.key(kName);
    w.string(p.name);
    w.end_object();
}

// Dumped records of the points of `points`, made once each: a point is a vertex of
// about six triangles.
class RecordCache {
public:
    // Only the index is filled here; the texts stay empty until get first asks for them. full
    // chooses the record for the cache's whole life: with annotation for Save, without it for Save
    // As. Lookup is by address, so two points with equal values keep separate records. The points
    // must not be edited while the cache is in use, since a finished text is not made again.
    RecordCache(const Collection<PointPtr>& points, bool full) : full_(full) {
        index_.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            index_.emplace(points[i].get(), i);  // a point listed twice keeps its first place
        texts_.resize(points.size());
    }
    // The view of a listed point stays valid as long as the cache, because texts_ is not resized
    // after the constructor. A vertex missing from the list is written to scratch_, so its view
    // lasts only until the next unlisted vertex is asked for.
    std::string_view get(const PointPtr& p) {
        const auto it = p ? index_.find(p.get()) : index_.end();
        if (it == index_.end()) {
            scratch_ = make(p);
            return scratch_;
        }
        std::string& t = texts_[it->second];
        // Empty means not made yet; a finished record has at least its braces, so it cannot be
        // mistaken for that.
        if (t.empty())
            t = make(p);
        return t;
    }

private:
    std::string make(const PointPtr& p) const {
        if (!p)
            throw std::invalid_argument("a triangle without a vertex");
        // The record is written as a complete JSON value of its own, with a separate writer and
        // sink, so that dumped_value can later insert the text wherever it is needed. finish has
        // to come before the text is returned.
        std::string text;
        StringSink sink(text);
        JsonStreamWriter w(sink);
        if (full_)
            full_record(w, *p);
        else
            vertex_record(w, *p);
        w.finish();
        return text;
    }
    bool full_;
    std::unordered_map<const Point*, std::size_t> index_;
    std::vector<std::string> texts_;
    std::string scratch_;
};

// Turns an empty pointer into an exception instead of a null dereference. The reference is good
// only while some PointPtr still holds the point.
const Point& deref(const PointPtr& p) {
    if (!p)
        throw std::invalid_argument("a record refers to no point");
    return *p;
}

// Symbols, areas and structural lines use this in both forms, so their vertices carry no
// annotation even in Save. An empty list gives an empty array; an empty pointer throws.
void vertex_array(JsonStreamWriter& w, const std::vector<PointPtr>& pts) {
    w.begin_array();
    for (const PointPtr& p : pts)
        vertex_record(w, deref(p));
    w.end_array();
}

void line_symbols(JsonStreamWriter& w, const char* member, const Collection<LineSymbol>& list,
                  bool with_circles) {
    // An empty list leaves the member out altogether, unlike grid_nodes or contours, which appear
    // as empty arrays.
    if (list.empty())
        return;
    w.key(member);
    w.begin_array();
    for (const LineSymbol& s : list) {
        w.begin_object();
        w.key(kUpper);
        vertex_array(w, s.upper);
        w.key(kLower);
        vertex_array(w, s.lower);
        w.key(kStrokes);
        w.begin_array();
        // A stroke is four numbers in the fixed order e1, n1, e2, n2; the index used here decides
        // which key a number gets.
        for (const Stroke& st : s.strokes) {
            w.begin_object();
            w.key(kE1);
            w.number(st[0], "stroke e1");
            w.key(kN1);
            w.number(st[1], "stroke n1");
            w.key(kE2);
            w.number(st[2], "stroke e2");
            w.key(kN2);
            w.number(st[3], "stroke n2");
            w.end_object();
        }
        w.end_array();
        // Only slope_fortified_symbols asks for circles. There the key is present even when a
        // symbol has none; for the other three lists s.circles is not written.
        if (with_circles) {
            w.key(kCircles);
            w.begin_array();
            for (const SymbolCircle& c : s.circles) {
                w.begin_object();
                w.key(kE);
                w.number(c.e, "circle e");
                w.key(kN);
                w.number(c.n, "circle n");
                w.key(kR);
                w.number(c.r, "circle r");
                w.end_object();
            }
            w.end_array();
        }
        w.end_object();
    }
    w.end_array();
}

// Follows the rule of line_symbols: no areas, no member.
void areas(JsonStreamWriter& w, const char* member, const Collection<AreaSymbol>& list) {
    if (list.empty())
        return;
    w.key(member);
    w.begin_array();
    for (const AreaSymbol& a : list) {
        w.begin_object();
        w.key(kContour);
        vertex_array(w, a.contour);
        w.end_object();
    }
    w.end_array();
}

}  // namespace

// The order of the blocks below is the order of the file, since a streamed key cannot be moved
// afterwards. Each begin needs its end on the path through the code, including the paths that skip
// optional members.
ProjectWriteStats write_project_json(JsonSink& sink, const ProjectFileInput& in) {
    const ProjectDocument& d = in.doc;
    const bool save_as = in.form == ProjectFileForm::SaveAs;
    ProjectWriteStats stats;
    JsonStreamWriter w(sink);
    w.begin_object();

    // project_info
    {
        // Formatted once, so both dates hold the same text; created_date takes the time of this
        // write too.
        const QString stamp = format_date_time(in.when);
        w.key("project_info");
        w.begin_object();
        w.key("name");
        w.string(d.properties.project_name);
        w.key("folder");
        w.string(d.properties.project_folder);
        w.key("survey_scale");
        w.string(d.properties.survey_scale);
        w.key("contour_height");
        w.string(d.properties.contour_height);
        w.key("thick_contour_step");
        w.string(d.properties.thick_contour_step);
        w.key("created_date");
        w.string(stamp);
        w.key("modified_date");
        w.string(stamp);
        w.key("version");
        w.string("1.0");
        w.end_object();
    }

    w.key("graphics");
    w.begin_object();

    // Made only when there are triangles, as without them no record repeats. The triangle loop
    // below uses cache without a test and relies on this same condition.
    std::unique_ptr<RecordCache> cache;
    if (!d.tin_triangles.empty())
        cache = std::make_unique<RecordCache>(d.points, !save_as);

    w.key(kPoints);
    w.begin_array();
    for (const PointPtr& p : d.points) {
        // Save As cannot take these records from the cache: it holds vertex records there, while
        // the points array needs the annotation. In Save, a point used by six triangles is
        // formatted once and inserted seven times, once here and six times below.
        if (cache && !save_as)
            w.dumped_value(cache->get(p));  // Save's triangles repeat these full records
        else
            full_record(w, deref(p));
    }
    w.end_array();

    // These members are present in both forms and hold nothing; no document data goes into them.
    for (const char* empty : {"lines", "polylines", "polygons", "arcs", "circles", "fills", "texts"}) {
        w.key(empty);
        w.begin_array();
        w.end_array();
    }

    w.key("contours");
    w.begin_array();
    for (const SurfaceBoundary& ring : d.completed_contours) {
        // Save As drops a ring of two vertices without an error, so its contours array can be
        // shorter than completed_contours.
        if (save_as && ring.size() < 3)
            continue;
        w.begin_object();
        w.key(kPoints);
        w.begin_array();
        for (const PointPtr& p : ring) {
            // Both forms write the same four values and differ only in key order: name comes first
            // in Save As and last in Save.
            if (save_as)
                vertex_record(w, deref(p));
            else
                boundary_record(w, deref(p));
        }
        w.end_array();
        w.end_object();
    }
    w.end_array();

    w.key("tin_triangles");
    w.begin_array();
    // Taken before the loop. A missing vertex throws and no stats are returned, so whenever the
    // caller gets them the two counts are equal.
    stats.triangles_found = d.tin_triangles.size();
    for (const TinTriangle& t : d.tin_triangles) {
        w.begin_object();
        w.key(kPointA);
        // Each view is handed to the writer before the next get, because two vertices outside
        // d.points would share the same scratch text.
        w.dumped_value(cache->get(t[0]));
        w.key(kPointB);
        w.dumped_value(cache->get(t[1]));
        w.key(kPointC);
        w.dumped_value(cache->get(t[2]));
        w.end_object();
        ++stats.triangles_written;
    }
    w.end_array();

    w.key("contour_lines");
    w.begin_array();
    for (const ElevationContour& c : d.elevation_contours) {
        w.begin_object();
        w.key(kElevation);
        w.number(c.elevation, "contour elevation");
        w.key(kPolylines);
        w.begin_array();
        for (const Polyline& line : c.polylines) {
            w.begin_array();
            for (const PlanVertex& v : line) {
                // A vertex is a bare pair with east first, while point records put north first. A
                // vertex at east 10, north 20 is written as 10, then 20.
                w.begin_array();
                w.number(v.x(), "contour east");
                w.number(v.y(), "contour north");
                w.end_array();
            }
            w.end_array();
        }
        w.end_array();
        w.key(kThick);
        w.boolean(c.thick);
        w.end_object();
    }
    w.end_array();

    if (!d.structural_lines.empty()) {
        w.key("structural_lines");
        w.begin_array();
        for (const StructuralLine& l : d.structural_lines) {
            w.begin_object();
            w.key(kBase);
            // A cliff keeps its place in the array but with both lists empty, so the number and
            // order of records still match the document's lines.
            vertex_array(w, l.is_cliff() ? std::vector<PointPtr>{} : l.base);
            w.key(kGenerated);
            vertex_array(w, l.is_cliff() ? std::vector<PointPtr>{} : l.generated);
            w.end_object();
        }
        w.end_array();
    }

    line_symbols(w, "cliff_symbols", d.cliff_symbols, false);
    line_symbols(w, "rock_symbols", d.rock_symbols, false);
    line_symbols(w, "slope_symbols", d.slope_symbols, false);
    line_symbols(w, "slope_fortified_symbols", d.slope_fortified_symbols, true);

    {
        // Written even when there are no nodes, with east before north.
        w.key("grid_nodes");
        w.begin_array();
        for (const GridNode& n : d.grid_nodes) {
            w.begin_object();
            w.key(kEast);
            w.number(n.east, "grid node east");
            w.key(kNorth);
            w.number(n.north, "grid node north");
            w.end_object();
        }
        w.end_array();
    }

    // The areas go out in this order, each under its own member, and only those lists that have
    // entries appear.
    areas(w, "forest_areas", d.forest_areas);
    areas(w, "grass_areas", d.grass_areas);
    areas(w, "lawn_areas", d.lawn_areas);
    areas(w, "stone_areas", d.stone_areas);
    areas(w, "bush_areas", d.bush_areas);

    w.end_object();  // graphics

    {
        const ViewToggles& t = in.toggles;
        // Both forms write all of these pairs, on or off, in the order of this table; a new stored
        // toggle needs an entry here.
        const std::pair<const char*, bool> toggles[] = {
            {"show_points", t.show_points},
            {"show_point_names", t.show_point_names},
            {"show_point_heights", t.show_point_heights},
            {"show_point_descriptions", t.show_point_descriptions},
            {"show_structure_lines", t.show_structure_lines},
            {"show_surface_contours", t.show_surface_contours},
            {"show_tin_surface", t.show_tin_surface},
            {"show_contours", t.show_contours},
            {"show_symbols", t.show_symbols},
        };
        w.key("view_settings");
        w.begin_object();
        for (const auto& [name, on] : toggles) {
            w.key(name);
            w.boolean(on);
        }
        w.end_object();
    }

    if (save_as) {
        // Save does not look at in.settings, so it may be null there. For Save As the test comes
        // after graphics has already gone to the sink, so a caller using its own sink must discard
        // the text when this throws.
        if (!in.settings)
            throw std::invalid_argument("Save As needs the global settings");
        w.key("settings");
        w.begin_object();
        w.key("autosave_path");
        w.string(in.settings->autosave_path);
        w.key("autosave_interval");
        w.integer(in.settings->autosave_interval);
        w.key("cursor_size");
        w.integer(in.settings->cross_cursor_size);
        w.key("language");
        w.string(in.settings->language);
        w.end_object();
    }

    w.end_object();
    w.finish();
    return stats;
}

// commit stays last: an exception from write_project_json skips it, and the sink is destroyed
// uncommitted.
ProjectWriteStats write_project_file(const QString& path, const ProjectFileInput& input) {
    SaveFileSink sink(path);
    const ProjectWriteStats stats = write_project_json(sink, input);
    sink.commit();
    return stats;
}
