/*
 * Turns a project document into one GeoJSON FeatureCollection. The calling thread opens the
 * collection, walks the record lists in a fixed order and cuts them into jobs; a job formats its
 * features into a string of its own, and the pipeline hands the strings back in submission order
 * to be joined to the main stream. An area whose pattern is large skips the string: the pipeline
 * is drained and the area goes straight into the stream. Jobs keep pointers into the document and
 * read the scale factor and array place without a lock, so these must be set before the first job
 * and stay unchanged until the last piece is joined.
 */
#include "exchange/geojson_writer.h"

#include "core/support/numbers.h"
#include "core/symbols/area_patterns.h"

#include <cmath>
#include <string>
#include <vector>

namespace geojson_export {
namespace {

// The result is finished JSON text, written later through dumped_value().
std::string quoted(const char* text) { return json_quoted(text); }

// About the numbers a pattern primitive writes.
constexpr double kNumbersPerPrimitive = 16.0;

struct Pos3 {
    double e, n, h;
    // Exact, without a tolerance: it decides whether a ring is already closed, so a last point
    // slightly off the first still gets a closing position.
    bool operator==(const Pos3& o) const { return e == o.e && n == o.n && h == o.h; }
};

// The tags of an area kind: the layer, the outline's symbol (none for forest and grass)
// and the symbols of the pattern's parts.
struct AreaTags {
    std::string layer;
    std::string outline;  // empty: none
    // pattern() reads these by index, so their order matters: a bush has its centre at 0 and its
    // satellite discs at 1 and 2, a lawn its blade at 0 and its dot at 1.
    std::vector<std::string> parts;
};

// The tags of a line symbol kind's features.
struct LineKind {
    std::string layer, fill, upper, lower, stroke;
    // Whether line_symbol() also writes the symbol's circles; set for the fortified slope alone.
    bool circles = false;
};

// Builds the symbol names from the prefix: "slope_fort" gives slope_fort_fill, slope_fort_upper,
// slope_fort_lower and slope_fort_stroke. The two slope kinds share the layer "Slope" and differ
// only in these names and in the circles.
LineKind line_kind(const char* layer, const char* prefix, bool circles) {
    const std::string p(prefix);
    return LineKind{quoted(layer),
                    quoted((p + "_fill").c_str()),
                    quoted((p + "_upper").c_str()),
                    quoted((p + "_lower").c_str()),
                    quoted((p + "_stroke").c_str()),
                    circles};
}

// Constant texts, quoted once and shared by every piece of the collection.
struct Texts {
    JsonKey type{"type"}, features{"features"}, geometry{"geometry"},
        coordinates{"coordinates"}, properties{"properties"}, name{"name"},
        description{"description"}, layer{"layer"}, symbol{"symbol"}, fill_rgb{"fill_rgb"},
        linetype{"linetype"}, radius_m{"radius_m"}, diameter_m{"diameter_m"};
    const std::string feature = quoted("Feature"), point = quoted("Point"),
                      line_string = quoted("LineString"), polygon = quoted("Polygon");

    const std::string boundary = quoted("Boundary"), index = quoted("Index"),
                      contour = quoted("Contour"), tin = quoted("TIN"),
                      structural = quoted("Structural"), grid = quoted("Grid"),
                      grid_cross = quoted("grid_cross"), dashed = quoted("DASHED"),
                      fort_circle = quoted("slope_fort_circle"), vegetation = quoted("Vegetation");

    // The tags below copy vegetation, so it must stay declared above them: members are initialised
    // in declaration order.
    const AreaTags forest{vegetation, {}, {quoted("tree")}};
    const AreaTags grass{quoted("Grass"), {}, {quoted("grass_stroke")}};
    const AreaTags stones{quoted("Stones"), quoted("stones_area"), {quoted("stone_triangle")}};
    const AreaTags bush{vegetation, quoted("bush_area"),
                        {quoted("bush_center"), quoted("bush_second"), quoted("bush_third")}};
    const AreaTags lawn{vegetation, quoted("lawn_area"), {quoted("lawn_blade"), quoted("lawn_dot")}};

