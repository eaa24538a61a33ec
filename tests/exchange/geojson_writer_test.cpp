/*
 * Builds small ProjectDocument plans in memory, writes them as GeoJSON and compares the result
 * with exact text or with the parsed features. Most tests go through write_collection into a
 * string; those about files call write_geojson and read the bytes back. Expected coordinates
 * follow from the plan's scale and the spacing of each area pattern, so a change to a pattern
 * changes the counts and indexes used here. One test also passes the file to ogrinfo and to the
 * point reader, and the last compares output from several workers with that of the calling thread
 * alone.
 */
#include "exchange/geojson_writer.h"

#include "exchange/point_readers.h"
#include "support/external_program.h"
#include "support/mixed_plan.h"
#include "support/temp_cwd.h"
#include "support/test_files.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using geojson_export::write_collection;
using geojson_export::write_geojson;

namespace {

// Takes east before north, the order of GeoJSON coordinates, while make_point takes north first.
// The swap happens here and nowhere else in these helpers.
PointPtr pt(const QString& name, double east, double north, double height = 0.0) {
    return make_point(name, north, east, height);
}

std::string text_of(const ProjectDocument& doc) {
    std::string out;
    StringSink sink(out);
    write_collection(sink, doc);
    return out;
}

// ordered_json keeps members in the order they stand in the text. The default json type sorts its
// keys, which would hide a writer that puts "properties" before "geometry".
nlohmann::ordered_json features_of(const ProjectDocument& doc) {
    return nlohmann::ordered_json::parse(text_of(doc)).at("features");
}

// "layer/symbol:geometry" of every feature, the symbol left out when there is none.
std::vector<std::string> tags(const nlohmann::ordered_json& features) {
    std::vector<std::string> out;
    for (const auto& f : features) {
        const auto& p = f.at("properties");
        // Survey points carry no layer and so show up as "-:Point".
        std::string tag = p.contains("layer") ? p["layer"].get<std::string>() : std::string("-");
        if (p.contains("symbol"))
            tag += "/" + p["symbol"].get<std::string>();
        out.push_back(tag + ":" + f.at("geometry").at("type").get<std::string>());
    }
    return out;
}

// Makes an upper edge along north 0 at height 5, a lower edge along north -3 at height 4 and one
// stroke between them, 1 east of the start. Without with_lower the lower edge has a single point,
// too few for a line or for the closed fill.
LineSymbol line_symbol(double e, bool with_lower = true) {
    LineSymbol s;
    s.upper = {pt("u1", e, 0, 5), pt("u2", e + 10, 0, 5)};
    if (with_lower)
        s.lower = {pt("l1", e, -3, 4), pt("l2", e + 10, -3, 4)};
    else
        s.lower = {pt("l1", e, -3, 4)};
    s.strokes = {{e + 1, 0, e + 1, -3}};
    return s;
}

// The ring is given open, and closing it is left to the writer. Height 7 tells outline vertices
// from pattern parts, which are written at height 0.0.
AreaSymbol area(std::vector<std::pair<double, double>> ring) {
    AreaSymbol a;
    for (auto [e, n] : ring)
        a.contour.push_back(pt("a", e, n, 7));
    return a;
}

}  // namespace

TEST(GeoJsonWriter, EmptyProjectAndTheLayoutOfAFeature) {
    ProjectDocument doc;
    // Compared as raw text because parsing would lose what is checked: the two-space indent, the
    // empty list on one line and the missing newline at the end.
    EXPECT_EQ(text_of(doc), "{\n  \"type\": \"FeatureCollection\",\n  \"features\": []\n}");

    doc.points.push_back(pt(QStringLiteral("Репер 1"), 512345.5, 6123456.25, 100));
    EXPECT_EQ(text_of(doc),
              "{\n"
              "  \"type\": \"FeatureCollection\",\n"
              "  \"features\": [\n"
              "    {\n"
              "      \"type\": \"Feature\",\n"
              "      \"geometry\": {\n"
              "        \"type\": \"Point\",\n"
              "        \"coordinates\": [\n"
              "          512345.5,\n"
              "          6123456.25,\n"
              "          100.0\n"
              "        ]\n"
              "      },\n"
              "      \"properties\": {\n"
              "        \"name\": \"Репер 1\",\n"
              "        \"description\": \"\"\n"
              "      }\n"
              "    }\n"
              "  ]\n"
              "}");
    doc.points[0]->annotation = QStringLiteral("бордюр \"А\"");
    doc.points[0]->east = 1e-05;
    // Quotes are escaped while Cyrillic letters stay as plain UTF-8. A small coordinate may use
    // exponent form, and a whole number such as 100 keeps its ".0" above, so it still reads as a
    // floating-point value.
    const std::string t = text_of(doc);
    EXPECT_NE(t.find("\"description\": \"бордюр \\\"А\\\"\""), std::string::npos) << t;
    EXPECT_NE(t.find("          1e-05,\n"), std::string::npos) << t;
}

