#include "exchange/geojson_writer.h"

#include "core/support/numbers.h"
#include "core/symbols/area_patterns.h"

#include <cmath>
#include <string>
#include <vector>

namespace geojson_export {
namespace {

struct Pos3 {
    double e, n, h;
    bool operator==(const Pos3& o) const { return e == o.e && n == o.n && h == o.h; }
};

// Constant texts, quoted once.
struct Texts {
    JsonKey type{"type"}, features{"features"}, geometry{"geometry"},
        coordinates{"coordinates"}, properties{"properties"}, name{"name"},
        description{"description"}, layer{"layer"}, symbol{"symbol"}, fill_rgb{"fill_rgb"},
        linetype{"linetype"}, radius_m{"radius_m"}, diameter_m{"diameter_m"};
};

std::string quoted(const char* text) { return json_quoted(text); }

// The writer of one collection: features go straight to the stream writer.
class CollectionWriter {
public:
    explicit CollectionWriter(JsonSink& sink) : w_(sink, 2) {}

    WriteResult run(const ProjectDocument& doc);

private:
    // ---- values
    void number(double v) { w_.number(v, "a coordinate or size of the plan"); }
    void text(const QString& s) { w_.string(s); }
    void position(const Pos3& p) {
        w_.begin_array();
        number(p.e);
        number(p.n);
        number(p.h);
        w_.end_array();
    }
    void position2(double e, double n) {
        w_.begin_array();
        number(e);
        number(n);
        w_.end_array();
    }

    // ---- features
    void begin_feature(const std::string& geometry_type) {
        w_.begin_object();
        w_.key(t_.type);
        w_.dumped_value(feature_);
        w_.key(t_.geometry);
        w_.begin_object();
        w_.key(t_.type);
        w_.dumped_value(geometry_type);
        w_.key(t_.coordinates);
    }
    void begin_properties() {
        w_.end_object();  // geometry
        w_.key(t_.properties);
        w_.begin_object();
    }
    void end_feature() {
        w_.end_object();  // properties
        w_.end_object();  // feature
    }
    void property(const JsonKey& key, const std::string& dumped) {
        w_.key(key);
        w_.dumped_value(dumped);
    }
    void tags(const std::string& layer, const std::string* symbol = nullptr) {
        property(t_.layer, layer);
        if (symbol)
            property(t_.symbol, *symbol);
    }

    void line_feature(const std::vector<Pos3>& line) {
        begin_feature(line_string_);
        w_.begin_array();
        for (const Pos3& p : line)
            position(p);
        w_.end_array();
        begin_properties();
    }
    void polygon_feature(const std::vector<Pos3>& ring) {
        begin_feature(polygon_);
        w_.begin_array();
        w_.begin_array();
        for (const Pos3& p : ring)
            position(p);
        w_.end_array();
        w_.end_array();
        begin_properties();
    }
    void segment_feature(double e1, double n1, double e2, double n2) {
        begin_feature(line_string_);
        w_.begin_array();
        position({e1, n1, 0.0});
        position({e2, n2, 0.0});
        w_.end_array();
        begin_properties();
    }
    void point_feature(const Pos3& p) {
        begin_feature(point_);
        position(p);
        begin_properties();
    }

    // ---- groups
    void points(const ProjectDocument& doc);
    void boundaries(const ProjectDocument& doc);
    void contours(const ProjectDocument& doc);
    void tin(const ProjectDocument& doc);
    void structural_lines(const ProjectDocument& doc);
    // The tags of an area kind: the layer, the outline's symbol (none for forest and
    // grass) and the symbols of the pattern's parts.
    struct AreaTags {
        std::string layer;
        const std::string* outline = nullptr;
        std::vector<std::string> parts;
    };
    void areas(AreaSymbolKind kind, const ProjectDocument& doc, const AreaTags& tags);
    void pattern(AreaSymbolKind kind, const AreaPattern& p, const AreaTags& tags);
    void disc(const PlanPosition& centre, double radius, int corners);
    struct LineKind {
        std::string layer, fill, upper, lower, stroke;
        bool circles = false;
    };
    void line_symbols(const std::vector<LineSymbol>& list, const LineKind& kind);
    void grid(const ProjectDocument& doc);