    const LineKind cliff = line_kind("Cliff", "cliff", false);
    const LineKind rock = line_kind("Rock", "rock", false);
    const LineKind slope = line_kind("Slope", "slope", false);
    const LineKind slope_fort = line_kind("Slope", "slope_fort", true);

    const AreaTags& area_tags(AreaSymbolKind kind) const {
        switch (kind) {
        case AreaSymbolKind::Forest: return forest;
        case AreaSymbolKind::Grass: return grass;
        case AreaSymbolKind::Stone: return stones;
        case AreaSymbolKind::Bush: return bush;
        case AreaSymbolKind::Lawn: return lawn;
        }
        // Reached only by a value that no case names.
        return forest;
    }
};

// Writes features record by record into one stream writer, the collection's own or a
// piece's.
class FeatureWriter {
public:
    // The stream and the texts are held by reference and must outlive this object. k is the symbol
    // scale factor, used to build area patterns and to size the trees.
    FeatureWriter(JsonStreamWriter& w, const Texts& t, double k) : w_(w), t_(t), k_(k) {}

    void point(const PointPtr& p);
    void boundary(const SurfaceBoundary& b);
    void contour_line(const ElevationContour& c, const Polyline& poly);
    void tin_triangle(const TinTriangle& tri);
    void structural_line(const StructuralLine& s);
    // The outline and the pattern of an area; false when the pattern was refused.
    bool area(AreaSymbolKind kind, const AreaSymbol& a);
    void line_symbol(const LineSymbol& s, const LineKind& kind);
    void grid_cross(const GridNode& g, double half);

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
    // Without a height: line_symbol() uses it for the fill, which spans two edges that each carry
    // heights of their own.
    void position2(double e, double n) {
        w_.begin_array();
        number(e);
        number(n);
        w_.end_array();
    }

