/*
 * Builds small project documents, exports them as DXF and checks the result by reading it back
 * through ezdxf, GDAL, a raw tag reader and the project's own point reader. The tests share a
 * fixture that holds one document and one temporary folder: a test fills the document, the fixture
 * writes it under a name derived from the version, and the ezdxf audit must come back empty before
 * entities are compared. Other tests call the string encoder directly, force exports to fail to
 * see what stays on disk, and compare drawings written by worker threads with the one written by
 * the calling thread alone.
 */
#include "exchange/dxf_export.h"

#include "exchange/point_readers.h"
#include "support/dxf_external.h"
#include "support/mixed_plan.h"
#include "support/test_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

using nlohmann::json;

namespace {

// The tests that must hold in every version loop over this list, so a version left out of it goes
// untested there.
const DxfVersion kVersions[] = {DxfVersion::R2010, DxfVersion::R2007, DxfVersion::R2004,
                                DxfVersion::R2000};

// Separates the versions that store text as UTF-8 from the older two, whose files are pure ASCII
// with \U+XXXX escapes. The GDAL helpers are given this answer so that they read the file
// accordingly.
bool is_unicode(DxfVersion v) { return v == DxfVersion::R2010 || v == DxfVersion::R2007; }

// A temporary folder and the drawings written into it.
struct DxfFixture : ::testing::Test {
    // The folder and everything in it disappear with the fixture, so each test starts with an
    // empty folder and an empty document.
    QTemporaryDir dir;
    ProjectDocument doc;

    // Takes east before north, whereas make_point wants north first, so the two are swapped on the
    // way. The returned pointer is the object held in doc.points, which lets boundaries, triangles
    // and lines refer to the same point.
    PointPtr add(const QString& name, double east, double north, double height,
                 const QString& annotation = {}) {
        PointPtr p = make_point(name, north, east, height, annotation);
        doc.points.push_back(p);
        return p;
    }

    // Tests that need the file again rebuild the default name, such as R2010.dxf, from the
    // version. A failed export is recorded but does not stop the test, since this function has to
    // return a path.
    QString write(DxfVersion v, const QString& name = {}) {
        const QString path =
            dir.filePath(name.isEmpty() ? QStringLiteral("%1.dxf").arg(dxf_version_name(v)) : name);
        const DxfExportResult r = export_scene_to_dxf(doc, path, v);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return path;
    }

    // ezdxf's reading of a drawing of the document, with the audit checked.
    json read_back(DxfVersion v) {
        const QString path = write(v);
        // An empty result is handed back without the checks below, so callers have to assert that
        // it is not empty before they look into it.
        json j = dxf_external::ezdxf_readback(path);
        if (j.empty())
            return j;
        EXPECT_EQ(j["dxfversion"], dxf_acadver(v));
        // The audit must report neither errors nor repairs: a drawing that ezdxf has to fix up
        // while loading counts as a failure too.
        EXPECT_TRUE(j["audit_errors"].empty()) << dxf_version_name(v) << ": " << j["audit_errors"].dump();
        EXPECT_TRUE(j["audit_fixes"].empty()) << dxf_version_name(v) << ": " << j["audit_fixes"].dump();
        return j;
    }
};

// Keeps the order of the drawing, so an index into the result follows the order of writing. An
// empty type lets entities of every kind on the layer through.
std::vector<json> entities_on(const json& j, const std::string& layer, const std::string& type = {}) {
    std::vector<json> out;
    for (const json& e : j["entities"])
        if (e["layer"] == layer && (type.empty() || e["type"] == type))
            out.push_back(e);
    return out;
}

// Compares only the first two coordinates and ignores a third. The size assertion leaves just this
// helper, not the calling test, and keeps the element accesses below within range.
void expect_xy(const json& v, double x, double y, const std::string& what) {
    ASSERT_GE(v.size(), 2u) << what;
    EXPECT_NEAR(v[0].get<double>(), x, 1e-9) << what;
    EXPECT_NEAR(v[1].get<double>(), y, 1e-9) << what;
}

}  // namespace

// ---- the document frame ----------------------------------------------------------------------

