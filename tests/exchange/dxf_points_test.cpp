#include "exchange/point_readers.h"

#include "support/test_files.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
QByteArray fixture(const QString& name) {
    EXPECT_TRUE(QFile::exists(test_files::fixture_path(name))) << name.toStdString();
    return test_files::fixture(name);
}

struct Xyz { double x, y, z; };

// The survey points of dxf_entities.dxf, in entity order (x = east, y = north).
const std::vector<Xyz> kEntitiesPoints = {
    {10, 20, 30.5},                                              // POINT (the one at z = 0 dropped)
    {1, 2, 5}, {3, 4, 6},                                        // LINE
    {100, 200, 12.5}, {101, 201, 12.5}, {102, 202, 12.5},        // LWPOLYLINE, elevation 12.5
    {103, 203, 12.5}, {104, 204, 12.5},
    {50, 60, 7}, {52, 62, 8},                                    // POLYLINE (middle vertex z = 0)
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0},                  // 3DFACE: four corners at any height
    {5, 5, 0}, {6, 5, 1}, {6, 6, 2},                             // MESH: any height
    {300, 400, 9},                                               // CIRCLE (the ARC at z = 0 dropped)
    {320, 420, 9.5},                                             // ELLIPSE
    {0, 0, 1}, {10, 10, 2}, {20, 0, 3},                          // SPLINE control points, not fit points
    {40, 40, 4}, {41, 40, 4},                                    // SOLID corners with a height
};

void expect_points(const PointReadResult& r, const std::vector<Xyz>& expected,
                   const char* what) {
    ASSERT_TRUE(r.ok) << what << ": " << r.error.toStdString();
    ASSERT_EQ(r.points.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Point& p = *r.points[i];
        EXPECT_EQ(p.name, QString::number(i + 1)) << what << " #" << i;
        EXPECT_DOUBLE_EQ(p.east, expected[i].x) << what << " #" << i;
        EXPECT_DOUBLE_EQ(p.north, expected[i].y) << what << " #" << i;
        EXPECT_DOUBLE_EQ(p.height, expected[i].z) << what << " #" << i;
        EXPECT_TRUE(p.annotation.isEmpty());
    }
}
}  // namespace

TEST(DxfPoints, EveryEntityKindOfModelSpaceInStoredOrder) {
    // Block contents, the block reference, a text and a paper-space point are ignored.
    expect_points(read_dxf_points(fixture("dxf_entities.dxf")), kEntitiesPoints, "LF");
    expect_points(read_dxf_points(fixture("dxf_entities_crlf.dxf")), kEntitiesPoints, "CRLF");
}

TEST(DxfPoints, NamesStartAtOneForEachFile) {
    const QByteArray bytes = fixture("dxf_entities.dxf");
    const PointReadResult first = read_dxf_points(bytes);
    const PointReadResult second = read_dxf_points(bytes);
    ASSERT_FALSE(first.points.empty());
    ASSERT_EQ(first.points.size(), second.points.size());
    EXPECT_EQ(second.points.front()->name, "1");
    EXPECT_EQ(second.points.back()->name, first.points.back()->name);
    EXPECT_NE(first.points.front(), second.points.front());  // new point objects each time
}

TEST(DxfPoints, TwoDimensionalPointsGiveNothing) {
    const PointReadResult r = read_dxf_points(fixture("dxf_points_2d.dxf"));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.points.empty());
}

TEST(DxfPoints, R12DrawingInItsCodePageWithPaddedGroupCodes) {
    // A TEXT in Windows-1251 (not UTF-8) does not trouble the reader; POLYLINE vertices count.
    expect_points(read_dxf_points(fixture("dxf_r12_cp1251.dxf")),
                  {{1, 1, 101}, {2, 2, 102}, {3, 3, 103}}, "R12");
}

TEST(DxfPoints, FileWithOnlyAnEntitiesSection) {
    expect_points(read_dxf_points(fixture("dxf_entities_only.dxf")),
                  {{1.5, 2.5, 3.5}, {4, 5, 6}}, "entities only");
}

TEST(DxfPoints, MalformedFilesFailWholeWithAClearError) {
    struct Case { const char* file; const char* message; };
    const Case cases[] = {
        {"dxf_bad_empty.dxf", "the file is empty"},
        {"dxf_binary.dxf", "binary DXF files are not supported"},
        {"dxf_bad_truncated.dxf", "the file ends after group code 20 without its value"},
        {"dxf_bad_no_eof.dxf", "without the EOF marker"},
        {"dxf_bad_eof_in_section.dxf", "line 13: EOF inside the ENTITIES section"},
        {"dxf_bad_garbled.dxf", "line 1: 'P1 100.5 200.25 10.0' is not a DXF group code"},
        {"dxf_bad_group_code.dxf", "line 7: ' 1O' is not a DXF group code"},
        {"dxf_bad_nan.dxf", "line 20: group code 30 needs a finite number, not 'nan'"},
        {"dxf_bad_overflow.dxf", "group code 30 needs a finite number, not '1e999'"},
        {"dxf_bad_vertex_count.dxf", "LWPOLYLINE declares 1000000000 vertices but holds 2"},
        {"dxf_bad_polyline.dxf", "line 5: POLYLINE is not closed by SEQEND"},
        {"dxf_bad_coordinate.dxf", "group code 30 without its y value"},
    };
    for (const Case& c : cases) {
        const PointReadResult r = read_dxf_points(fixture(QString::fromUtf8(c.file)));
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_TRUE(r.points.empty()) << c.file;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message)))
            << c.file << ": " << r.error.toStdString();
    }
}