TEST(GeoJsonWriter, EveryGroupInItsOrder) {
    ProjectDocument doc;
    const PointPtr a = pt("A", 0, 0, 1), b = pt("B", 10, 0, 2), c = pt("C", 10, 10, 3);
    doc.points = {a, b, c};
    doc.completed_contours.push_back({a, b, c});
    // The last member of the record picks the layer: false gives "Contour" and true gives "Index".
    doc.elevation_contours.push_back({1.5, {{QPointF(0, 1), QPointF(5, 1)}}, false});
    doc.elevation_contours.push_back({5.0, {{QPointF(0, 2), QPointF(5, 2)}}, true});
    doc.tin_triangles.push_back({a, b, c});
    StructuralLine s;
    s.base = {a, c};
    doc.structural_lines.push_back(s);
    StructuralLine cliff_record;
    cliff_record.type = QStringLiteral("cliff");
    cliff_record.upper = {a, b};
    doc.structural_lines.push_back(cliff_record);  // no base: no feature
    // The triangle is far smaller than the spacing of the patterns, so each area gets one node and
    // the list below shows what a node produces: one tree, two grass strokes, three stone
    // triangles, seven bush discs, or two lawn blades and two dots.
    const std::vector<std::pair<double, double>> tiny = {{0, 0}, {0.1, 0}, {0.1, 0.1}};
    doc.forest_areas.push_back(area(tiny));
    doc.grass_areas.push_back(area(tiny));
    doc.stone_areas.push_back(area(tiny));
    doc.cliff_symbols.push_back(line_symbol(0));
    doc.rock_symbols.push_back(line_symbol(20));
    doc.slope_symbols.push_back(line_symbol(40));
    LineSymbol fort = line_symbol(60);
    fort.circles = {{61, -1, 0.25}};
    fort.has_circles = true;
    doc.slope_fortified_symbols.push_back(fort);
    doc.bush_areas.push_back(area(tiny));
    doc.lawn_areas.push_back(area(tiny));
    doc.grid_nodes.push_back({5, 5});

    // The order is that of the writer's groups, not of the calls above. Bush and lawn areas come
    // after the line symbols although forest, grass and stone areas come before them. The fixed
    // indexes used further down, such as 33 for the circle, count along this list.
    const std::vector<std::string> expected = {
        "-:Point", "-:Point", "-:Point",
        "Boundary:LineString",
        "Contour:LineString", "Index:LineString",
        "TIN:Polygon",
        "Structural:LineString",
        // The tiny areas keep the one node at their lower-left corner.
        "Vegetation:Polygon", "Vegetation/tree:Point",
        "Grass:Polygon", "Grass/grass_stroke:LineString", "Grass/grass_stroke:LineString",
        "Stones/stones_area:Polygon", "Stones/stone_triangle:Polygon", "Stones/stone_triangle:Polygon",
        "Stones/stone_triangle:Polygon",
        "Cliff/cliff_fill:Polygon", "Cliff/cliff_upper:LineString", "Cliff/cliff_lower:LineString",
        "Cliff/cliff_stroke:LineString",
        "Rock/rock_fill:Polygon", "Rock/rock_upper:LineString", "Rock/rock_lower:LineString",
        "Rock/rock_stroke:LineString",
        "Slope/slope_fill:Polygon", "Slope/slope_upper:LineString", "Slope/slope_lower:LineString",
        "Slope/slope_stroke:LineString",
        "Slope/slope_fort_fill:Polygon", "Slope/slope_fort_upper:LineString",
        "Slope/slope_fort_lower:LineString", "Slope/slope_fort_stroke:LineString",
        "Slope/slope_fort_circle:Point",
        "Vegetation/bush_area:Polygon", "Vegetation/bush_center:Polygon",
        "Vegetation/bush_second:Polygon", "Vegetation/bush_third:Polygon",
        "Vegetation/bush_second:Polygon", "Vegetation/bush_third:Polygon",
        "Vegetation/bush_second:Polygon", "Vegetation/bush_third:Polygon",
        "Vegetation/lawn_area:Polygon", "Vegetation/lawn_blade:LineString",
        "Vegetation/lawn_blade:LineString", "Vegetation/lawn_dot:Polygon", "Vegetation/lawn_dot:Polygon",
        "Grid/grid_cross:LineString", "Grid/grid_cross:LineString",
    };
    const nlohmann::ordered_json features = features_of(doc);
    EXPECT_EQ(tags(features), expected);
    // Every feature is type, geometry, properties; every geometry type, coordinates.
    for (const auto& f : features) {
        std::vector<std::string> keys, geometry_keys;
        for (const auto& [k, v] : f.items())
            keys.push_back(k);
        for (const auto& [k, v] : f["geometry"].items())
            geometry_keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"type", "geometry", "properties"}));
        EXPECT_EQ(geometry_keys, (std::vector<std::string>{"type", "coordinates"}));
    }
    // The boundary A, B, C closes on A; the TIN ring is 1, 2, 3, 1.
    EXPECT_EQ(features[3]["geometry"]["coordinates"].dump(),
              "[[0.0,0.0,1.0],[10.0,0.0,2.0],[10.0,10.0,3.0],[0.0,0.0,1.0]]");
    EXPECT_EQ(features[6]["geometry"]["coordinates"].dump(),
              "[[[0.0,0.0,1.0],[10.0,0.0,2.0],[10.0,10.0,3.0],[0.0,0.0,1.0]]]");
    // Contours carry their record's elevation as height.
    EXPECT_EQ(features[4]["geometry"]["coordinates"].dump(), "[[0.0,1.0,1.5],[5.0,1.0,1.5]]");
    // The fortified slope's circle: a point at height 0.0 with its radius.
    const auto& circle = features[33];
    EXPECT_EQ(circle["geometry"]["coordinates"].dump(), "[61.0,-1.0,0.0]");
    EXPECT_EQ(circle["properties"].dump(),
              R"({"layer":"Slope","symbol":"slope_fort_circle","radius_m":0.25})");
    // The tree: a point at the node, height 0.0, diameter 2 k.
    EXPECT_EQ(features[9]["geometry"]["coordinates"].dump(), "[0.0,0.0,0.0]");
    EXPECT_EQ(features[9]["properties"].dump(),
              R"({"layer":"Vegetation","symbol":"tree","diameter_m":2.0})");
}