TEST_F(DxfFixture, EmptyProjectIsAValidDrawingInEveryVersion) {
    // Each pair holds the colour number and the lineweight, which DXF counts in hundredths of a
    // millimetre, so 13 is 0.13 mm. The maps are compared whole, so an extra layer fails the test
    // as surely as a missing one.
    const std::map<std::string, std::pair<int, int>> expected_layers = {
        {"0", {7, -3}},
        {"Boundary", {1, 13}},
        {"TIN_surface", {8, 13}},
        {"Contour_line", {33, 13}},
        {"Index_contours", {33, 30}},
        {"Elevation_points", {7, 0}},
        {"Elevation_points_num", {5, 0}},
        {"Elevation_points_hight", {7, 0}},
        {"Elevation_points_txt", {3, 0}},
        {"Structural_line", {6, 13}},
        {"Structural_line_point", {7, 0}},
        {"Structural_line_point_hight", {7, 0}},
        {"Structural_line_point_num", {7, 0}},
        {"Vegetation", {7, 13}},
        {"Stones", {7, 13}},
        {"Cliff", {7, 25}},
        {"Rock", {7, 25}},
        {"Slope", {7, 25}},
        {"Grid", {3, 13}},
    };
    for (DxfVersion v : kVersions) {
        SCOPED_TRACE(dxf_version_name(v));
        const json j = read_back(v);
        ASSERT_FALSE(j.empty());
        std::map<std::string, std::pair<int, int>> layers;
        for (const json& l : j["layers"])
            if (l["name"] != "Defpoints")  // ezdxf adds it in memory
                layers[l["name"]] = {l["color"], l["lineweight"]};
        EXPECT_EQ(layers, expected_layers);

        // The flag catches a missing style: without it the loop would simply find nothing to check
        // and the test would pass.
        bool style = false;
        for (const json& s : j["styles"])
            if (s["name"] == "MIRVEL_TEXT") {
                style = true;
                EXPECT_EQ(s["font"], "ARIALN.TTF");
                EXPECT_DOUBLE_EQ(s["oblique"].get<double>(), 10.0);
            }
        EXPECT_TRUE(style);
        ASSERT_TRUE(j["linetypes"].contains("DASHED"));
        EXPECT_EQ(j["linetypes"]["DASHED"]["description"], "Dashed __ __");
        // The first number is the length of the whole pattern and the rest are its parts, a
        // negative one being a gap: 12 drawn and 6 left open make 18.
        EXPECT_EQ(j["linetypes"]["DASHED"]["pattern"], json({18.0, 12.0, -6.0}));
        EXPECT_TRUE(j["entities"].empty());
        EXPECT_EQ(dxf_external::ogr_feature_count(dir.filePath(QStringLiteral("%1.dxf").arg(dxf_version_name(v))),
                                                  is_unicode(v)),
                  0);
    }
}

// Walks through the raw group codes instead of using a DXF library, because a library may repair
// or hide a repeated handle or a missing owner while loading.
TEST_F(DxfFixture, HandlesAreUniqueOwnedAndBelowTheSeed) {
    add(QStringLiteral("1"), 10, 20, 30);
    add(QStringLiteral("2"), 11, 20, 30);
    for (DxfVersion v : kVersions) {
        SCOPED_TRACE(dxf_version_name(v));
        const std::vector<dxf_external::Tag> tags = dxf_external::read_tags(write(v));
        ASSERT_GT(tags.size(), 10u);
        unsigned long long seed = 0;
        std::set<unsigned long long> handles;
        std::string type, section;
        // Starts as true because no record precedes the first group 0. From then on each group 0
        // closes the record before it, which must have shown its owner by that time.
        bool owner_seen = true;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const auto& t = tags[i];
            // The variable's name and its value are separate tags, so the seed is taken from the
            // tag that follows. Handles are hexadecimal, hence base 16.
            if (t.code == 9 && t.value == "$HANDSEED")
                seed = std::stoull(tags[i + 1].value, nullptr, 16);
            if (t.code == 0) {
                EXPECT_TRUE(owner_seen) << "no owner before " << t.value;
                type = t.value;
                // These markers only frame the file and are not asked for an owner. Any other
                // record sets the flag to false until its group 330 turns up.
                owner_seen = type == "SECTION" || type == "ENDSEC" || type == "ENDTAB" ||
                             type == "EOF" || type == "TABLE";
            }
            if (t.code == 2 && type == "SECTION")
                section = t.value;
            // The header is left out because the seed itself is stored there under group 5 and is
            // not the handle of an object. DIMSTYLE entries carry their handle in group 105, so a
            // group 5 inside one is reported.
            if (section != "HEADER" && (t.code == 5 || (t.code == 105 && type == "DIMSTYLE"))) {
                if (t.code == 5 && type == "DIMSTYLE")
                    ADD_FAILURE() << "DIMSTYLE entry with group 5";
                EXPECT_TRUE(handles.insert(std::stoull(t.value, nullptr, 16)).second)
                    << "handle " << t.value << " twice";
            }
            if (t.code == 330)
                owner_seen = true;
        }
        ASSERT_FALSE(handles.empty());
        // The set is sorted, so its last element is the largest handle in use. The seed is the
        // next handle a program would give out, and it has to lie above all of them.
        EXPECT_GT(seed, *handles.rbegin());
        EXPECT_EQ(tags.back().value, "EOF");
    }
}

// ---- survey entities -------------------------------------------------------------------------

