/*
 * Checks the DXF export of area and hachure symbols by writing a drawing and reading it back with
 * outside readers. A test fills the fixture's document, exports it into a temporary folder and
 * compares the JSON of the stored entities with expected types, layers, colours and coordinates.
 * Entity order matters, since many checks index into the list or start a new group at each
 * outline. The stone tests do not trust fixed numbers alone: they clip the same tile triangles
 * with a small clipper of their own and compare areas and piece counts.
 */
#include "exchange/dxf_export.h"

#include "core/symbols/area_patterns.h"
#include "support/dxf_external.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using nlohmann::json;

namespace {

// Pairs are (east, north), while make_point takes north before east, so the two are swapped here.
// Names stay empty and heights are 0.
std::vector<PointPtr> ring_of(const std::vector<std::pair<double, double>>& en) {
    std::vector<PointPtr> out;
    for (const auto& [e, n] : en)
        out.push_back(make_point(QString(), n, e, 0.0));
    return out;
}

// Sets only the two edges and the strokes. A test that wants circles must set has_circles and
// circles on the result itself.
LineSymbol hachure(const std::vector<std::pair<double, double>>& upper,
                   const std::vector<std::pair<double, double>>& lower, std::vector<Stroke> strokes) {
    LineSymbol s;
    s.upper = ring_of(upper);
    s.lower = ring_of(lower);
    s.strokes = std::move(strokes);
    return s;
}

// Counter-clockwise, with the first corner not repeated; the closing point seen in the exported
// outlines is added by the export.
const std::vector<std::pair<double, double>> kSquare = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};

struct SymbolsFixture : ::testing::Test {
    QTemporaryDir dir;
    ProjectDocument doc;

    // Exports the current document and returns what the reader found, checking the audit on the
    // way. The file is named after the version, so one test can export the same document in
    // several versions without overwriting an earlier file.
    json read_back(DxfVersion v) {
        const QString path = dir.filePath(QStringLiteral("%1.dxf").arg(dxf_version_name(v)));
        const DxfExportResult r = export_scene_to_dxf(doc, path, v);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        json j = dxf_external::ezdxf_readback(path);
        // An empty reading skips the checks below, so a test that relies on its entities has to
        // assert on them itself.
        if (j.empty())
            return j;
        // Fixes count as failures too: a file the reader had to repair is not accepted as well
        // formed.
        EXPECT_TRUE(j["audit_errors"].empty()) << j["audit_errors"].dump();
        EXPECT_TRUE(j["audit_fixes"].empty()) << j["audit_fixes"].dump();
        // A second reader must see the same number of entities, which catches ones that only a
        // single reader would accept or drop. The flag is true for R2007 and R2010 only.
        EXPECT_EQ(dxf_external::ogr_feature_count(path, v == DxfVersion::R2010 || v == DxfVersion::R2007),
                  (long long)j["entities"].size());
        return j;
    }
};

// Keeps the stored order within the chosen type.
std::vector<json> of_type(const json& j, const std::string& type) {
    std::vector<json> out;
    for (const json& e : j["entities"])
        if (e["type"] == type)
            out.push_back(e);
    return out;
}

// Shoelace formula over x and y, with the modulo closing the ring from last vertex to first. The
// absolute value makes the winding direction irrelevant. For a 20 by 20 square the terms are 0,
// 400, 400 and 0, so the result is 800 / 2 = 400.
double ring_area(const json& path) {
    double a = 0.0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const json& p = path[i];
        const json& q = path[(i + 1) % path.size()];
        a += p[0].get<double>() * q[1].get<double>() - q[0].get<double>() * p[1].get<double>();
    }
    return std::fabs(a) / 2.0;
}

using Poly = std::vector<std::pair<double, double>>;

// The same formula as ring_area, for plain pairs instead of JSON vertices.
double poly_area(const Poly& poly) {
    double a = 0.0;
    for (std::size_t i = 0; i < poly.size(); ++i)
        a += poly[i].first * poly[(i + 1) % poly.size()].second -
             poly[(i + 1) % poly.size()].first * poly[i].second;
    return std::fabs(a) / 2;
}