TEST(GeoJsonWriter, AreaPatternsAtScale1000) {
    const std::vector<std::pair<double, double>> square = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    ProjectDocument doc;
    doc.forest_areas.push_back(area(square));
    nlohmann::ordered_json f = features_of(doc);
    // One outline and six trees. Columns stand 8 apart and rows 12 apart, with every second column
    // shifted by 6, so the 20 by 20 square takes 0 and 12 at east 0, then 6 and 18 at east 8.
    // Nodes on the border, such as (16, 0), are kept.
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[0]["geometry"]["coordinates"].dump(),
              "[[[0.0,0.0,7.0],[20.0,0.0,7.0],[20.0,20.0,7.0],[0.0,20.0,7.0],[0.0,0.0,7.0]]]");
    EXPECT_EQ(f[0]["properties"].dump(), R"({"layer":"Vegetation"})");
    std::string trees;
    for (std::size_t i = 1; i < f.size(); ++i)
        trees += f[i]["geometry"]["coordinates"].dump() + " ";
    EXPECT_EQ(trees, "[0.0,0.0,0.0] [0.0,12.0,0.0] [8.0,6.0,0.0] [8.0,18.0,0.0] [16.0,0.0,0.0] [16.0,12.0,0.0] ");

    // Stones: seven nodes (x = 0 with four rows, x = 12 with three), three whole triangles
    // each, every ring its three vertices and the first again.
    doc = ProjectDocument();
    doc.stone_areas.push_back(area(square));
    f = features_of(doc);
    // The outline plus 7 nodes of 3 triangles: 1 + 21 = 22.
    ASSERT_EQ(f.size(), 22u);
    for (std::size_t i = 1; i < f.size(); ++i) {
        const auto& ring = f[i]["geometry"]["coordinates"][0];
        ASSERT_EQ(ring.size(), 4u);
        EXPECT_EQ(ring[0], ring[3]);
        EXPECT_EQ(ring[0][2].get<double>(), 0.0);
    }
    // The first node's first triangle points north from (0, 0): apex (0, t / 2).
    EXPECT_NEAR(f[1]["geometry"]["coordinates"][0][0][1].get<double>(), 0.8660254038 / 2, 1e-12);

    // Bush discs of 65 positions from due east counter-clockwise, lawn dots of 33.
    doc = ProjectDocument();
    doc.bush_areas.push_back(area(square));
    doc.lawn_areas.push_back(area(square));
    f = features_of(doc);
    // Four bush nodes of 7 discs and six lawn nodes of 4 parts, each group behind its own outline:
    // 1 + 28 + 1 + 24 = 54. The lawn outline is therefore feature 29, its first blades are 30 and
    // 31, and its first dot is 32.
    ASSERT_EQ(f.size(), 1u + 4 * 7 + 1 + 6 * 4);
    const auto& centre = f[1]["geometry"]["coordinates"][0];
    ASSERT_EQ(centre.size(), 65u);
    EXPECT_EQ(centre[0].dump(), "[0.4,0.0,0.0]");
    // The closing position must equal the first exactly, not just nearly, or the ring would not
    // count as closed. A last vertex computed from the sine and cosine of a full turn could differ
    // in its final digits.
    EXPECT_EQ(centre[64], centre[0]);
    // With 64 steps to the circle, step 16 is a quarter turn. Finding it due north of the node,
    // not due south, proves the counter-clockwise direction.
    EXPECT_NEAR(centre[16][0].get<double>(), 0.0, 1e-15);
    EXPECT_NEAR(centre[16][1].get<double>(), 0.4, 1e-15);
    const auto& second = f[2]["geometry"]["coordinates"][0];  // radius 0.3 at 1.2 m, -12 degrees
    // The first vertex lies due east of the disc's own centre: 1.2 times the cosine of 12 degrees
    // is about 1.1738, and the radius of 0.3 brings it to about 1.4738.
    EXPECT_NEAR(second[0][0].get<double>(), 1.2 * std::cos(-12 * M_PI / 180) + 0.3, 1e-12);
    const auto& dot = f[32]["geometry"]["coordinates"][0];
    EXPECT_EQ(f[32]["properties"]["symbol"], "lawn_dot");
    ASSERT_EQ(dot.size(), 33u);
    EXPECT_NEAR(dot[0][0].get<double>(), -0.7 + 0.1, 1e-12);
    // The blade runs from the node for 1.2 at 60 degrees: 1.2 times 0.5 is 0.6 east, and 1.2 times
    // 0.8660 is about 1.0392 north.
    EXPECT_EQ(f[30]["geometry"]["coordinates"].dump(),
              "[[0.0,0.0,0.0],[0.6,1.0392304845413263,0.0]]");
}