namespace {

// A small plan with one of everything the survey part writes.
struct PlanFixture : DxfFixture {
    // The tests check positions and heights against these points. All but g1 are also in
    // doc.points; g1 belongs only to the structural line.
    PointPtr p1, p2, p3, p4, twin, g1;

    PlanFixture() {
        doc.properties.survey_scale = QStringLiteral("500");
        p1 = add(QStringLiteral("1"), 100, 200, 10.5, QStringLiteral("колодец"));
        p2 = add(QStringLiteral("2"), 110, 200, 11.25);
        p3 = add(QStringLiteral("3"), 110, 210, 12.0);
        p4 = add(QStringLiteral("4"), 100, 210, 9.999);
        // Built with make_point directly, so north comes first: the point lies at east 105, north
        // 205. It stays out of doc.points, where only its namesake is added.
        g1 = make_point(QStringLiteral("SL_1_0_1"), 205, 105, 11.2);
        twin = add(QStringLiteral("SL_1_0_1"), 300, 300, 1.0);  // a survey point named like g1
        doc.completed_contours.push_back({p1, p2, p3});
        doc.tin_triangles.push_back({p1, p2, p3});
        doc.tin_triangles.push_back({p1, p3, p4});
        // The thick flag decides the layer: this contour goes to Index_contours and the thin one
        // below to Contour_line.
        ElevationContour thick;
        thick.elevation = 10.0;
        thick.thick = true;
        thick.polylines.push_back({QPointF(100, 201), QPointF(105, 203), QPointF(109, 204)});
        ElevationContour thin;
        thin.elevation = 10.5;
        thin.polylines.push_back({QPointF(100, 205), QPointF(109, 206)});
        thin.polylines.push_back({QPointF(101, 205)});  // a single vertex writes nothing
        doc.elevation_contours.push_back(thick);
        doc.elevation_contours.push_back(thin);
        StructuralLine line;
        line.base = {p1, p3};
        line.generated = {g1};
        doc.structural_lines.push_back(line);
        // This record has upper and lower edges instead of a base, and it adds nothing to the
        // drawing: the tests find one polyline on Structural_line, the one of the record above.
        StructuralLine cliff_record;
        cliff_record.type = QStringLiteral("cliff");
        cliff_record.upper = {p1, p2};
        cliff_record.lower = {p4, p3};
        doc.structural_lines.push_back(cliff_record);
        doc.grid_nodes.push_back({100.0, 200.0});
    }
};

}  // namespace

TEST_F(PlanFixture, EntitiesComeInTheirOrderOnTheirLayers) {
    const json j = read_back(DxfVersion::R2010);
    ASSERT_FALSE(j.empty());
    std::vector<std::pair<std::string, std::string>> order;
    for (const json& e : j["entities"])
        order.emplace_back(e["type"], e["layer"]);
    // Survey points come last, each as a point followed by its name and its height. Only the first
    // has an annotation and so a fourth entity. The point that shares its name with the generated
    // one is absent, which leaves 4 + 3 * 3 = 13 survey entities out of 24.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LWPOLYLINE", "Boundary"},
        {"3DFACE", "TIN_surface"},
        {"3DFACE", "TIN_surface"},
        {"LWPOLYLINE", "Index_contours"},
        {"LWPOLYLINE", "Contour_line"},
        {"LWPOLYLINE", "Structural_line"},
        {"POINT", "Structural_line_point"},
        {"TEXT", "Structural_line_point_hight"},
        {"TEXT", "Structural_line_point_num"},
        {"LINE", "Grid"},
        {"LINE", "Grid"},
        {"POINT", "Elevation_points"},
        {"TEXT", "Elevation_points_num"},
        {"TEXT", "Elevation_points_hight"},
        {"TEXT", "Elevation_points_txt"},
        {"POINT", "Elevation_points"},
        {"TEXT", "Elevation_points_num"},
        {"TEXT", "Elevation_points_hight"},
        {"POINT", "Elevation_points"},
        {"TEXT", "Elevation_points_num"},
        {"TEXT", "Elevation_points_hight"},
        {"POINT", "Elevation_points"},
        {"TEXT", "Elevation_points_num"},
        {"TEXT", "Elevation_points_hight"},
    };
    EXPECT_EQ(order, expected);
    // GDAL, as a second reader, must find the same number of entities, so none is lost to one
    // reader and seen by the other.
    EXPECT_EQ(dxf_external::ogr_feature_count(dir.filePath("R2010.dxf"), true),
              (long long)expected.size());
}

