/*
 * Checks what read_geojson_points and looks_like_geojson make of small GeoJSON texts against
 * results worked out by hand. The number passed beside the bytes is the count from which new
 * points are named, so 41 makes the first one "42". The tests keep three outcomes apart: points
 * read, a successful read without points, and a failure that gives an error and no points. A
 * position that does not convert is dropped on its own, while a broken file adds nothing. The last
 * test picks the reader from the file name and, for .json, from the content.
 */
#include "exchange/geojson_reader.h"
#include "exchange/point_readers.h"

#include "support/test_files.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
QByteArray fixture(const QString& name) {
    // The check does not stop the helper, because gtest's ASSERT macros need a function returning
    // void. It puts the name of a missing file in the log before later checks fail on its
    // contents.
    EXPECT_TRUE(QFile::exists(test_files::fixture_path(name))) << name.toStdString();
    return test_files::fixture(name);
}
}  // namespace

TEST(GeoJsonPoints, HeightsPresentOrNullAndNamesFromTheCount) {
    const QByteArray bytes = R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"name": "ignored"},
         "geometry": {"type": "MultiPoint", "coordinates": [[1, 2], [1, 2, null], [1, 2, 3]]}},
        {"type": "Feature", "geometry": {"coordinates": [10.5, 20.25, 7], "type": "Point"}}
    ]})";
    // Three positions of the MultiPoint and one Point give four points. A height that is absent or
    // null reads as 0.0 and is left out of points_with_height, so the counter separates those from
    // real heights: here only 3 and 7 count.
    const PointReadResult r = read_geojson_points(bytes, 41);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.points.size(), 4u);
    EXPECT_EQ(r.points_with_height, 2);
    const double heights[] = {0.0, 0.0, 3.0, 7.0};
    for (size_t i = 0; i < 4; ++i) {
        // Numbering runs on across features, from 42 to 45, and the "name" property of the first
        // feature has no effect on it.
        EXPECT_EQ(r.points[i]->name, QString::number(42 + i));
        EXPECT_DOUBLE_EQ(r.points[i]->height, heights[i]);
        EXPECT_TRUE(r.points[i]->annotation.isEmpty());
    }
    // East is the first member, north the second.
    EXPECT_DOUBLE_EQ(r.points[3]->east, 10.5);
    EXPECT_DOUBLE_EQ(r.points[3]->north, 20.25);
}

TEST(GeoJsonPoints, WhatGivesNothingAndWhatIsSkipped) {
    // The list of heights also fixes the number of points expected, so an empty list means a
    // successful read that yields nothing.
    struct Case { const char* json; std::vector<double> heights; };
    const Case cases[] = {
        // Other geometry types, null and missing geometries give nothing.
        {R"({"features": [{"geometry": {"type": "LineString", "coordinates": [[1,2,3],[4,5,6]]}},
                          {"geometry": null}, {"properties": {}}, {"geometry": 5},
                          {"geometry": {"type": "GeometryCollection", "geometries": [
                              {"type": "Point", "coordinates": [1, 2, 3]}]}}]})", {}},
        // Positions whose members do not convert are skipped; numeric text converts.
        {R"({"features": [{"geometry": {"type": "MultiPoint", "coordinates": [
             [1], ["a", 2, 3], [1, 2, "x"], [1, 2, {}], 7, [true, 2], ["1.5", "2", "3"],
             [1, 2, 3, "extra"], [1, "1e999", 3]]}}]})", {3.0, 3.0}},
        {R"({"features": [{"geometry": {"type": "Point"}},
                          {"geometry": {"type": "Point", "coordinates": 5}},
                          {"geometry": {"type": "Point", "coordinates": ["nan", 1, 2]}}]})", {}},
        {R"({"features": []})", {}},
    };
    // Of the nine positions in the second case two survive: the one written as text, and the one
    // with a fourth member, which is ignored. Text such as "1e999" that does not fit a double
    // costs only its own position, and "nan" is not taken as a number.
    for (const Case& c : cases) {
        const PointReadResult r = read_geojson_points(QByteArray(c.json), 0);
        ASSERT_TRUE(r.ok) << c.json << "\n" << r.error.toStdString();
        ASSERT_EQ(r.points.size(), c.heights.size()) << c.json;
        for (size_t i = 0; i < c.heights.size(); ++i)
            EXPECT_DOUBLE_EQ(r.points[i]->height, c.heights[i]) << c.json;
    }
}