TEST(GeoJsonWriter, RefusedPatternLeavesTheOutlineAndIsCounted) {
    // A forest of 100 km by 100 km at scale 1000 would need about 100 million trees.
    ProjectDocument doc;
    doc.forest_areas.push_back(area({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}}));
    // A small area follows the refused one to show that a refusal concerns its own area only. This
    // one still gets its tree, and the count stays at 1.
    doc.forest_areas.push_back(area({{0, 0}, {1, 0}, {1, 1}}));
    std::string out;
    StringSink sink(out);
    EXPECT_EQ(write_collection(sink, doc).refused_areas, 1);
    EXPECT_EQ(tags(nlohmann::ordered_json::parse(out)["features"]),
              (std::vector<std::string>{"Vegetation:Polygon", "Vegetation:Polygon", "Vegetation/tree:Point"}));
}

TEST(GeoJsonWriter, LineSymbolParts) {
    ProjectDocument doc;
    // The first symbol is complete. The second lacks a usable lower edge, so its fill and lower
    // line are left out while the upper line and the stroke remain.
    doc.cliff_symbols.push_back(line_symbol(0));
    doc.cliff_symbols.push_back(line_symbol(100, false));  // one lower point
    const std::string text = text_of(doc);
    const nlohmann::ordered_json features = nlohmann::ordered_json::parse(text)["features"];
    EXPECT_EQ(tags(features),
              (std::vector<std::string>{"Cliff/cliff_fill:Polygon", "Cliff/cliff_upper:LineString",
                                        "Cliff/cliff_lower:LineString", "Cliff/cliff_stroke:LineString",
                                        "Cliff/cliff_upper:LineString", "Cliff/cliff_stroke:LineString"}));
    // The mask: upper in order, lower reversed, closed, in two dimensions; the fill as integers.
    EXPECT_EQ(features[0]["geometry"]["coordinates"].dump(),
              "[[[0.0,0.0],[10.0,0.0],[10.0,-3.0],[0.0,-3.0],[0.0,0.0]]]");
    // The reversed lower edge keeps the mask simple: from (10, 0) it goes straight down to (10,
    // -3). In stored order it would jump to (0, -3) and the ring would cross itself.
    EXPECT_EQ(features[0]["properties"].dump(),
              R"({"layer":"Cliff","symbol":"cliff_fill","fill_rgb":[254,254,254]})");
    EXPECT_NE(text.find("\"fill_rgb\": [\n          254,\n          254,\n          254\n        ]"),
              std::string::npos);
    EXPECT_EQ(features[2]["properties"].dump(),
              R"({"layer":"Cliff","symbol":"cliff_lower","linetype":"DASHED"})");
    EXPECT_EQ(features[2]["geometry"]["coordinates"].dump(), "[[0.0,-3.0,4.0],[10.0,-3.0,4.0]]");
    // Strokes are stored without heights and come out at 0.0, even though the edges they join lie
    // at 5 and 4.
    EXPECT_EQ(features[3]["geometry"]["coordinates"].dump(), "[[1.0,0.0,0.0],[1.0,-3.0,0.0]]");
}