// The area of a tile triangle within a convex counter-clockwise polygon, clipped side by
// side here, independently of the exporter.
double area_in_convex(const PatternTriangle& t, const Poly& convex) {
    Poly poly;
    for (const PlanPosition& p : t)
        poly.emplace_back(p.east, p.north);
    // Each side cuts what the previous sides left over, so the order of sides does not change the
    // area. The loop stops early once nothing remains.
    for (std::size_t k = 0; k < convex.size() && !poly.empty(); ++k) {
        const auto a = convex[k], b = convex[(k + 1) % convex.size()];
        // Positive to the left of the line from a to b, zero on it. Left is inside only because
        // the polygon runs counter-clockwise; a clockwise one would keep the wrong part.
        auto side = [&](const std::pair<double, double>& p) {
            return (b.first - a.first) * (p.second - a.second) - (b.second - a.second) * (p.first - a.first);
        };
        Poly out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const auto p = poly[i], q = poly[(i + 1) % poly.size()];
            const double sp = side(p), sq = side(q);
            // Points exactly on the side count as inside. If the next point is outside, the
            // crossing below adds the same point again, which changes no area.
            if (sp >= 0)
                out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                // The signs differ here, so the divisor cannot be zero. For the side (0,0) to
                // (20,0), p = (5,-2) gives -40 and q = (5,6) gives 120, so u = -40 / -160 = 0.25
                // and the crossing is (5,0).
                const double u = sp / (sp - sq);
                out.emplace_back(p.first + u * (q.first - p.first), p.second + u * (q.second - p.second));
            }
        }
        poly = out;
    }
    return poly.size() < 3 ? 0.0 : poly_area(poly);
}

}  // namespace

// Trees stand in columns 8 apart with a step of 12, every second column shifted up by 6. In a 20
// by 20 square that leaves x = 0, 8, 16 with two trees each; a tree centred on the boundary
// counts.
TEST_F(SymbolsFixture, ForestSquareGivesItsDashedOutlineAndSixTrees) {
    doc.forest_areas.push_back({ring_of(kSquare)});
    const json j = read_back(DxfVersion::R2010);
    ASSERT_EQ(j["entities"].size(), 7u);
    const json& outline = j["entities"][0];
    EXPECT_EQ(outline["type"], "LWPOLYLINE");
    EXPECT_EQ(outline["layer"], "Vegetation");
    EXPECT_EQ(outline["points"], json::parse("[[0,0],[20,0],[20,20],[0,20],[0,0]]"));
    EXPECT_EQ(outline["color"], 7);
    EXPECT_EQ(outline["lineweight"], 13);
    EXPECT_EQ(outline["linetype"], "DASHED");
    EXPECT_DOUBLE_EQ(outline["ltscale"].get<double>(), 0.05);
    const json trees = json::parse("[[0,0],[0,12],[8,6],[8,18],[16,0],[16,12]]");
    for (std::size_t i = 0; i < 6; ++i) {
        const json& c = j["entities"][i + 1];
        EXPECT_EQ(c["type"], "CIRCLE");
        EXPECT_EQ(c["layer"], "Vegetation");
        EXPECT_EQ(c["color"], 7);
        EXPECT_DOUBLE_EQ(c["radius"].get<double>(), 1.0);
        EXPECT_DOUBLE_EQ(c["center"][0].get<double>(), trees[i][0].get<double>());
        EXPECT_DOUBLE_EQ(c["center"][1].get<double>(), trees[i][1].get<double>());
    }
}