// The members of a geometry come in any order: coordinates read before their type keep
// only the positions that can become points, and give them only to a MultiPoint.
TEST(GeoJsonPoints, CoordinatesBeforeTheirType) {
    // Three of these eight entries can become points: [1, 2], [3, 4, 5] and [6, 7, null], hence
    // the easts 1, 3 and 6. The nested [[1, 2]] must not be flattened into a position.
    const char* positions = R"([[1, 2], 7, [3, 4, 5], [[1, 2]], [1, "x"], {"a": 1}, [6, 7, null], "8"])";
    struct Case { std::string geometry; std::vector<double> easts; };
    const Case cases[] = {
        {std::string(R"({"coordinates": )") + positions + R"(, "type": "MultiPoint"})", {1, 3, 6}},
        {std::string(R"({"coordinates": )") + positions + R"(, "type": "LineString"})", {}},
        {std::string(R"({"coordinates": )") + positions + R"(, "type": "Point"})", {}},
        {std::string(R"({"coordinates": )") + positions + "}", {}},
        {R"({"coordinates": [9, 8, 7], "type": "Point"})", {9}},
        {R"({"coordinates": [9, 8, 7], "type": "MultiPoint"})", {}},
        {std::string(R"({"coordinates": [[0, 0]], "coordinates": )") + positions + R"(, "type": "MultiPoint"})",
         {1, 3, 6}},
    };
    // The shape must fit the type that arrives later: a flat [9, 8, 7] serves a Point but not a
    // MultiPoint, and a list of positions the reverse. When "coordinates" is repeated the later
    // value replaces the earlier one, so no point with east 0 appears in the last case.
    for (const Case& c : cases) {
        const QByteArray json = QByteArray(R"({"features": [{"geometry": )") + c.geometry.c_str() + "}]}";
        const PointReadResult r = read_geojson_points(json, 0);
        ASSERT_TRUE(r.ok) << c.geometry << "\n" << r.error.toStdString();
        ASSERT_EQ(r.points.size(), c.easts.size()) << c.geometry;
        for (std::size_t i = 0; i < c.easts.size(); ++i)
            EXPECT_EQ(r.points[i]->east, c.easts[i]) << c.geometry;
    }
}

TEST(GeoJsonPoints, FailuresAddNothing) {
    // not_geojson marks complete JSON that has no "features" member in a top-level object. Once
    // that member is there, even as null, the error counts as a fault inside a GeoJSON file and
    // the flag stays false.
    struct Case { const char* json; bool not_geojson; const char* message; };
    const Case cases[] = {
        {"[1, 2, 3]", true, ""},
        {R"({"type": "FeatureCollection"})", true, ""},
        {R"("features")", true, ""},
        {R"({"features": [{"geometry": {"type": "Point", "coordinates": [1, 2, 3]}}, 5]})", false,
         "feature 2 is not an object"},
        {R"({"features": [{"geometry": {"type": "Point", "coordinates": [1, 2, 3]}},
                          {"geometry": {"type": "MultiPoint"}}]})", false,
         "MultiPoint geometry without \"coordinates\""},
        {R"({"features": [{"geometry": {"type": "MultiPoint", "coordinates": null}}]})", false,
         "not an array"},
        {R"({"features": null})", false, "\"features\" is not an array"},
        {R"({"features": [{"geometry": {"type": "Point", "coordinates": [1, 2, 3]}})", false,
         "parse error"},
        {"", false, "parse error"},
        // A number beyond the range of a double breaks the file, not just its position.
        {R"({"features": [{"geometry": {"type": "Point", "coordinates": [1, 1e999, 3]}}]})",
         false, "number overflow"},
        {"{\"features\": [], \"name\": \"\xC0\xAF\"}", false, "parse error"},
    };
    for (const Case& c : cases) {
        const PointReadResult r = read_geojson_points(QByteArray(c.json), 0);
        EXPECT_FALSE(r.ok) << c.json;
        // Several cases hold a good first feature before the fault, so points already gathered
        // have to be dropped when a later part fails. Features are numbered from 1 in the message,
        // which is why the 5 after one good feature is "feature 2".
        EXPECT_TRUE(r.points.empty()) << c.json;
        EXPECT_EQ(r.not_geojson, c.not_geojson) << c.json;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message)))
            << c.json << "\n" << r.error.toStdString();
    }
}