    // ---- features
    void begin_feature(const std::string& geometry_type) {
        // Stops right after the coordinates key with the geometry object open. The caller must
        // write exactly one value, then call begin_properties(), which closes the geometry, and at
        // last end_feature(); another order unbalances the braces.
        w_.begin_object();
        w_.key(t_.type);
        w_.dumped_value(t_.feature);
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
    // The text is written as it stands, so it must be complete JSON with its quotes, as the
    // members of Texts are.
    void property(const JsonKey& key, const std::string& dumped) {
        w_.key(key);
        w_.dumped_value(dumped);
    }
    // A null symbol leaves that property out, as for boundaries, contours, TIN triangles and
    // structural lines.
    void tags(const std::string& layer, const std::string* symbol = nullptr) {
        property(t_.layer, layer);
        if (symbol)
            property(t_.symbol, *symbol);
    }

    // Returns with the properties object open, as the three helpers after it do, so the caller can
    // add tags before end_feature(). The length is not checked here; callers pass at least two
    // positions.
    void line_feature(const std::vector<Pos3>& line) {
        begin_feature(t_.line_string);
        w_.begin_array();
        for (const Pos3& p : line)
            position(p);
        w_.end_array();
        begin_properties();
    }
    void polygon_feature(const std::vector<Pos3>& ring) {
        begin_feature(t_.polygon);
        // Two arrays, because a Polygon's coordinates are a list of rings; here it holds the
        // exterior ring alone. The ring must arrive closed, with four positions or more.
        w_.begin_array();
        w_.begin_array();
        for (const Pos3& p : ring)
            position(p);
        w_.end_array();
        w_.end_array();
        begin_properties();
    }
    void segment_feature(double e1, double n1, double e2, double n2) {
        begin_feature(t_.line_string);
        w_.begin_array();
        // Callers have only plan coordinates for strokes, pattern segments and grid crosses, so
        // the height is written as 0.
        position({e1, n1, 0.0});
        position({e2, n2, 0.0});
        w_.end_array();
        begin_properties();
    }
    void point_feature(const Pos3& p) {
        begin_feature(t_.point);
        position(p);
        begin_properties();
    }

    void pattern(AreaSymbolKind kind, const AreaPattern& p, const AreaTags& tags);
    void disc(const PlanPosition& centre, double radius, int corners);

    JsonStreamWriter& w_;
    const Texts& t_;
    const double k_;
};

// Needs a point that is not null; tin_triangle() tests its corners before it calls this.
Pos3 pos3(const PointPtr& p) { return {p->east, p->north, p->height}; }

std::vector<Pos3> positions(const std::vector<PointPtr>& points) {
    std::vector<Pos3> out;
    // One place more than the points, so that closed_ring() and the fill in line_symbol() can
    // close the ring without another allocation in the simplest case.
    out.reserve(points.size() + 1);
    for (const PointPtr& p : points)
        out.push_back(pos3(p));
    return out;
}

// The positions of the points, closed by the first one unless the last already equals it.
std::vector<Pos3> closed_ring(const std::vector<PointPtr>& points) {
    std::vector<Pos3> ring = positions(points);
    // A, B, C becomes A, B, C, A, while A, B, C, A stays as it is. A single point equals itself
    // and stays single, and an empty list stays empty; callers test the size afterwards.
    if (!ring.empty() && !(ring.back() == ring.front()))
        ring.push_back(ring.front());
    return ring;
}

void FeatureWriter::point(const PointPtr& p) {
    point_feature(pos3(p));
    w_.key(t_.name);
    // Name and annotation are free text and go through the stream's string writer, unlike the
    // fixed tags, which were quoted in advance.
    text(p->name);
    w_.key(t_.description);
    text(p->annotation);
    end_feature();
}

void FeatureWriter::boundary(const SurfaceBoundary& b) {
    const std::vector<Pos3> line = closed_ring(b);
    // The boundary is a closed LineString, not a Polygon. One point closes onto itself and leaves
    // one position, so it is skipped; two points pass as A, B, A.
    if (line.size() < 2)
        return;
    line_feature(line);
    tags(t_.boundary);
    end_feature();
}

void FeatureWriter::contour_line(const ElevationContour& c, const Polyline& poly) {
    if (poly.size() < 2)
        return;
    // Contour vertices have plan coordinates only, so each position takes the one elevation of its
    // contour.
    std::vector<Pos3> line;
    line.reserve(poly.size());
    for (const PlanVertex& v : poly)
        line.push_back({v.x(), v.y(), c.elevation});
    line_feature(line);
    tags(c.thick ? t_.index : t_.contour);
    end_feature();
}

void FeatureWriter::tin_triangle(const TinTriangle& tri) {
    // A triangle with a missing corner is left out whole, since pos3() reads through the pointers.
    if (!tri[0] || !tri[1] || !tri[2])
        return;
    // Three corners and the first again, the smallest closed ring that GeoJSON allows.
    std::vector<Pos3> ring(4);
    for (int i = 0; i < 3; ++i)
        ring[std::size_t(i)] = pos3(tri[std::size_t(i)]);
    ring[3] = ring[0];
    polygon_feature(ring);
    tags(t_.tin);
    end_feature();
}

void FeatureWriter::structural_line(const StructuralLine& s) {
    if (s.base.size() < 2)
        return;
    // Written open, as the base stands: unlike in boundary(), no closing position is added.
    line_feature(positions(s.base));
    tags(t_.structural);
    end_feature();
}

bool FeatureWriter::area(AreaSymbolKind kind, const AreaSymbol& a) {
    // True although nothing is written: the answer tells only whether a pattern was refused, so a
    // degenerate contour does not raise the count of refused areas.
    if (a.contour.size() < 3)
        return true;
    const std::vector<Pos3> ring = closed_ring(a.contour);
    if (ring.size() < 4)
        return true;  // A, B, A: no ring of four positions, and nothing inside it
    // This local hides the method of the same name, which is why the calls below go through
    // this->.
    const AreaTags& tags = t_.area_tags(kind);
    // The outline is complete before the pattern is built, so a refused pattern still leaves a
    // well-formed feature in the output.
    polygon_feature(ring);
    this->tags(tags.layer, tags.outline.empty() ? nullptr : &tags.outline);
    end_feature();
    // The same kind, sink, outline and scale factor as in the estimate made by
    // CollectionWriter::areas(); keep the two calls in step, or an area may be routed by the size
    // of a different pattern.
    const AreaPattern p = build_area_pattern(kind, PatternSink::GeoJson, area_outline(a), k_);
    if (p.refused())
        return false;
    pattern(kind, p, tags);
    return true;
}

// A disc as a ring of `corners` positions from due east counter-clockwise, closed by the
// first again.
void FeatureWriter::disc(const PlanPosition& centre, double radius, int corners) {
    constexpr double kTwoPi = 6.283185307179586;
    // Returns with the properties object open; the caller adds the tags and ends the feature.
    begin_feature(t_.polygon);
    w_.begin_array();
    w_.begin_array();
    for (int j = 0; j <= corners; ++j) {
        // The remainder brings the last step back to angle 0, so the closing position is computed
        // exactly like the first instead of from a rounded full turn. With 64 corners, j = 16
        // points due north, j = 64 repeats j = 0, and 65 positions are written.
        const double a = kTwoPi * double(j % corners) / double(corners);
        position({centre.east + radius * std::cos(a), centre.north + radius * std::sin(a), 0.0});
    }
    w_.end_array();
    w_.end_array();
    begin_properties();
}

void FeatureWriter::pattern(AreaSymbolKind kind, const AreaPattern& p, const AreaTags& tags) {
    const std::string& layer = tags.layer;
    switch (kind) {
    case AreaSymbolKind::Forest: {
        // A tree is a point with its size as a property, not a ring: a scale factor of 0.5 gives
        // diameter_m 1.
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
            // The first corner is repeated by hand, because polygon_feature() does not close
            // rings.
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
            // The place within the node, which relies on the circles being stored node after node.
            // circles_per_node must be above zero whenever there are circles.
            const std::size_t in_node = i++ % std::size_t(p.circles_per_node);
            disc(c.centre, c.radius, 64);
            // Place 0 takes the centre's symbol, odd places the second and the other even places
            // the third. With five circles per node, places 0 to 4 take parts 0, 1, 2, 1, 2, and
            // the sixth circle starts again at part 0.
            this->tags(layer, &tags.parts[in_node == 0 ? 0 : in_node % 2 == 1 ? 1 : 2]);
            end_feature();
        }
        return;
    }
    case AreaSymbolKind::Lawn:
        // The helper decides how blades and dots follow each other in the file. The triangle
        // callback is empty, so triangles write nothing for a lawn.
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

void FeatureWriter::line_symbol(const LineSymbol& s, const LineKind& kind) {
    // The fill needs both edges, but the parts below are tested separately: a symbol with only one
    // usable edge still gets that edge's line and its strokes.
    if (s.upper.size() >= 2 && s.lower.size() >= 2) {
        std::vector<Pos3> line = positions(s.upper);
        // Along the upper edge and back along the lower one, so that edges running the same way
        // enclose the strip without crossing: upper A, B and lower C, D give A, B, D, C, A.
        for (auto it = s.lower.rbegin(); it != s.lower.rend(); ++it)
            line.push_back(pos3(*it));
        if (!(line.back() == line.front()))
            line.push_back(line.front());
        begin_feature(t_.polygon);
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
        // Only the lower edge carries a linetype; the upper edge has none.
        property(t_.linetype, t_.dashed);
        end_feature();
    }
    for (const Stroke& st : s.strokes) {
        // A stroke holds east and north of its start, then east and north of its end.
        segment_feature(st[0], st[1], st[2], st[3]);
        tags(kind.layer, &kind.stroke);
        end_feature();
    }
    // Circles present in a symbol of another kind are passed over.
    if (!kind.circles)
        return;
    for (const SymbolCircle& c : s.circles) {
        // Written as its centre with a radius property, unlike the pattern discs, which disc()
        // turns into rings.
        point_feature({c.e, c.n, 0.0});
        tags(kind.layer, &t_.fort_circle);
        w_.key(t_.radius_m);
        number(c.r);
        end_feature();
    }
}

// Two separate features per node, the east-west arm and then the north-south arm. half reaches
// from the node to the end of an arm, so an arm is twice that long.
void FeatureWriter::grid_cross(const GridNode& g, double half) {
    segment_feature(g.east - half, g.north, g.east + half, g.north);
    tags(t_.grid, &t_.grid_cross);
    end_feature();
    segment_feature(g.east, g.north - half, g.east, g.north + half);
    tags(t_.grid, &t_.grid_cross);
    end_feature();
}

// A piece of the collection: the text of consecutive features and what it left out.
struct Piece {
    std::string text;
    std::size_t features = 0;
    int refused_areas = 0;
};

// The writer of one collection: the groups in their order, each cut into pieces whose
// features are written on worker threads and joined in order to the one stream.
class CollectionWriter {
public:
    CollectionWriter(JsonSink& sink, const ParallelWrite& parallel)
        : w_(sink, 2), parallel_(parallel), pieces_(parallel, [this](Piece& piece) {
              // Joins run on the calling thread in submission order, so the stream and the result
              // need no lock.
              w_.elements(piece.text, piece.features);
              result_.refused_areas += piece.refused_areas;
          }) {}

    WriteResult run(const ProjectDocument& doc);

private:
    // A job that writes features into a piece of its own; it answers how many areas it
    // wrote with their outline only.
    template <class Write>
    void add_piece(const Write& write) {
        // write is copied into the job, which may run after this call has returned. What it points
        // to, the document's records and the tags in t_, must therefore live until the pipeline is
        // finished.
        pieces_.submit([this, write] {
            Piece piece;
            StringSink sink(piece.text);
            JsonStreamWriter w(sink, place_);
            FeatureWriter features(w, t_, k_);
            piece.refused_areas = write(features);
            // Ends the writing before the piece is returned: the sink refers to this local piece's
            // text.
            piece.features = w.finish_elements();
            return piece;
        });
    }
    // Jobs over the records [0, n) of a list, cut where their weights (about the numbers
    // they write) reach the piece weight; write(features, i) writes record i.
    template <class Weight, class Write>
    void add_ranges(std::size_t n, Weight&& weight, const Write& write) {
        split_by_weight(n, parallel_.piece_weight, weight, [&](std::size_t begin, std::size_t end) {
            // Copies the callback and the bounds, since the job outlives this call. It answers 0
            // because only areas have a pattern that can be refused.
            add_piece([write, begin, end](FeatureWriter& out) {
                for (std::size_t i = begin; i < end; ++i)
                    write(out, i);
                return 0;
            });
        });
    }
    template <class T, class Write>
    void add_list(const std::vector<T>& list, std::size_t weight, const Write& write) {
        // The job keeps the address of the list rather than a copy, so the list must not be
        // changed or moved until the pieces are finished.
        const std::vector<T>* records = &list;
        add_ranges(list.size(), [weight](std::size_t) { return weight; },
                   [records, write](FeatureWriter& out, std::size_t i) { write(out, (*records)[i]); });
    }
    void areas(AreaSymbolKind kind, const ProjectDocument& doc);
    void line_symbols(const std::vector<LineSymbol>& list, const LineKind& kind);

    JsonStreamWriter w_;
    const ParallelWrite parallel_;
    const Texts t_;
    // Set at the start of run() and then only read, as jobs on several threads use it.
    double k_ = 1.0;
    JsonArrayPlace place_;  // of the features
    WriteResult result_;
    OrderedPipeline<Piece> pieces_;  // last: its jobs end before the rest goes
};

// One job per area, and a large pattern is written straight into the stream.
void CollectionWriter::areas(AreaSymbolKind kind, const ProjectDocument& doc) {
    for (const AreaSymbol& area : area_list(doc, kind)) {
        const double primitives = estimated_pattern_primitives(kind, PatternSink::GeoJson, area_outline(area), k_);
        // The estimate is turned into numbers to judge its size: 1,000 primitives weigh 16,000. An
        // estimate above the budget never takes the direct route, however large it is.
        if (primitives <= kPatternBudget && parallel_.streams(kNumbersPerPrimitive * primitives)) {
            // Earlier pieces must be in the stream first, or this area's features would land
            // before theirs. The pipeline accepts further jobs afterwards.
            pieces_.finish();
            FeatureWriter here(w_, t_, k_);
            if (!here.area(kind, area))
                ++result_.refused_areas;
            continue;
        }
        // This address is used after the loop has moved on, so area_list() has to give the
        // document's own list and not a temporary.
        const AreaSymbol* record = &area;
        add_piece([kind, record](FeatureWriter& out) { return out.area(kind, *record) ? 0 : 1; });
    }
}

void CollectionWriter::line_symbols(const std::vector<LineSymbol>& list, const LineKind& kind) {
    const std::vector<LineSymbol>* symbols = &list;
    const LineKind* tags = &kind;
    add_ranges(
        list.size(),
        [symbols](std::size_t i) {
            const LineSymbol& s = (*symbols)[i];
            // An edge point is written twice, with two numbers in the fill and three in its line,
            // rounded up to 6; a stroke has two positions of three. Edges of 10 points each and 5
            // strokes weigh 120 + 30 + 4 = 154. The constant keeps an empty symbol above zero.
            return 6 * (s.upper.size() + s.lower.size()) + 6 * s.strokes.size() + 3 * s.circles.size() + 4;
        },
        [symbols, tags](FeatureWriter& out, std::size_t i) { out.line_symbol((*symbols)[i], *tags); });
}

WriteResult CollectionWriter::run(const ProjectDocument& doc) {
    k_ = symbol_scale_factor(doc.properties.survey_scale);
    w_.begin_object();
    w_.key(t_.type);
    w_.dumped_value(quoted("FeatureCollection"));
    w_.key(t_.features);
    w_.begin_array();
    // Taken while the array is open and before any job is submitted: each job's writer starts from
    // this place, so its text fits into the collection.
    place_ = w_.array_place();

    // Pieces are joined in submission order, so the order of the calls from here on is the order
    // of the features in the file.
    add_list(doc.points, 8, [](FeatureWriter& out, const PointPtr& p) { out.point(p); });
    add_list(doc.completed_contours, 32,
             [](FeatureWriter& out, const SurfaceBoundary& b) { out.boundary(b); });
    for (const ElevationContour& c : doc.elevation_contours) {
        const ElevationContour* level = &c;
        // Each contour's polylines are split by themselves, so a long level can spread over
        // several jobs while a job never mixes two levels. A polyline of 100 vertices weighs 304.
        add_ranges(c.polylines.size(), [level](std::size_t i) { return 3 * level->polylines[i].size() + 4; },
                   [level](FeatureWriter& out, std::size_t i) { out.contour_line(*level, level->polylines[i]); });
    }
    // Twelve numbers: four positions of three.
    add_list(doc.tin_triangles, 12, [](FeatureWriter& out, const TinTriangle& t) { out.tin_triangle(t); });
    add_list(doc.structural_lines, 16,
             [](FeatureWriter& out, const StructuralLine& s) { out.structural_line(s); });

    areas(AreaSymbolKind::Forest, doc);
    areas(AreaSymbolKind::Grass, doc);
    areas(AreaSymbolKind::Stone, doc);
    line_symbols(doc.cliff_symbols, t_.cliff);
    line_symbols(doc.rock_symbols, t_.rock);
    line_symbols(doc.slope_symbols, t_.slope);
    line_symbols(doc.slope_fortified_symbols, t_.slope_fort);
    areas(AreaSymbolKind::Bush, doc);
    areas(AreaSymbolKind::Lawn, doc);

    if (!doc.grid_nodes.empty()) {
        const double d = parse_number_or(doc.properties.survey_scale, 1000.0);
        // Half an arm grows with the survey scale: 1000 gives 3, so the whole arm is 6 long, and
        // 500 gives 1.5.
        const double half = 6.0 * d / 1000.0 / 2.0;
        add_list(doc.grid_nodes, 8, [half](FeatureWriter& out, const GridNode& g) { out.grid_cross(g, half); });
    }

    // The last pieces must be joined before the array is closed, and only then is the count of
    // refused areas final.
    pieces_.finish();
    w_.end_array();
    w_.end_object();
    w_.finish();
    return result_;
}

}  // namespace

WriteResult write_collection(JsonSink& sink, const ProjectDocument& doc, const ParallelWrite& parallel) {
    return CollectionWriter(sink, parallel).run(doc);
}

WriteResult write_geojson(const QString& path, const ProjectDocument& doc, const ParallelWrite& parallel) {
    SaveFileSink sink(path);
    const WriteResult result = write_collection(sink, doc, parallel);
    // Reached only when the whole collection was written; an exception above leaves without a
    // commit.
    sink.commit();
    return result;
}

}  // namespace geojson_export
