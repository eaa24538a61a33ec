#include "core/io/project_file_writer.h"

#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace {

const JsonKey kName("name"), kNorth("north"), kEast("east"), kHeight("height"),
    kAnnotation("annotation"), kPoints("points"), kPointA("point_a"), kPointB("point_b"),
    kPointC("point_c"), kElevation("elevation"), kPolylines("polylines"), kThick("thick"),
    kBase("base"), kGenerated("generated"), kUpper("upper"), kLower("lower"),
    kStrokes("strokes"), kCircles("circles"), kContour("contour");

std::string utf8(const QString& s) { return s.toStdString(); }

double checked(double v, const char* field, const Point& p) {
    if (!std::isfinite(v))
        throw std::domain_error("cannot write a non-finite number (" + std::string(field) +
                                " of point '" + utf8(p.name) + "')");
    return v;
}

// name, north, east, height, annotation
ordered_json full_record(const Point& p) {
    ordered_json j = ordered_json::object();
    j["name"] = utf8(p.name);
    j["north"] = checked(p.north, "north", p);
    j["east"] = checked(p.east, "east", p);
    j["height"] = checked(p.height, "height", p);
    j["annotation"] = utf8(p.annotation);
    return j;
}

// name, north, east, height
ordered_json vertex_record(const Point& p) {
    ordered_json j = ordered_json::object();
    j["name"] = utf8(p.name);
    j["north"] = checked(p.north, "north", p);
    j["east"] = checked(p.east, "east", p);
    j["height"] = checked(p.height, "height", p);
    return j;
}

// north, east, height, name (the boundary vertices of Save)
ordered_json boundary_record(const Point& p) {
    ordered_json j = ordered_json::object();
    j["north"] = checked(p.north, "north", p);
    j["east"] = checked(p.east, "east", p);
    j["height"] = checked(p.height, "height", p);
    j["name"] = utf8(p.name);
    return j;
}

std::string dump(const ordered_json& j) {
    return j.dump(4, ' ', false, ordered_json::error_handler_t::strict);
}

// Dumped records of the points of `points`, made once each: a point is a vertex of
// about six triangles.
class RecordCache {
public:
    RecordCache(const Collection<PointPtr>& points, bool full) : full_(full) {
        index_.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            index_.emplace(points[i].get(), i);  // a point listed twice keeps its first place
        texts_.resize(points.size());
    }
    std::string_view get(const PointPtr& p) {
        const auto it = p ? index_.find(p.get()) : index_.end();
        if (it == index_.end()) {
            scratch_ = make(p);
            return scratch_;
        }
        std::string& t = texts_[it->second];
        if (t.empty())
            t = make(p);
        return t;
    }

private:
    std::string make(const PointPtr& p) const {
        if (!p)
            throw std::invalid_argument("a triangle without a vertex");
        return dump(full_ ? full_record(*p) : vertex_record(*p));
    }
    bool full_;
    std::unordered_map<const Point*, std::size_t> index_;
    std::vector<std::string> texts_;
    std::string scratch_;
};

const Point& deref(const PointPtr& p) {
    if (!p)
        throw std::invalid_argument("a record refers to no point");
    return *p;
}

void vertex_array(JsonStreamWriter& w, const std::vector<PointPtr>& pts) {
    w.begin_array();
    for (const PointPtr& p : pts)
        w.value(vertex_record(deref(p)));
    w.end_array();
}

void line_symbols(JsonStreamWriter& w, const char* member, const Collection<LineSymbol>& list,
                  bool with_circles) {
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
        for (const Stroke& st : s.strokes) {
            ordered_json j = ordered_json::object();
            j["e1"] = finite_number(st[0], "stroke e1");
            j["n1"] = finite_number(st[1], "stroke n1");
            j["e2"] = finite_number(st[2], "stroke e2");
            j["n2"] = finite_number(st[3], "stroke n2");
            w.value(j);
        }
        w.end_array();
        if (with_circles) {
            w.key(kCircles);
            w.begin_array();
            for (const SymbolCircle& c : s.circles) {
                ordered_json j = ordered_json::object();
                j["e"] = finite_number(c.e, "circle e");
                j["n"] = finite_number(c.n, "circle n");
                j["r"] = finite_number(c.r, "circle r");
                w.value(j);
            }
            w.end_array();
        }
        w.end_object();
    }
    w.end_array();
}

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