TEST(DxfPoints, EveryCutBeforeTheEndMarkerFails) {
    // A drawing cut anywhere (a partial copy, a full disk) must never import part of it.
    const QByteArray whole = fixture("dxf_r12_cp1251.dxf");
    const int eof = whole.lastIndexOf("\nEOF");
    ASSERT_GT(eof, 0);
    for (int cut = 0; cut <= eof; ++cut) {
        const PointReadResult r = read_dxf_points(whole.left(cut));
        ASSERT_FALSE(r.ok) << "cut at " << cut;
        ASSERT_TRUE(r.points.empty());
        ASSERT_FALSE(r.error.isEmpty());
    }
}

TEST(DxfPoints, BytesThatAreNotADrawing) {
    const QByteArray cases[] = {
        QByteArray("\n\n  \n"),
        QByteArray("{\"type\": \"FeatureCollection\"}"),
        QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n 10\n1\x00\n 20\n2\n", 36),
        QByteArray("  0\nPOINT\n 10\n1\n 20\n2\n 30\n3\n  0\nEOF\n"),
        QByteArray("  0\nSECTION\n  9\nENTITIES\n  0\nENDSEC\n  0\nEOF\n"),
        QByteArray("  0\nSECTION\n  2\nENTITIES\n 10\n1\n  0\nENDSEC\n  0\nEOF\n"),
        QByteArray("  0\nSECTION\n  2\nHEADER\n  0\nSECTION\n  0\nEOF\n"),
        QByteArray("AC1032\x00\x00\x00\x00", 10),
    };
    for (const QByteArray& b : cases) {
        const PointReadResult r = read_dxf_points(b);
        EXPECT_FALSE(r.ok) << b.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(DxfPoints, CountsThatAgreeAndSpecialCases) {
    // LWPOLYLINE without an elevation: its vertices are at z = 0 and dropped; a 3DFACE with
    // three corners repeats the third; a polyface mesh with the right vertex count.
    const QByteArray bytes =
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nLWPOLYLINE\n 90\n        2\n 10\n1\n 20\n2\n 10\n3\n 20\n4\n"
        "  0\n3DFACE\n 10\n1\n 20\n2\n 30\n3\n 11\n4\n 21\n5\n 31\n6\n 12\n7\n 22\n8\n 32\n9\n"
        "  0\nPOLYLINE\n 66\n1\n 70\n64\n 71\n2\n 72\n1\n"
        "  0\nVERTEX\n 10\n1\n 20\n1\n 30\n1\n 70\n192\n"
        "  0\nVERTEX\n 10\n2\n 20\n2\n 30\n2\n 70\n192\n"
        "  0\nVERTEX\n 70\n128\n 71\n1\n 72\n2\n"
        "  0\nSEQEND\n"
        "  0\nPOINT\n 67\n1\n 10\n9\n 20\n9\n 30\n9\n"
        "  0\nENDSEC\n  0\nEOF\n";
    expect_points(read_dxf_points(bytes),
                  {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {7, 8, 9}, {1, 1, 1}, {2, 2, 2}}, "counts");

    const QByteArray wrong_mesh =
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nMESH\n 92\n3\n 10\n1\n 20\n2\n 30\n3\n"
        "  0\nENDSEC\n  0\nEOF\n";
    const PointReadResult r = read_dxf_points(wrong_mesh);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("MESH declares 3 vertices but holds 1")) << r.error.toStdString();

    // A mesh with property overrides: their count is a second 92 after the face and edge
    // lists, and it says nothing about the vertices.
    const QByteArray mesh_with_overrides =
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nMESH\n 71\n2\n 72\n0\n 91\n0\n 92\n2\n"
        " 10\n1\n 20\n2\n 30\n3\n 10\n4\n 20\n5\n 30\n6\n"
        " 93\n3\n 90\n2\n 90\n0\n 90\n1\n 94\n0\n 95\n0\n"
        " 90\n1\n 91\n0\n 92\n5\n 90\n0\n"
        "  0\nENDSEC\n  0\nEOF\n";
    expect_points(read_dxf_points(mesh_with_overrides), {{1, 2, 3}, {4, 5, 6}}, "overrides");
}