TEST(GeoJsonWriter, RecordsWithoutAValidGeometryAreLeftOut) {
    ProjectDocument doc;
    const PointPtr a = pt("A", 0, 0), b = pt("B", 10, 0), c = pt("C", 10, 10);
    doc.completed_contours.push_back({a});        // one position
    doc.completed_contours.push_back({a, b, a});  // stored closed: kept as it is
    // One record with two lines: the single position is dropped and the closed one is written, so
    // a bad line does not take its whole record with it.
    doc.elevation_contours.push_back({2.0, {{QPointF(1, 1)}, {QPointF(0, 0), QPointF(1, 0), QPointF(0, 0)}}, false});
    doc.forest_areas.push_back(AreaSymbol{{a, b, a}});  // ring A, B, A: three positions
    doc.forest_areas.push_back(AreaSymbol{{a, b}});     // too few points
    doc.structural_lines.push_back(StructuralLine{{}, {a}, {}, {}, {}});
    const nlohmann::ordered_json features = features_of(doc);
    // Two features remain from all the records above. The ring A, B, A gives no polygon because a
    // GeoJSON ring needs at least four positions, while the same three points are enough for a
    // boundary line.
    EXPECT_EQ(tags(features), (std::vector<std::string>{"Boundary:LineString", "Contour:LineString"}));
    // The boundary ends on A already. Closing it again would give A, B, A, A with a segment of
    // zero length.
    EXPECT_EQ(features[0]["geometry"]["coordinates"].dump(), "[[0.0,0.0,0.0],[10.0,0.0,0.0],[0.0,0.0,0.0]]");
    // A closed contour ring keeps its stored closing vertex and gains none.
    EXPECT_EQ(features[1]["geometry"]["coordinates"].size(), 3u);
}