TEST_F(PlanFixture, BoundaryIsClosedByRepeatingItsFirstPointAtItsHeight) {
    const json j = read_back(DxfVersion::R2010);
    const std::vector<json> b = entities_on(j, "Boundary");
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0]["points"].size(), 4u);
    expect_xy(b[0]["points"][0], 100, 200, "P1");
    expect_xy(b[0]["points"][1], 110, 200, "P2");
    expect_xy(b[0]["points"][2], 110, 210, "P3");
    expect_xy(b[0]["points"][3], 100, 200, "P1 again");
    // The polyline has a single elevation, although its points lie at 10.5, 11.25 and 12.0: the
    // first point's height is used for all.
    EXPECT_DOUBLE_EQ(b[0]["elevation"].get<double>(), 10.5);
    // The ring is closed by its fourth vertex alone. Setting the closed flag as well would add a
    // segment of zero length.
    EXPECT_FALSE(b[0]["closed"].get<bool>());
    EXPECT_EQ(b[0]["color"], 1);
    EXPECT_EQ(b[0]["lineweight"], 13);

    const std::vector<json> faces = entities_on(j, "TIN_surface", "3DFACE");
    ASSERT_EQ(faces.size(), 2u);
    // A 3DFACE has four corners, so a triangle repeats its third one. Unlike the flat polylines,
    // every corner keeps its own height.
    EXPECT_EQ(faces[1]["vertices"], json::parse("[[100,200,10.5],[110,210,12.0],[100,210,9.999],[100,210,9.999]]"));
    EXPECT_EQ(faces[0]["color"], 8);
}