ProjectWriteStats write_project_json(JsonSink& sink, const ProjectFileInput& in) {
    const ProjectDocument& d = in.doc;
    const bool save_as = in.form == ProjectFileForm::SaveAs;
    ProjectWriteStats stats;
    JsonStreamWriter w(sink);
    w.begin_object();

    // project_info
    {
        const QString stamp = format_date_time(in.when);
        ordered_json info = ordered_json::object();
        info["name"] = utf8(d.properties.project_name);
        info["folder"] = utf8(d.properties.project_folder);
        info["survey_scale"] = utf8(d.properties.survey_scale);
        info["contour_height"] = utf8(d.properties.contour_height);
        info["thick_contour_step"] = utf8(d.properties.thick_contour_step);
        info["created_date"] = utf8(stamp);
        info["modified_date"] = utf8(stamp);
        info["version"] = "1.0";
        w.key("project_info");
        w.value(info);
    }

    w.key("graphics");
    w.begin_object();

    std::unique_ptr<RecordCache> cache;
    if (!d.tin_triangles.empty())
        cache = std::make_unique<RecordCache>(d.points, !save_as);

    w.key(kPoints);
    w.begin_array();
    for (const PointPtr& p : d.points) {
        if (cache && !save_as)
            w.dumped_value(cache->get(p));  // Save's triangles repeat these full records
        else
            w.value(full_record(deref(p)));
    }
    w.end_array();

    for (const char* empty : {"lines", "polylines", "polygons", "arcs", "circles", "fills", "texts"}) {
        w.key(empty);
        w.value(ordered_json::array());
    }

    w.key("contours");
    w.begin_array();
    for (const SurfaceBoundary& ring : d.completed_contours) {
        if (save_as && ring.size() < 3)
            continue;
        w.begin_object();
        w.key(kPoints);
        w.begin_array();
        for (const PointPtr& p : ring)
            w.value(save_as ? vertex_record(deref(p)) : boundary_record(deref(p)));
        w.end_array();
        w.end_object();
    }
    w.end_array();

    w.key("tin_triangles");
    w.begin_array();
    stats.triangles_found = d.tin_triangles.size();
    for (const TinTriangle& t : d.tin_triangles) {
        w.begin_object();
        w.key(kPointA);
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
        w.value(finite_number(c.elevation, "contour elevation"));
        w.key(kPolylines);
        w.begin_array();
        for (const Polyline& line : c.polylines) {
            ordered_json pairs = ordered_json::array();
            for (const PlanVertex& v : line)
                pairs.push_back(ordered_json::array(
                    {finite_number(v.x(), "contour east"), finite_number(v.y(), "contour north")}));
            w.value(pairs);
        }
        w.end_array();
        w.key(kThick);
        w.value(c.thick);
        w.end_object();
    }
    w.end_array();

    if (!d.structural_lines.empty()) {
        w.key("structural_lines");
        w.begin_array();
        for (const StructuralLine& l : d.structural_lines) {
            w.begin_object();
            w.key(kBase);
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
        w.key("grid_nodes");
        w.begin_array();
        for (const GridNode& n : d.grid_nodes) {
            ordered_json j = ordered_json::object();
            j["east"] = finite_number(n.east, "grid node east");
            j["north"] = finite_number(n.north, "grid node north");
            w.value(j);
        }
        w.end_array();
    }

    areas(w, "forest_areas", d.forest_areas);
    areas(w, "grass_areas", d.grass_areas);
    areas(w, "lawn_areas", d.lawn_areas);
    areas(w, "stone_areas", d.stone_areas);
    areas(w, "bush_areas", d.bush_areas);

    w.end_object();  // graphics

    {
        const ViewToggles& t = in.toggles;
        ordered_json v = ordered_json::object();
        v["show_points"] = t.show_points;
        v["show_point_names"] = t.show_point_names;
        v["show_point_heights"] = t.show_point_heights;
        v["show_point_descriptions"] = t.show_point_descriptions;
        v["show_structure_lines"] = t.show_structure_lines;
        v["show_surface_contours"] = t.show_surface_contours;
        v["show_tin_surface"] = t.show_tin_surface;
        v["show_contours"] = t.show_contours;
        v["show_symbols"] = t.show_symbols;
        w.key("view_settings");
        w.value(v);
    }

    if (save_as) {
        if (!in.settings)
            throw std::invalid_argument("Save As needs the global settings");
        ordered_json s = ordered_json::object();
        s["autosave_path"] = utf8(in.settings->autosave_path);
        s["autosave_interval"] = in.settings->autosave_interval;
        s["cursor_size"] = in.settings->cross_cursor_size;
        s["language"] = utf8(in.settings->language);
        w.key("settings");
        w.value(s);
    }

    w.end_object();
    w.finish();
    return stats;
}

ProjectWriteStats write_project_file(const QString& path, const ProjectFileInput& input) {
    SaveFileSink sink(path);
    const ProjectWriteStats stats = write_project_json(sink, input);
    sink.commit();
    return stats;
}