TEST(GeoJsonWriter, GridArmsFollowTheScaleWithoutAFloor) {
    struct Case {
        const char* scale;
        double half;
    };
    // Half an arm is 0.003 of the scale number: 500 gives 1.5, and 0.5 gives 0.0015 with no
    // smallest size applied. The text "x" is not a number and gives 3.0, the same as scale 1000.
    for (const Case c : {Case{"500", 1.5}, Case{"0.5", 0.0015}, Case{"x", 3.0}}) {
        ProjectDocument doc;
        doc.properties.survey_scale = QString::fromLatin1(c.scale);
        doc.grid_nodes.push_back({100, 200});
        const nlohmann::ordered_json f = features_of(doc);
        ASSERT_EQ(f.size(), 2u);
        // The arm along east comes first and the arm along north second; the checks below depend
        // on that order.
        const auto& h = f[0]["geometry"]["coordinates"];
        const auto& v = f[1]["geometry"]["coordinates"];
        EXPECT_DOUBLE_EQ(h[0][0].get<double>(), 100 - c.half) << c.scale;
        EXPECT_DOUBLE_EQ(h[1][0].get<double>(), 100 + c.half) << c.scale;
        EXPECT_DOUBLE_EQ(h[0][1].get<double>(), 200);
        EXPECT_DOUBLE_EQ(v[0][1].get<double>(), 200 - c.half) << c.scale;
        EXPECT_DOUBLE_EQ(v[1][1].get<double>(), 200 + c.half) << c.scale;
        EXPECT_DOUBLE_EQ(v[1][2].get<double>(), 0.0);
    }
}

TEST(GeoJsonWriter, FileReadByGdalAndByThePointImport) {
    TempCwd cwd;
    ProjectDocument doc;
    const PointPtr a = pt(QStringLiteral("Репер"), 512000, 6123000, 101.25), b = pt("B", 512050, 6123000, 102),
                   c = pt("C", 512050, 6123040, 103);
    doc.points = {a, b, c};
    doc.completed_contours.push_back({a, b, c});
    doc.tin_triangles.push_back({a, b, c});
    doc.elevation_contours.push_back({102.0, {{QPointF(512010, 6123001), QPointF(512040, 6123030)}}, true});
    LineSymbol fort = line_symbol(512000);
    fort.circles = {{512001, 6123001, 0.5}, {512002, 6123001, 0.5}};
    fort.has_circles = true;
    doc.slope_fortified_symbols.push_back(fort);
    doc.forest_areas.push_back(area({{512000, 6123000}, {512010, 6123000}, {512010, 6123010}}));
    doc.grid_nodes.push_back({512000, 6123000});
    const QString path = cwd.file("plan.geojson");
    write_geojson(path, doc);
    const QByteArray bytes = test_files::read_all(path);
    EXPECT_FALSE(bytes.endsWith('\n'));
    // The count comes from the written bytes, so ogrinfo is compared with the file itself and the
    // test need not be changed when a pattern yields more features.
    const std::size_t count = nlohmann::ordered_json::parse(bytes.toStdString())["features"].size();

    RUN_READER(info, QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), path});
    const QString out = QString::fromUtf8(info);
    EXPECT_TRUE(out.contains(QStringLiteral("Feature Count: %1").arg(count))) << info.toStdString();
    // ogrinfo prints one such heading for each feature it lists, so this shows that the features
    // were really read and not only counted in the summary. The multiline option is needed for the
    // caret to match at the start of every line and not just of the whole output.
    EXPECT_EQ(out.count(QRegularExpression(QStringLiteral("^OGRFeature\\("),
                                            QRegularExpression::MultilineOption)),
              int(count));
    EXPECT_TRUE(out.contains(QStringLiteral("name (String) = Репер"))) << info.toStdString();

    // Read back as points: the survey points, then every Point feature of the symbols at
    // height 0.0: the forest's trees (its nodes (0, 0) and (8, 6) from the corner), then
    // the fortified slope's circles.
    const PointReadResult r = read_geojson_points(bytes, 0);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Three survey points, two trees and two circles. The forest was added to the document after
    // the fortified slope, yet its trees come first, because the writer goes by group. The lines
    // and polygons in the file add no points.
    ASSERT_EQ(r.points.size(), 7u);
    EXPECT_DOUBLE_EQ(r.points[0]->east, 512000);
    EXPECT_DOUBLE_EQ(r.points[0]->height, 101.25);
    const double trees_and_circles[][2] = {{512000, 6123000}, {512008, 6123006}, {512001, 6123001},
                                           {512002, 6123001}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(r.points[3 + i]->east, trees_and_circles[i][0]) << i;
        EXPECT_DOUBLE_EQ(r.points[3 + i]->north, trees_and_circles[i][1]) << i;
        EXPECT_DOUBLE_EQ(r.points[3 + i]->height, 0.0) << i;
    }
}