// Each LWPOLYLINE opens a new group and the entities after it are counted into that group, so the
// test depends on an area's outline coming before its pattern.
TEST_F(SymbolsFixture, AreaKindsComeInTheirOrderWithTheirPrimitives) {
    // Listed in another order than the drawing's: forest, grass, lawn, stones, bush.
    doc.bush_areas.push_back({ring_of(kSquare)});
    doc.lawn_areas.push_back({ring_of(kSquare)});
    doc.grass_areas.push_back({ring_of(kSquare)});
    doc.forest_areas.push_back({ring_of({{0, 0}, {1, 0}, {0, 1}})});
    doc.forest_areas.push_back({ring_of({{0, 0}, {5, 0}})});  // two points: not an area
    const json j = read_back(DxfVersion::R2007);
    std::vector<std::map<std::string, int>> per_area;
    for (const json& e : j["entities"]) {
        if (e["type"] == "LWPOLYLINE") {
            per_area.emplace_back();
            continue;
        }
        // A pattern entity ahead of the first outline would have no group to go into, and back()
        // on an empty vector is undefined.
        ASSERT_FALSE(per_area.empty());
        per_area.back()[e["type"]]++;
    }
    ASSERT_EQ(per_area.size(), 4u);
    EXPECT_EQ(per_area[0], (std::map<std::string, int>{{"CIRCLE", 1}}));               // forest at (0, 0)
    EXPECT_EQ(per_area[1], (std::map<std::string, int>{{"LINE", 16}}));                // grass
    EXPECT_EQ(per_area[2], (std::map<std::string, int>{{"LINE", 12}, {"CIRCLE", 12}})); // lawn
    EXPECT_EQ(per_area[3], (std::map<std::string, int>{{"CIRCLE", 4}, {"HATCH", 24}})); // bush

    // A bush node: its circle, then discs of 0.3 and 0.16 as 32-gons, three times.
    std::vector<json> bush;
    // The bush area comes last, and its 4 nodes of 1 circle and 6 hatches make 28 entities.
    for (std::size_t k = j["entities"].size() - 28; k < j["entities"].size(); ++k)
        bush.push_back(j["entities"][k]);
    EXPECT_EQ(bush[0]["type"], "CIRCLE");
    EXPECT_DOUBLE_EQ(bush[0]["radius"].get<double>(), 0.4);
    ASSERT_EQ(bush[1]["type"], "HATCH");
    EXPECT_TRUE(bush[1]["solid"].get<bool>());
    ASSERT_EQ(bush[1]["paths"].size(), 1u);
    ASSERT_EQ(bush[1]["paths"][0].size(), 32u);
    // The first disc's centre lies 1.2 from the node at -12 degrees, about (1.174, -0.249). Vertex
    // 0 is 0.3 to the east of it, and vertex 8 of 32 is 0.3 to the north.
    const double a = -12.0 * M_PI / 180.0;
    EXPECT_NEAR(bush[1]["paths"][0][0][0].get<double>(), 1.2 * std::cos(a) + 0.3, 1e-9);
    EXPECT_NEAR(bush[1]["paths"][0][0][1].get<double>(), 1.2 * std::sin(a), 1e-9);
    EXPECT_NEAR(bush[1]["paths"][0][8][0].get<double>(), 1.2 * std::cos(a), 1e-9);  // a quarter turn on
    EXPECT_NEAR(bush[1]["paths"][0][8][1].get<double>(), 1.2 * std::sin(a) + 0.3, 1e-9);
    // A 32-gon is 32 triangles of r * r * sin(2 pi / 32) / 2, here about 0.0799. The full circle
    // would give 0.0804, so the tolerance tells the two apart.
    EXPECT_NEAR(ring_area(bush[2]["paths"][0]), 16 * std::sin(2 * M_PI / 32) * 0.16 * 0.16, 1e-9);
    EXPECT_EQ(bush[6]["type"], "HATCH");
    EXPECT_EQ(bush[7]["type"], "CIRCLE");  // the next node
}