    JsonStreamWriter w_;
    Texts t_;
    double k_ = 1.0;
    WriteResult result_;
    const std::string feature_ = quoted("Feature");
    const std::string point_ = quoted("Point");
    const std::string line_string_ = quoted("LineString");
    const std::string polygon_ = quoted("Polygon");
};

Pos3 pos3(const PointPtr& p) { return {p->east, p->north, p->height}; }

std::vector<Pos3> positions(const std::vector<PointPtr>& points) {
    std::vector<Pos3> out;
    out.reserve(points.size() + 1);
    for (const PointPtr& p : points)
        out.push_back(pos3(p));
    return out;
}

// The positions of the points, closed by the first one unless the last already equals it.
std::vector<Pos3> closed_ring(const std::vector<PointPtr>& points) {
    std::vector<Pos3> ring = positions(points);
    if (!ring.empty() && !(ring.back() == ring.front()))
        ring.push_back(ring.front());
    return ring;
}

void CollectionWriter::points(const ProjectDocument& doc) {
    for (const PointPtr& p : doc.points) {
        point_feature(pos3(p));
        w_.key(t_.name);
        text(p->name);
        w_.key(t_.description);
        text(p->annotation);
        end_feature();
    }
}

void CollectionWriter::boundaries(const ProjectDocument& doc) {
    const std::string layer = quoted("Boundary");
    for (const SurfaceBoundary& b : doc.completed_contours) {
        const std::vector<Pos3> line = closed_ring(b);
        if (line.size() < 2)
            continue;
        line_feature(line);
        tags(layer);
        end_feature();
    }
}

void CollectionWriter::contours(const ProjectDocument& doc) {
    const std::string index = quoted("Index"), thin = quoted("Contour");
    std::vector<Pos3> line;
    for (const ElevationContour& c : doc.elevation_contours)
        for (const Polyline& poly : c.polylines) {
            if (poly.size() < 2)
                continue;
            line.clear();
            for (const PlanVertex& v : poly)
                line.push_back({v.x(), v.y(), c.elevation});
            line_feature(line);
            tags(c.thick ? index : thin);
            end_feature();
        }
}

void CollectionWriter::tin(const ProjectDocument& doc) {
    const std::string layer = quoted("TIN");
    std::vector<Pos3> ring(4);
    for (const TinTriangle& tri : doc.tin_triangles) {
        if (!tri[0] || !tri[1] || !tri[2])
            continue;
        for (int i = 0; i < 3; ++i)
            ring[std::size_t(i)] = pos3(tri[std::size_t(i)]);
        ring[3] = ring[0];
        polygon_feature(ring);
        tags(layer);
        end_feature();
    }
}

void CollectionWriter::structural_lines(const ProjectDocument& doc) {
    const std::string layer = quoted("Structural");
    for (const StructuralLine& s : doc.structural_lines) {
        if (s.base.size() < 2)
            continue;
        line_feature(positions(s.base));
        tags(layer);
        end_feature();
    }
}

void CollectionWriter::areas(AreaSymbolKind kind, const ProjectDocument& doc, const AreaTags& tags) {
    for (const AreaSymbol& a : area_list(doc, kind)) {
        if (a.contour.size() < 3)
            continue;
        const std::vector<Pos3> ring = closed_ring(a.contour);
        if (ring.size() < 4)
            continue;  // A, B, A: no ring of four positions, and nothing inside it
        polygon_feature(ring);
        this->tags(tags.layer, tags.outline);
        end_feature();
        const AreaPattern p = build_area_pattern(kind, PatternSink::GeoJson, area_outline(a), k_);
        if (p.refused())
            ++result_.refused_areas;
        else
            pattern(kind, p, tags);
    }
}

// A disc as a ring of `corners` positions from due east counter-clockwise, closed by the
// first again.
void CollectionWriter::disc(const PlanPosition& centre, double radius, int corners) {
    constexpr double kTwoPi = 6.283185307179586;
    begin_feature(polygon_);
    w_.begin_array();
    w_.begin_array();
    for (int j = 0; j <= corners; ++j) {
        const double a = kTwoPi * double(j % corners) / double(corners);
        position({centre.east + radius * std::cos(a), centre.north + radius * std::sin(a), 0.0});
    }
    w_.end_array();
    w_.end_array();
    begin_properties();
}

void CollectionWriter::pattern(AreaSymbolKind kind, const AreaPattern& p, const AreaTags& tags) {
    const std::string& layer = tags.layer;
    switch (kind) {
    case AreaSymbolKind::Forest: {
        const double diameter = 2.0 * k_;
        for (const PlanPosition& node : p.nodes) {
            point_feature({node.east, node.north, 0.0});
            this->tags(layer, &tags.parts[0]);
            w_.key(t_.diameter_m);
            number(diameter);
            end_feature();
        }
        return;
    }
    case AreaSymbolKind::Grass:
        for (const PatternSegment& s : p.segments) {
            segment_feature(s.a.east, s.a.north, s.b.east, s.b.north);
            this->tags(layer, &tags.parts[0]);
            end_feature();
        }
        return;
    case AreaSymbolKind::Stone:
        for (const PatternTriangle& t : p.triangles) {
            polygon_feature({{t[0].east, t[0].north, 0.0},
                             {t[1].east, t[1].north, 0.0},
                             {t[2].east, t[2].north, 0.0},
                             {t[0].east, t[0].north, 0.0}});
            this->tags(layer, &tags.parts[0]);
            end_feature();
        }
        return;
    case AreaSymbolKind::Bush: {
        // Per node: the centre, then each satellite's larger and smaller disc.
        std::size_t i = 0;
        for (const PatternCircle& c : p.circles) {
            const std::size_t in_node = i++ % std::size_t(p.circles_per_node);
            disc(c.centre, c.radius, 64);
            this->tags(layer, &tags.parts[in_node == 0 ? 0 : in_node % 2 == 1 ? 1 : 2]);
            end_feature();
        }
        return;
    }
    case AreaSymbolKind::Lawn:
        for_each_in_motif_order(
            p,
            [&](const PatternSegment& s) {
                segment_feature(s.a.east, s.a.north, s.b.east, s.b.north);
                this->tags(layer, &tags.parts[0]);
                end_feature();
            },
            [&](const PatternCircle& c) {
                disc(c.centre, c.radius, 32);
                this->tags(layer, &tags.parts[1]);
                end_feature();
            },
            [](const PatternTriangle&) {});
        return;
    }
}

void CollectionWriter::line_symbols(const std::vector<LineSymbol>& list, const LineKind& kind) {
    const std::string dashed = quoted("DASHED");
    const std::string circle = quoted("slope_fort_circle");
    for (const LineSymbol& s : list) {
        if (s.upper.size() >= 2 && s.lower.size() >= 2) {
            std::vector<Pos3> line = positions(s.upper);
            for (auto it = s.lower.rbegin(); it != s.lower.rend(); ++it)
                line.push_back(pos3(*it));
            if (!(line.back() == line.front()))
                line.push_back(line.front());
            begin_feature(polygon_);
            w_.begin_array();
            w_.begin_array();
            for (const Pos3& p : line)
                position2(p.e, p.n);
            w_.end_array();
            w_.end_array();
            begin_properties();
            tags(kind.layer, &kind.fill);
            w_.key(t_.fill_rgb);
            w_.begin_array();
            for (int i = 0; i < 3; ++i)
                w_.integer(254);
            w_.end_array();
            end_feature();
        }
        if (s.upper.size() >= 2) {
            line_feature(positions(s.upper));
            tags(kind.layer, &kind.upper);
            end_feature();
        }
        if (s.lower.size() >= 2) {
            line_feature(positions(s.lower));
            tags(kind.layer, &kind.lower);
            property(t_.linetype, dashed);
            end_feature();
        }
        for (const Stroke& st : s.strokes) {
            segment_feature(st[0], st[1], st[2], st[3]);
            tags(kind.layer, &kind.stroke);
            end_feature();
        }
        if (!kind.circles)
            continue;
        for (const SymbolCircle& c : s.circles) {
            point_feature({c.e, c.n, 0.0});
            tags(kind.layer, &circle);
            w_.key(t_.radius_m);
            number(c.r);
            end_feature();
        }
    }
}

void CollectionWriter::grid(const ProjectDocument& doc) {
    if (doc.grid_nodes.empty())
        return;
    const double d = parse_number_or(doc.properties.survey_scale, 1000.0);
    const double half = 6.0 * d / 1000.0 / 2.0;
    const std::string layer = quoted("Grid"), symbol = quoted("grid_cross");
    for (const GridNode& g : doc.grid_nodes) {
        segment_feature(g.east - half, g.north, g.east + half, g.north);
        tags(layer, &symbol);
        end_feature();
        segment_feature(g.east, g.north - half, g.east, g.north + half);
        tags(layer, &symbol);
        end_feature();
    }
}

WriteResult CollectionWriter::run(const ProjectDocument& doc) {
    k_ = symbol_scale_factor(doc.properties.survey_scale);
    w_.begin_object();
    w_.key(t_.type);
    w_.dumped_value(quoted("FeatureCollection"));
    w_.key(t_.features);
    w_.begin_array();

    points(doc);
    boundaries(doc);
    contours(doc);
    tin(doc);
    structural_lines(doc);

    const std::string vegetation = quoted("Vegetation");
    const std::string stones_area = quoted("stones_area"), bush_area = quoted("bush_area"),
                      lawn_area = quoted("lawn_area");
    areas(AreaSymbolKind::Forest, doc, {vegetation, nullptr, {quoted("tree")}});
    areas(AreaSymbolKind::Grass, doc, {quoted("Grass"), nullptr, {quoted("grass_stroke")}});
    areas(AreaSymbolKind::Stone, doc, {quoted("Stones"), &stones_area, {quoted("stone_triangle")}});

    const auto kind = [](const char* layer, const char* prefix, bool circles) {
        const std::string p(prefix);
        return LineKind{quoted(layer),
                        quoted((p + "_fill").c_str()),
                        quoted((p + "_upper").c_str()),
                        quoted((p + "_lower").c_str()),
                        quoted((p + "_stroke").c_str()),
                        circles};
    };
    line_symbols(doc.cliff_symbols, kind("Cliff", "cliff", false));
    line_symbols(doc.rock_symbols, kind("Rock", "rock", false));
    line_symbols(doc.slope_symbols, kind("Slope", "slope", false));
    line_symbols(doc.slope_fortified_symbols, kind("Slope", "slope_fort", true));

    areas(AreaSymbolKind::Bush, doc,
          {vegetation, &bush_area, {quoted("bush_center"), quoted("bush_second"), quoted("bush_third")}});
    areas(AreaSymbolKind::Lawn, doc, {vegetation, &lawn_area, {quoted("lawn_blade"), quoted("lawn_dot")}});

    grid(doc);

    w_.end_array();
    w_.end_object();
    w_.finish();
    return result_;
}

}  // namespace

WriteResult write_collection(JsonSink& sink, const ProjectDocument& doc) {
    return CollectionWriter(sink).run(doc);
}

WriteResult write_geojson(const QString& path, const ProjectDocument& doc) {
    SaveFileSink sink(path);
    const WriteResult result = write_collection(sink, doc);
    sink.commit();
    return result;
}

}  // namespace geojson_export