TEST(GeoJsonWriter, NonFiniteNumbersNeverReachTheFile) {
    TempCwd cwd;
    ProjectDocument doc;
    doc.points.push_back(pt("A", 1, 2, 3));
    const QString path = cwd.file("plan.geojson");
    write_geojson(path, doc);
    // The bytes of a good export are kept so that the failed one can be shown to leave them
    // untouched.
    const QByteArray before = test_files::read_all(path);
    LineSymbol fort = line_symbol(0);
    // JSON has no form for infinity or NaN. The bad value here is a radius, which ends up in the
    // properties, so the check has to cover sizes as well as coordinates.
    fort.circles = {{1, 1, std::numeric_limits<double>::infinity()}};
    doc.slope_fortified_symbols.push_back(fort);
    try {
        write_geojson(path, doc);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("finite"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test_files::read_all(path), before);
    // Exactly one file in the directory means that the failed export left no partial or temporary
    // file beside the old one.
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::Files), QStringList{"plan.geojson"});
}

namespace {

// What one run produced, whether it finished or threw. refused_areas stays at -1 when the write
// throws, which cannot be mistaken for a real count, and text then holds whatever reached the sink
// before that.
struct CollectionText {
    std::string text;
    int refused_areas = -1;
    std::string error;
};

// Runs one write with the given split and turns an exception into text, so that runs can be
// compared by their error as well as by their output. With 0 workers the calling thread writes
// alone.
CollectionText collection_of(const ProjectDocument& doc, int workers, std::size_t piece_weight) {
    ParallelWrite parallel;
    parallel.workers = workers;
    parallel.piece_weight = piece_weight;
    CollectionText out;
    StringSink sink(out.text);
    try {
        out.refused_areas = write_collection(sink, doc, parallel).refused_areas;
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

}  // namespace

// However the features are cut into pieces and however many threads write them, the text
// is the one the calling thread writes alone, and so is the first failure.
TEST(GeoJsonWriter, WorkersGiveTheTextOfTheSequentialWriter) {
    ProjectDocument doc;
    fill_mixed_plan(doc);
    const CollectionText alone = collection_of(doc, 0, ParallelWrite().piece_weight);
    ASSERT_TRUE(alone.error.empty()) << alone.error;
    // The mixed plan contains an area that is refused, so the comparison below also shows that
    // counts from separate pieces are added up correctly.
    EXPECT_EQ(alone.refused_areas, 1);
    // A weight of 1 asks for the finest split, 500 for a middling one and 65536 for large pieces.
    // The worker counts vary too, so the joins between pieces fall in different places.
    for (const auto& [workers, weight] : {std::pair<int, std::size_t>{4, 1}, {3, 500}, {8, 1u << 16}}) {
        const CollectionText shared = collection_of(doc, workers, weight);
        // Compared inside EXPECT_TRUE so that a mismatch reports the settings and does not print
        // two whole exports.
        EXPECT_TRUE(shared.text == alone.text) << workers << " workers, weight " << weight;
        EXPECT_EQ(shared.refused_areas, alone.refused_areas);
    }

    // Two bad values are set far apart, one in the sixth triangle and one in the last grid node,
    // so with several workers more than one piece can fail. The plan must hold at least six
    // triangles and one grid node. The vertex is replaced by a new point and not changed in place,
    // since other records may share the old one.
    doc.tin_triangles[5][1] = make_point(QStringLiteral("x"), 1.0, 2.0, std::numeric_limits<double>::infinity());
    doc.grid_nodes.back().east = std::numeric_limits<double>::quiet_NaN();
    const CollectionText failed = collection_of(doc, 0, 1);
    EXPECT_EQ(failed.error, "cannot write a non-finite number (a coordinate or size of the plan)");
    EXPECT_EQ(collection_of(doc, 4, 1).error, failed.error);
}