// Each clipped piece is stored twice: as a path of one shared hatch and as a fan of SOLID
// triangles. Both forms must add up to the independently clipped area.
TEST_F(SymbolsFixture, StoneSquareCoversExactlyItsInside) {
    doc.stone_areas.push_back({ring_of(kSquare)});
    const json j = read_back(DxfVersion::R2010);
    ASSERT_FALSE(j.empty());
    const std::vector<json> hatches = of_type(j, "HATCH");
    const std::vector<json> solids = of_type(j, "SOLID");
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_EQ(hatches[0]["hatch_style"], 2);
    EXPECT_EQ(hatches[0]["layer"], "Stones");
    EXPECT_EQ(hatches[0]["color"], 7);

    // The pieces against an independent count: every tile triangle clipped by the square
    // with the plain four-side rule, keeping what has area.
    const AreaPattern tiles = build_area_pattern(
        AreaSymbolKind::Stone, PatternSink::Dxf, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 1.0);
    double expected_area = 0.0;
    std::size_t expected_pieces = 0;
    for (const PatternTriangle& t : tiles.triangles) {
        const double a = area_in_convex(t, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
        // Triangles that only touch the square can leave slivers with no real area, which must not
        // be counted as pieces.
        if (a > 1e-9) {
            ++expected_pieces;
            expected_area += a;
        }
    }
    const json& paths = hatches[0]["paths"];
    ASSERT_EQ(paths.size(), expected_pieces);
    // The fixed count also notices a change in build_area_pattern, which would shift
    // expected_pieces without failing the line above.
    EXPECT_EQ(paths.size(), 43u);
    double area = 0.0;
    std::size_t fan = 0;
    for (const json& p : paths) {
        area += ring_area(p);
        // A convex piece with n corners fans into n - 2 triangles: a triangle gives 1, a pentagon
        // 3.
        fan += p.size() - 2;
        for (const json& v : p) {
            // The bounds are exact, without tolerance, so a clipped corner may lie on the square's
            // edge but not past it.
            EXPECT_GE(v[0].get<double>(), 0.0);
            EXPECT_LE(v[0].get<double>(), 20.0);
            EXPECT_GE(v[1].get<double>(), 0.0);
            EXPECT_LE(v[1].get<double>(), 20.0);
        }
    }
    EXPECT_NEAR(area, expected_area, 1e-4);
    EXPECT_EQ(solids.size(), fan);
    double solid_area = 0.0;
    for (const json& s : solids) {
        // A SOLID has four corners; a triangle is stored by repeating the third.
        EXPECT_EQ(s["vertices"][2], s["vertices"][3]);
        solid_area += ring_area(json{s["vertices"][0], s["vertices"][1], s["vertices"][2]});
    }
    EXPECT_NEAR(solid_area, expected_area, 1e-4);
}

// Every hatch but the last must be full: 2500 pieces, for example, would give 1200, 1200 and 100.
// The fan of SOLIDs is counted over all hatches together.
TEST_F(SymbolsFixture, ManyStonePiecesAreSplitOverHatchesOf1200Paths) {
    doc.stone_areas.push_back({ring_of({{0, 0}, {200, 0}, {200, 60}, {0, 60}})});
    const QString path = dir.filePath(QStringLiteral("stones.dxf"));
    ASSERT_TRUE(export_scene_to_dxf(doc, path, DxfVersion::R2004).ok());
    const json j = dxf_external::ezdxf_readback(path);
    ASSERT_FALSE(j.empty());
    EXPECT_TRUE(j["audit_errors"].empty());
    EXPECT_TRUE(j["audit_fixes"].empty());
    std::size_t paths = 0, solids = 0, fan = 0;
    std::vector<std::size_t> sizes;
    std::set<std::string> distinct;
    for (const json& e : j["entities"]) {
        if (e["type"] == "SOLID")
            ++solids;
        if (e["type"] != "HATCH")
            continue;
        sizes.push_back(e["paths"].size());
        for (const json& p : e["paths"]) {
            ++paths;
            fan += p.size() - 2;
            // Keyed by the path's text, so a piece written again at a split between two hatches
            // would make the set smaller than the path count.
            distinct.insert(p.dump());
        }
    }
    ASSERT_GE(sizes.size(), 2u);
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], 1200u);
    EXPECT_LE(sizes.back(), 1200u);
    EXPECT_GT(paths, 1200u);
    EXPECT_EQ(distinct.size(), paths);  // every piece once
    EXPECT_EQ(solids, fan);
}