// A megabyte of a broken text or number is quoted by its first characters only.
TEST(GeoJsonPoints, ErrorTextsQuoteOnlyTheStartOfTheInput) {
    const QByteArray word(1 << 20, 'x');
    // The inputs break in four different places: inside a string, after a number, in a number of
    // 1,048,576 digits and in a misspelt literal. Each could otherwise carry its whole token into
    // the message.
    for (const QByteArray& json : {QByteArray(R"({"features": [{"geometry": {"type": ")") + word,
                                   QByteArray(R"({"features": [{"geometry": {"coordinates": [1)") + word,
                                   QByteArray(R"({"features": [)") + QByteArray(1 << 20, '9') + "]}",
                                   QByteArray(R"({"features": [tru)") + word}) {
        const PointReadResult r = read_geojson_points(json, 0);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_LT(r.error.size(), 300) << r.error.left(300).toStdString();
    }
}

TEST(GeoJsonPoints, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    const int depth = 1000000;
    QByteArray hostile = R"({"features": [{"properties": )";
    // The brackets balance, so depth is the only thing wrong with the text. A parser that recursed
    // once per level would need a million stack frames here.
    hostile += QByteArray(depth, '[');
    hostile += QByteArray(depth, ']');
    hostile += "}]}";
    const PointReadResult r = read_geojson_points(hostile, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("nests deeper than")) << r.error.toStdString();
    EXPECT_FALSE(looks_like_geojson(hostile));

    // Ordinary depth is fine.
    QByteArray fine = R"({"features": [{"properties": )";
    // The 100 levels sit under "properties" and come before the geometry, so the reader has to
    // pass over them and still find the point.
    fine += QByteArray(100, '[') + QByteArray(100, ']') +
            R"(, "geometry": {"type": "Point", "coordinates": [1, 2, 3]}}]})";
    EXPECT_EQ(read_geojson_points(fine, 0).points.size(), 1u);
}

TEST(GeoJsonPoints, ExportedFileWithBomAndEveryPointFeature) {
    const PointReadResult r = read_geojson_points(fixture("points_export.geojson"), 3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.points.size(), 3u);  // two survey points and a tree, not the line or polygon
    EXPECT_EQ(r.points[0]->name, "4");
    EXPECT_EQ(r.points[2]->name, "6");
    EXPECT_EQ(r.points_with_height, 2);
    EXPECT_DOUBLE_EQ(r.points[2]->height, 0.0);
}

TEST(GeoJsonPoints, LooksLikeGeoJsonByContent) {
    EXPECT_TRUE(looks_like_geojson(fixture("points_export.geojson")));
    EXPECT_TRUE(looks_like_geojson(R"({"type": "FeatureCollection", "features": []})"));
    EXPECT_TRUE(looks_like_geojson(R"({"type": "Point", "coordinates": [1, 2]})"));
    EXPECT_FALSE(looks_like_geojson(R"({"project_info": {"name": "a"}, "graphics": {}})"));
    // "project_info" outweighs "features": a project file is not taken for GeoJSON even when it
    // has both. The lines below also refuse an unknown "type", an array at the top level and a
    // text that is cut off.
    EXPECT_FALSE(looks_like_geojson(R"({"project_info": {}, "features": []})"));
    EXPECT_FALSE(looks_like_geojson(R"({"type": "Something"})"));
    EXPECT_FALSE(looks_like_geojson(R"([{"features": []}])"));
    EXPECT_FALSE(looks_like_geojson(R"({"features": [)"));
    EXPECT_FALSE(looks_like_geojson("P1 1 2 3\n"));
}

TEST(PointFileKind, ByExtensionAndForJsonByContent) {
    const QByteArray geo = R"({"features": []})";
    const QByteArray project = R"({"project_info": {}, "graphics": {}})";
    // The extension is compared without regard to case and beats the content, so GeoJSON bytes in
    // a .DXF or .txt file do not change the kind. Only .json is decided by what it holds, and a
    // name without an extension is read as text here.
    EXPECT_EQ(point_file_kind("a/b.DXF", geo), PointFileKind::Dxf);
    EXPECT_EQ(point_file_kind("b.geojson", geo), PointFileKind::GeoJson);
    EXPECT_EQ(point_file_kind("b.json", geo), PointFileKind::GeoJson);
    EXPECT_EQ(point_file_kind("b.json", project), PointFileKind::Other);
    EXPECT_EQ(point_file_kind("b.txt", geo), PointFileKind::Text);
    EXPECT_EQ(point_file_kind("points", "P1 1 2 3"), PointFileKind::Text);
}