TEST_F(PlanFixture, ContoursAreSmoothedOnTheirLayersWithTheirLineweights) {
    const json j = read_back(DxfVersion::R2004);
    const std::vector<json> index = entities_on(j, "Index_contours");
    const std::vector<json> thin = entities_on(j, "Contour_line");
    ASSERT_EQ(index.size(), 1u);
    ASSERT_EQ(thin.size(), 1u);
    // The entities carry their own lineweights, 40 and 25, which differ from the 30 and 13 of
    // their layers. An entity's own value takes precedence when the drawing is shown.
    EXPECT_EQ(index[0]["lineweight"], 40);
    EXPECT_EQ(thin[0]["lineweight"], 25);
    EXPECT_EQ(index[0]["color"], 33);
    EXPECT_EQ(thin[0]["color"], 33);
    EXPECT_DOUBLE_EQ(index[0]["elevation"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(thin[0]["elevation"].get<double>(), 10.5);
    // Two corner-cutting passes: 3 vertices become 6, then 12, ends kept.
    ASSERT_EQ(index[0]["points"].size(), 12u);
    expect_xy(index[0]["points"][0], 100, 201, "first");
    expect_xy(index[0]["points"][11], 109, 204, "last");
    // The first pass puts a vertex a quarter of the way from (100, 201) to (105, 203), at (101.25,
    // 201.5). The second pass cuts a quarter of the way to that one, which gives (100.3125,
    // 201.125).
    expect_xy(index[0]["points"][1], 100.0 * 0.75 + 101.25 * 0.25, 201 * 0.75 + 201.5 * 0.25, "cut");
    EXPECT_EQ(thin[0]["points"].size(), 2u);  // two vertices are not smoothed
}

TEST_F(PlanFixture, PointNamedLikeAGeneratedPointIsWrittenOnceAsThatPoint) {
    const json j = read_back(DxfVersion::R2010);
    const std::vector<json> survey = entities_on(j, "Elevation_points", "POINT");
    ASSERT_EQ(survey.size(), 4u);
    // Four of the five document points are written, and the loop makes sure that the missing one
    // is the namesake at (300, 300).
    for (const json& p : survey)
        EXPECT_NE(p["location"], json({300.0, 300.0, 1.0}));
    const std::vector<json> generated = entities_on(j, "Structural_line_point", "POINT");
    ASSERT_EQ(generated.size(), 1u);
    EXPECT_EQ(generated[0]["location"], json({105.0, 205.0, 11.2}));

    // Its labels lie at its height, h = 0.8 off the point, in the default style.
    const std::vector<json> height = entities_on(j, "Structural_line_point_hight");
    const std::vector<json> name = entities_on(j, "Structural_line_point_num");
    ASSERT_EQ(height.size(), 1u);
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(height[0]["text"], "11.20");
    EXPECT_EQ(name[0]["text"], "SL_1_0_1");
    // The height label sits 0.8 east and 0.8 south of the point, the name 0.8 east and 0.8 north.
    // Both take the point's height as their third coordinate, while the labels of survey points
    // lie at zero.
    EXPECT_EQ(height[0]["insert"], json({105.8, 204.2, 11.2}));
    EXPECT_EQ(name[0]["insert"], json({105.8, 205.8, 11.2}));
    EXPECT_EQ(name[0]["style"], "Standard");
    EXPECT_DOUBLE_EQ(name[0]["height"].get<double>(), 0.8);

    const std::vector<json> line = entities_on(j, "Structural_line");
    ASSERT_EQ(line.size(), 1u);
    // Only the base points become vertices. The generated point lies halfway between them but is
    // written as a point of its own, and the elevation is that of the first base point.
    EXPECT_EQ(line[0]["points"], json::parse("[[100,200],[110,210]]"));
    EXPECT_DOUBLE_EQ(line[0]["elevation"].get<double>(), 10.5);
}

namespace {

// One plan scale and the sizes expected for it. The scale is kept as text because that is how the
// document stores it, which allows entries that are not numbers.
struct ScaleCase {
    const char* scale;
    double height;     // label height 1.6 t
    double t;          // label offset factor
    double cross;      // grid cross width 6 k
};

// Joins the fixture with the parameter, so each scale runs as a test of its own with a fresh
// document and folder.
class DxfScale : public DxfFixture, public ::testing::WithParamInterface<ScaleCase> {};

}  // namespace

TEST_P(DxfScale, LabelsAndGridCrossesFollowThePlanScale) {
    const ScaleCase c = GetParam();
    doc.properties.survey_scale = QString::fromLatin1(c.scale);
    add(QStringLiteral("17"), 100, 200, 123.4, QStringLiteral("note"));
    doc.grid_nodes.push_back({100.0, 200.0});
    const json j = read_back(DxfVersion::R2010);
    ASSERT_FALSE(j.empty());

    const std::vector<json> name = entities_on(j, "Elevation_points_num");
    const std::vector<json> height = entities_on(j, "Elevation_points_hight");
    const std::vector<json> note = entities_on(j, "Elevation_points_txt");
    ASSERT_EQ(name.size(), 1u);
    ASSERT_EQ(height.size(), 1u);
    ASSERT_EQ(note.size(), 1u);
    for (const json* e : {&name[0], &height[0], &note[0]}) {
        // All three labels have the same size and style whatever they show. Scale 500 gives t =
        // 0.5 and a height of 1.6 * 0.5 = 0.8.
        EXPECT_NEAR((*e)["height"].get<double>(), c.height, 1e-12);
        EXPECT_EQ((*e)["style"], "MIRVEL_TEXT");
        EXPECT_DOUBLE_EQ((*e)["oblique"].get<double>(), 10.0);
    }
    EXPECT_EQ(name[0]["text"], "17");
    // In DXF the value 2 aligns text to the right, so the name ends at the alignment point and
    // grows away from the survey point. At scale 500 it ends at east 99.5.
    EXPECT_EQ(name[0]["halign"], 2);
    expect_xy(name[0]["insert"], 100 - c.t, 200, "name insert");
    expect_xy(name[0]["align_point"], 100 - c.t, 200, "name alignment");
    EXPECT_EQ(height[0]["text"], "123.40");
    EXPECT_EQ(height[0]["halign"], 0);
    // Height and annotation start to the right of the point and are set apart by north: at scale
    // 500 they start at (100.5, 200.25) and (100.5, 199.5).
    expect_xy(height[0]["insert"], 100 + c.t, 200 + 0.5 * c.t, "height insert");
    expect_xy(note[0]["insert"], 100 + c.t, 200 - c.t, "note insert");
    EXPECT_DOUBLE_EQ(name[0]["insert"][2].get<double>(), 0.0);

    const std::vector<json> grid = entities_on(j, "Grid", "LINE");
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[0]["color"], 3);
    // The node is the centre of the cross, with half the width on either side. At scale 500 the
    // horizontal line runs from 98.5 to 101.5.
    expect_xy(grid[0]["start"], 100 - c.cross / 2, 200, "horizontal start");
    expect_xy(grid[0]["end"], 100 + c.cross / 2, 200, "horizontal end");
    expect_xy(grid[1]["start"], 100, 200 - c.cross / 2, "vertical start");
    expect_xy(grid[1]["end"], 100, 200 + c.cross / 2, "vertical end");
}

// Labels and crosses treat odd scales differently. At 0.5 the labels keep shrinking, with t =
// 0.0005, but the cross stops at 6 * 0.001 = 0.006. Text that is no number counts as 1000 for
// both, whereas zero and negative scales give labels as for 1000 and the smallest cross.
INSTANTIATE_TEST_SUITE_P(Scales, DxfScale,
                         ::testing::Values(ScaleCase{"500", 0.8, 0.5, 3.0},
                                           ScaleCase{"0.5", 0.0008, 0.0005, 0.006},
                                           ScaleCase{"abc", 1.6, 1.0, 6.0},
                                           ScaleCase{"", 1.6, 1.0, 6.0},
                                           // not a positive number: labels as for 1000
                                           ScaleCase{"-500", 1.6, 1.0, 0.006},
                                           ScaleCase{"0", 1.6, 1.0, 0.006}));

// ---- texts -----------------------------------------------------------------------------------

TEST(DxfStringValue, EncodesEachVersionsWay) {
    struct Case {
        QString text;
        DxfVersion version;
        // Raw bytes as they stand in the file. Where a digit follows a \x escape the literals are
        // split in two, because the compiler would otherwise read that digit as part of the
        // escape.
        std::string expected;
    };
    // This character needs two UTF-16 units, and the escape has room for only four hexadecimal
    // digits. The older versions therefore get a question mark, while UTF-8 stores it in four
    // bytes.
    const QString emoji = QString::fromUtf8("a\xF0\x9F\x98\x80");  // a U+1F600
    const std::vector<Case> cases = {
        {QStringLiteral("П1"), DxfVersion::R2010, "\xD0\x9F" "1"},
        {QStringLiteral("П1"), DxfVersion::R2007, "\xD0\x9F" "1"},
        {QStringLiteral("П1"), DxfVersion::R2004, "\\U+041F1"},
        {QStringLiteral("П1"), DxfVersion::R2000, "\\U+041F1"},
        {QString::fromUtf8("點é"), DxfVersion::R2000, "\\U+9EDE\\U+00E9"},
        {emoji, DxfVersion::R2000, "a?"},
        {emoji, DxfVersion::R2010, "a\xF0\x9F\x98\x80"},
        {QStringLiteral("a\nb\r\tc"), DxfVersion::R2010, "a^Jb^M^Ic"},
        {QStringLiteral("a\nb"), DxfVersion::R2000, "a^Jb"},
        {QStringLiteral("x^2"), DxfVersion::R2004, "x^ 2"},
        {QString(QChar(0xD800)) + QLatin1Char('z'), DxfVersion::R2010, "?z"},  // half a pair
        {QString(), DxfVersion::R2010, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dxf_string_value(c.text, c.version), c.expected)
            << c.text.toStdString() << " " << dxf_version_name(c.version);
}

TEST(DxfStringValue, LongValuesAreCutAtACharacterWithin2049Bytes) {
    const QString ascii(3000, QLatin1Char('x'));
    // One byte per character, so the limit is used to the last byte.
    EXPECT_EQ(dxf_string_value(ascii, DxfVersion::R2010).size(), 2049u);
    // Cyrillic: 2 bytes each in UTF-8, 7 as \U+XXXX; neither is split.
    const QString cyrillic(3000, QChar(0x0416));
    // 1024 letters take 2048 bytes, and one more would need 2050. The result stays one byte short
    // of the limit rather than ending in half a letter.
    EXPECT_EQ(dxf_string_value(cyrillic, DxfVersion::R2010).size(), 2048u);
    const std::string escaped = dxf_string_value(cyrillic, DxfVersion::R2000);
    // 292 escapes of 7 bytes make 2044, and the next would reach 2051. The last seven bytes are
    // compared to show that the final escape is whole.
    EXPECT_EQ(escaped.size(), 2044u);
    EXPECT_EQ(escaped.substr(escaped.size() - 7), "\\U+0416");
    // A caret pair is not split either.
    const QString carets = QString(2048, QLatin1Char('x')) + QLatin1Char('\n');
    // The line break becomes the two bytes ^J, which would bring the value to 2050. Both are
    // dropped, since a lone caret at the end would be the start of an unfinished code.
    EXPECT_EQ(dxf_string_value(carets, DxfVersion::R2010), std::string(2048, 'x'));
}

TEST_F(DxfFixture, CyrillicAndChineseTextsReadBackInEveryVersion) {
    add(QStringLiteral("Пикет-1"), 10, 20, 5.0, QString::fromUtf8("колодец 井"));
    for (DxfVersion v : kVersions) {
        SCOPED_TRACE(dxf_version_name(v));
        const json j = read_back(v);
        ASSERT_FALSE(j.empty());
        const std::vector<json> name = entities_on(j, "Elevation_points_num");
        const std::vector<json> note = entities_on(j, "Elevation_points_txt");
        ASSERT_EQ(name.size(), 1u);
        ASSERT_EQ(note.size(), 1u);
        // ezdxf turns the escapes back into characters, so the same text is expected for every
        // version although the stored bytes differ.
        EXPECT_EQ(name[0]["text"], "Пикет-1");
        EXPECT_EQ(note[0]["text"], "колодец 井");

        const QString path = dir.filePath(QStringLiteral("%1.dxf").arg(dxf_version_name(v)));
        const QByteArray bytes = test_files::read_all(path);
        if (!is_unicode(v)) {
            bool ascii = true;
            for (char c : bytes)
                ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
            EXPECT_TRUE(ascii) << "an R2000/R2004 file is pure ASCII";
            EXPECT_TRUE(bytes.contains("\\U+041F\\U+0438"));
        } else {
            EXPECT_TRUE(bytes.contains("Пикет-1"));
            // The UTF-8 files start directly with the first tag, without a byte order mark.
            EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        }
        // GDAL reads the text as stored: UTF-8 from R2007 on, the escapes before.
        const QStringList texts = dxf_external::ogr_texts(path, is_unicode(v));
        // The expected text goes through the same encoder as the export, so for the older versions
        // the comparison is with the escaped form.
        for (const QString& text : {QStringLiteral("Пикет-1"), QString::fromUtf8("колодец 井")})
            EXPECT_TRUE(texts.contains(QString::fromStdString(dxf_string_value(text, v))))
                << texts.join('|').toStdString();
    }
}

TEST_F(DxfFixture, LineBreaksAndEmojiKeepTheFileReadable) {
    // A raw line break inside a value would shift every following pair of code and value lines, so
    // it is stored as ^J. The caret in the annotation checks that a real one is not mistaken for
    // such a code.
    add(QStringLiteral("A\nB"), 10, 20, 5.0, QString::fromUtf8("x\xF0\x9F\x98\x80^y"));
    add(QStringLiteral("C"), 11, 20, 5.0, QString(3000, QChar(0x0416)));
    for (DxfVersion v : {DxfVersion::R2000, DxfVersion::R2010}) {
        SCOPED_TRACE(dxf_version_name(v));
        const json j = read_back(v);
        ASSERT_FALSE(j.empty());
        const std::vector<json> names = entities_on(j, "Elevation_points_num");
        const std::vector<json> notes = entities_on(j, "Elevation_points_txt");
        ASSERT_EQ(names.size(), 2u);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(names[0]["text"], "A\nB");
        EXPECT_EQ(notes[0]["text"], v == DxfVersion::R2000 ? "x?^y" : "x\xF0\x9F\x98\x80^y");
        EXPECT_EQ(names[1]["text"], "C");
        EXPECT_EQ(QString::fromStdString(notes[1]["text"].get<std::string>()),
                  QString(v == DxfVersion::R2000 ? 292 : 1024, QChar(0x0416)));
        // Every entity survived: the tag structure held.
        EXPECT_EQ(j["entities"].size(), 8u);
        // Both points have an annotation, so each gives a point and three texts, 2 * 4 = 8 in all.
        EXPECT_EQ(dxf_external::ogr_feature_count(dir.filePath(QStringLiteral("%1.dxf").arg(dxf_version_name(v))),
                                                  is_unicode(v)),
                  8);
    }
}

// Checks the round trip at survey-sized coordinates, where writing too few digits would lose the
// fractions. The texts beside each point must not come back as points, so exactly two are
// expected.
TEST_F(DxfFixture, OurOwnReaderTakesThePointsBack) {
    add(QStringLiteral("1"), 512345.5, 6123456.25, 101.125);
    add(QStringLiteral("2"), 512346.0, 6123457.0, -3.5);
    const QByteArray bytes = test_files::read_all(write(DxfVersion::R2000));
    const PointReadResult r = read_dxf_points(bytes);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_DOUBLE_EQ(r.points[0]->east, 512345.5);
    EXPECT_DOUBLE_EQ(r.points[0]->north, 6123456.25);
    EXPECT_DOUBLE_EQ(r.points[0]->height, 101.125);
    EXPECT_DOUBLE_EQ(r.points[1]->height, -3.5);
}

// ---- failures --------------------------------------------------------------------------------

TEST_F(DxfFixture, FailedExportKeepsTheExistingFileAndLeavesNoOther) {
    const QString path = dir.filePath(QStringLiteral("plan.dxf"));
    {
        // The inner scope closes the file before the export starts, so its content is on disk by
        // then and no open handle stands in the way of replacing it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old drawing");
    }
    add(QStringLiteral("1"), 10, 20, 5.0);
    for (int i = 0; i < 20000; ++i)  // enough to have flushed part of the file
        add(QString::number(i + 2), 10 + i, 20, 5.0);
    // Survey points are written in document order at the end of the drawing, so the bad number
    // turns up only after the others have been written.
    add(QStringLiteral("bad"), std::numeric_limits<double>::quiet_NaN(), 20, 5.0);
    const DxfExportResult r = export_scene_to_dxf(doc, path, DxfVersion::R2010);
    EXPECT_EQ(r.status, DxfExportResult::Status::Failed);
    EXPECT_FALSE(r.error.isEmpty());
    // The old content must be intact, and the folder listing after it shows that no partial or
    // temporary file stays behind.
    EXPECT_EQ(test_files::read_all(path), QByteArray("old drawing"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plan.dxf")});
}

TEST_F(DxfFixture, UnwritableTargetsLeaveNoFile) {
    add(QStringLiteral("1"), 10, 20, 5.0);
    // A folder that does not exist, and a folder in place of the file.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/plan.dxf"));
    EXPECT_EQ(export_scene_to_dxf(doc, missing, DxfVersion::R2010).status, DxfExportResult::Status::Failed);
    EXPECT_FALSE(QFile::exists(missing));
    // A folder already holds the target name, so the finished drawing cannot take its place. The
    // export has to report this and leave the folder alone.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.dxf")));
    const DxfExportResult r = export_scene_to_dxf(doc, dir.filePath(QStringLiteral("taken.dxf")), DxfVersion::R2010);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.dxf"))).isDir());

    // A folder without write permission (as root, a read-only system folder).
    QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permission bits do not bind root, for whom the folder stays writable. The test then moves to
    // a system folder, so that it still meets a refusal.
    if (QFileInfo(locked).isWritable())
        locked = QStringLiteral("/sys");
    const QString target = locked + QStringLiteral("/plan.dxf");
    // A lack of permission has a status of its own, distinct from the general failure expected for
    // the missing folder above.
    EXPECT_EQ(export_scene_to_dxf(doc, target, DxfVersion::R2010).status,
              DxfExportResult::Status::NoWritePermission);
    EXPECT_FALSE(QFile::exists(target));
    // Write permission is given back before the temporary folder is cleaned up. The path is
    // spelled out again because locked may point to the system folder by now.
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// ---- pieces on worker threads ----------------------------------------------------------------

namespace {

// The outcome of one run. An empty error means that the drawing was completed; after a failure
// stats keeps its initial values and bytes may hold part of a drawing.
struct DrawingBytes {
    QByteArray bytes;
    DxfSceneStats stats;
    std::string error;
};

// Writes the document into memory with the given split. Zero workers means that the calling thread
// writes everything itself, which serves as the reference.
DrawingBytes drawing_of(const ProjectDocument& doc, DxfVersion v, int workers, std::size_t piece_weight) {
    ParallelWrite parallel;
    parallel.workers = workers;
    parallel.piece_weight = piece_weight;
    DrawingBytes out;
    QBuffer buffer(&out.bytes);
    buffer.open(QIODevice::ReadWrite);
    // The exception is turned into text so that a failed run can be compared with another one just
    // as a successful run can.
    try {
        out.stats = write_scene_dxf(doc, buffer, v, parallel);
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

}  // namespace

// However the plan is cut into pieces and however many threads write them, the drawing is
// the one the calling thread writes alone, and so is the first failure.
TEST(DxfPieces, WorkersGiveTheDrawingOfTheSequentialWriter) {
    ProjectDocument doc;
    fill_mixed_plan(doc);
    for (DxfVersion v : {DxfVersion::R2010, DxfVersion::R2000}) {
        // The reference is made once per version, and the runs with workers are all held against
        // it.
        const DrawingBytes alone = drawing_of(doc, v, 0, ParallelWrite().piece_weight);
        ASSERT_TRUE(alone.error.empty()) << alone.error;
        EXPECT_EQ(alone.stats.refused_pattern_areas, 1);
        // The three splits run from pieces of the least weight shared by four threads, through a
        // middling size, to large pieces with more threads than the others have.
        for (const auto& [workers, weight] : {std::pair<int, std::size_t>{4, 1}, {3, 500}, {8, 1u << 16}}) {
            const DrawingBytes shared = drawing_of(doc, v, workers, weight);
            // The comparison is wrapped in EXPECT_TRUE so that a mismatch prints the short message
            // and not two whole drawings.
            EXPECT_TRUE(shared.bytes == alone.bytes) << dxf_version_name(v) << ", " << workers << " workers, weight " << weight;
            EXPECT_EQ(shared.stats.entities, alone.stats.entities);
            EXPECT_EQ(shared.stats.refused_pattern_areas, alone.stats.refused_pattern_areas);
        }
    }

    // A bad number early and one late: the early one fails the drawing.
    doc.tin_triangles[5][1] = make_point(QStringLiteral("x"), 1.0, 2.0, std::numeric_limits<double>::infinity());
    // Triangles are written before survey points, so this number comes later in the drawing than
    // the infinite one, even if the worker that holds it reaches it first.
    doc.points.back()->east = std::numeric_limits<double>::quiet_NaN();
    const DrawingBytes alone = drawing_of(doc, DxfVersion::R2010, 0, 1);
    EXPECT_EQ(alone.error, "a coordinate or size is not a finite number");
    // Pieces of weight 1 put the two bad numbers into different pieces, and the workers must still
    // report the same message as the calling thread.
    EXPECT_EQ(drawing_of(doc, DxfVersion::R2010, 4, 1).error, alone.error);
}