// The ring crosses itself at (20,20), so its lobes wind in opposite directions and its signed area
// is 400 - 400 = 0. A clip that relies on one winding direction would lose a lobe.
TEST_F(SymbolsFixture, BowTieStoneAreaKeepsBothLobes) {
    doc.stone_areas.push_back({ring_of({{0, 0}, {40, 40}, {40, 0}, {0, 40}})});
    const json j = read_back(DxfVersion::R2010);
    double left = 0.0, right = 0.0;
    for (const json& h : of_type(j, "HATCH"))
        for (const json& p : h["paths"]) {
            // The lobes meet only at x = 20, so the mean x of a piece's corners tells which lobe
            // it belongs to.
            double x = 0.0;
            for (const json& v : p)
                x += v[0].get<double>();
            (x / double(p.size()) < 20 ? left : right) += ring_area(p);
        }
    // Each lobe holds what an independent clip by that lobe's triangle gives.
    const AreaPattern tiles = build_area_pattern(
        AreaSymbolKind::Stone, PatternSink::Dxf, {{0, 0}, {40, 40}, {40, 0}, {0, 40}}, 1.0);
    double expected_left = 0.0, expected_right = 0.0;
    for (const PatternTriangle& t : tiles.triangles) {
        // Both lobes are listed counter-clockwise, as area_in_convex needs, although the right one
        // runs clockwise in the ring.
        expected_left += area_in_convex(t, {{0, 0}, {20, 20}, {0, 40}});
        expected_right += area_in_convex(t, {{40, 0}, {40, 40}, {20, 20}});
    }
    // Guards the comparison below: two empty lobes would otherwise agree at zero.
    EXPECT_GT(expected_left, 10.0);
    EXPECT_GT(expected_right, 10.0);
    EXPECT_NEAR(left, expected_left, 1e-4);
    EXPECT_NEAR(right, expected_right, 1e-4);
}

// A refused pattern is not an export error: the result stays ok, the area is counted, and only its
// fill is missing.
TEST_F(SymbolsFixture, RefusedPatternLeavesTheOutlineAndIsCounted) {
    doc.properties.survey_scale = QStringLiteral("1");  // k = 0.001: a pattern far over the budget
    doc.stone_areas.push_back({ring_of({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}})});
    // The tree steps of 8 and 12 shrink with k to 0.008 and 0.012, so a square of 0.005 holds just
    // the tree at its first corner.
    doc.forest_areas.push_back({ring_of({{0, 0}, {0.005, 0}, {0.005, 0.005}, {0, 0.005}})});
    const QString path = dir.filePath(QStringLiteral("refused.dxf"));
    const DxfExportResult r = export_scene_to_dxf(doc, path, DxfVersion::R2010);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.refused_pattern_areas, 1);
    const json j = dxf_external::ezdxf_readback(path);
    std::vector<std::string> types;
    for (const json& e : j["entities"])
        types.push_back(e["type"]);
    // The forest's outline and tree come first although the stone area was added before it, and
    // the final outline belongs to the refused area.
    EXPECT_EQ(types, (std::vector<std::string>{"LWPOLYLINE", "CIRCLE", "LWPOLYLINE"}));
}

TEST_F(SymbolsFixture, HachureSymbolsInTheirOrderWithMasksPerVersion) {
    // Gives k = 500 / 1000 = 0.5, which the default circle radius further down depends on.
    doc.properties.survey_scale = QStringLiteral("500");
    doc.cliff_symbols.push_back(hachure({{0, 10}, {10, 10}}, {{5, 0}}, {{1, 10, 1, 8}}));
    doc.rock_symbols.push_back(hachure({{0, 20}, {10, 20}}, {{0, 15}, {10, 15}}, {{2, 20, 2, 15}, {4, 20, 4, 15}}));
    doc.slope_symbols.push_back(hachure({{0, 30}, {10, 30}}, {{0, 25}, {10, 25}}, {{3, 30, 3, 25}}));
    LineSymbol fortified = hachure({{0, 40}, {10, 40}}, {{0, 35}, {10, 35}}, {{5, 40, 5, 35}});
    fortified.has_circles = true;
    fortified.circles = {{5, 37, 0.25}, {6, 37, 0.0}};
    doc.slope_fortified_symbols.push_back(fortified);

    for (DxfVersion v : {DxfVersion::R2010, DxfVersion::R2004, DxfVersion::R2000}) {
        SCOPED_TRACE(dxf_version_name(v));
        const json j = read_back(v);
        ASSERT_FALSE(j.empty());
        std::vector<std::pair<std::string, std::string>> order;
        for (const json& e : j["entities"])
            order.emplace_back(e["type"], e["layer"]);
        const std::vector<std::pair<std::string, std::string>> expected = {
            // cliff: a one-point lower edge gives no mask and no lower line
            {"LWPOLYLINE", "Cliff"}, {"LINE", "Cliff"},
            // rock: its strokes come at the very end
            {"HATCH", "Rock"}, {"LWPOLYLINE", "Rock"}, {"LWPOLYLINE", "Rock"},
            {"HATCH", "Slope"}, {"LWPOLYLINE", "Slope"}, {"LWPOLYLINE", "Slope"}, {"LINE", "Slope"},
            {"HATCH", "Slope"}, {"LWPOLYLINE", "Slope"}, {"LWPOLYLINE", "Slope"}, {"LINE", "Slope"},
            {"CIRCLE", "Slope"}, {"CIRCLE", "Slope"},
            {"LINE", "Rock"}, {"LINE", "Rock"},
        };
        // Fatal on purpose, because the checks below pick entities by their position in this list.
        ASSERT_EQ(order, expected);
        const json& e = j["entities"];
        EXPECT_EQ(e[0]["color"], 33);
        EXPECT_EQ(e[0]["lineweight"], 13);
        EXPECT_EQ(e[1]["color"], 33);

        const json& mask = e[5];
        EXPECT_EQ(mask["hatch_style"], 2);
        EXPECT_TRUE(mask["solid"].get<bool>());
        // The mask follows the upper edge forward and the lower edge backward. Taking both in the
        // same direction would make the ring cross itself.
        EXPECT_EQ(mask["paths"][0], json::parse("[[0,30],[10,30],[10,25],[0,25]]"));
        // R2000 has no true colour in DXF, so the mask falls back to a plain colour index there.
        if (v == DxfVersion::R2000) {
            EXPECT_EQ(mask["color"], 9);
            EXPECT_FALSE(mask.contains("true_color"));
        } else {
            EXPECT_EQ(mask["color"], 7);
            EXPECT_EQ(mask["true_color"], 0xFEFEFE);
        }
        // Only the lower edge is dashed; the upper one carries no linetype of its own.
        EXPECT_FALSE(e[6].contains("linetype"));
        EXPECT_EQ(e[7]["linetype"], "DASHED");
        // The same 0.05 as for the forest outline, so the dash scale is expected not to follow the
        // survey scale set here.
        EXPECT_DOUBLE_EQ(e[7]["ltscale"].get<double>(), 0.05);
        EXPECT_EQ(e[7]["points"], json::parse("[[0,25],[10,25]]"));
        EXPECT_EQ(e[8]["color"], 7);
        EXPECT_EQ(e[8]["start"], json({3.0, 30.0, 0.0}));
        EXPECT_DOUBLE_EQ(e[13]["radius"].get<double>(), 0.25);
        EXPECT_DOUBLE_EQ(e[14]["radius"].get<double>(), 0.05);  // none stored: 0.1 k
        EXPECT_EQ(e[13]["lineweight"], 13);
        // The rock strokes at the end keep the rock colour, and the second one, at east 4, still
        // follows the first.
        EXPECT_EQ(e[15]["color"], 33);
        EXPECT_EQ(e[16]["start"], json({4.0, 20.0, 0.0}));
    }
}
