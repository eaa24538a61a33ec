#include "exchange/obj_writer.h"

#include "support/external_program.h"
#include "support/mixed_plan.h"
#include "support/temp_cwd.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

using obj_export::build_mesh;
using obj_export::mesh_text;
using obj_export::write_obj;

namespace {

PointPtr pt(double east, double north, double height, const char* name = "p") {
    return make_point(name, north, east, height);
}

std::string text_of(const std::vector<TinTriangle>& tris) { return mesh_text(build_mesh(tris)); }

}  // namespace

TEST(ObjWriter, SharedEdgeOrderAndNumbering) {
    const PointPtr a = pt(0, 0, 1), b = pt(10, 0, 2), c = pt(10, 10, 3), d = pt(0, 10, 4);
    // The second triangle is stored as (c, a, d): its face keeps that order, and the
    // shared a and c keep the numbers of their first use.
    EXPECT_EQ(text_of({{a, b, c}, {c, a, d}}),
              "# OBJ exported by Mirvel\n"
              "v 0.0 0.0 1.0\n"
              "v 10.0 0.0 2.0\n"
              "v 10.0 10.0 3.0\n"
              "v 0.0 10.0 4.0\n"
              "f 1 2 3\n"
              "f 3 1 4\n");
}

TEST(ObjWriter, VerticesAreTheirValuesNotTheirPoints) {
    const double x = 512345.5;
    const PointPtr a = pt(x, 10, 1), twin = pt(x, 10, 1, "twin");
    const PointPtr ulp = pt(std::nextafter(x, 1e9), 10, 1);
    const PointPtr b = pt(0, 0, 0), c = pt(0, 5, 0);
    const obj_export::Mesh m = build_mesh({{a, b, c}, {twin, c, b}, {ulp, b, c}});
    ASSERT_EQ(m.vertices.size(), 4u);  // a and its twin share, one ulp apart does not
    EXPECT_EQ(m.faces[1], (std::array<std::size_t, 3>{1, 3, 2}));
    EXPECT_EQ(m.faces[2], (std::array<std::size_t, 3>{4, 2, 3}));
    const std::string text = mesh_text(m);
    EXPECT_NE(text.find("v 512345.50000000006 10.0 1.0\n"), std::string::npos) << text;
    // Zero and negative zero are the same value, hence the same vertex.
    EXPECT_EQ(build_mesh({{pt(0.0, 1, 1), b, c}, {pt(-0.0, 1, 1), b, c}}).vertices.size(), 3u);
}

TEST(ObjWriter, NumberForms) {
    const PointPtr p = pt(512345.5, 6123456.25, 100), q = pt(0.00001, 1e16, -0.5),
                   r = pt(1e-4, 123.0, 12.125);
    const std::string text = text_of({{p, q, r}});
    EXPECT_NE(text.find("v 512345.5 6123456.25 100.0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("v 1e-05 1e+16 -0.5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("v 0.0001 123.0 12.125\n"), std::string::npos) << text;
}

TEST(ObjWriter, EmptyTinAndIncompleteEntries) {
    EXPECT_EQ(text_of({}), "# OBJ exported by Mirvel\n");
    const PointPtr a = pt(0, 0, 0), b = pt(1, 0, 0);
    EXPECT_EQ(text_of({{a, b, nullptr}}), "# OBJ exported by Mirvel\n");
}

TEST(ObjWriter, FileIsReplacedOnlyWhenWrittenWhole) {
    TempCwd cwd;
    const QString path = cwd.file("plan.obj");
    const PointPtr a = pt(0, 0, 0), b = pt(1, 0, 0), c = pt(0, 1, 0);
    write_obj(path, {{a, b, c}});
    EXPECT_EQ(test_files::read_all(path).toStdString(), text_of({{a, b, c}}));

    // A coordinate that is not finite fails the export and keeps the previous file.
    const PointPtr bad = pt(std::nan(""), 0, 0);
    EXPECT_THROW(write_obj(path, {{bad, b, c}}), std::runtime_error);
    EXPECT_EQ(test_files::read_all(path).toStdString(), text_of({{a, b, c}}));

    // A folder that does not exist: a readable error naming the path, no file.
    const QString missing = cwd.file("no/such/folder/plan.obj");
    try {
        write_obj(missing, {{a, b, c}});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("plan.obj"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::Files), QStringList{"plan.obj"});
}

// An independent reader counts the mesh: assimp's "info" on a fixture without
// near-duplicate vertices (it merges vertices a few ulp apart and rejects a file with
// no face, so those cases are checked as text above).
TEST(ObjWriter, AssimpReadsTheMesh) {
    TempCwd cwd;
    std::vector<PointPtr> grid;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i)
            grid.push_back(pt(512000.0 + i * 10.0, 6123000.0 + j * 10.0, 100.0 + i + 0.5 * j));
    std::vector<TinTriangle> tris;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            const PointPtr& a = grid[j * 5 + i];
            const PointPtr& b = grid[j * 5 + i + 1];
            const PointPtr& c = grid[(j + 1) * 5 + i + 1];
            const PointPtr& d = grid[(j + 1) * 5 + i];
            tris.push_back({a, b, c});
            tris.push_back({a, c, d});
        }
    const QString path = cwd.file("mesh.obj");
    write_obj(path, tris);
    RUN_READER(bytes, QStringLiteral("assimp"), {QStringLiteral("info"), path});
    const QString out = QString::fromUtf8(bytes);
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Vertices:\\s+20\\b")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Faces:\\s+24\\b")))) << out.toStdString();
}

namespace {

ParallelWrite spread(int workers, std::size_t piece_weight) {
    ParallelWrite p;
    p.workers = workers;
    p.piece_weight = piece_weight;
    return p;
}

}  // namespace

// Numbered and written on worker threads, in ranges of any size, the mesh and the file
// are those of the calling thread alone: first-use order, twins by value (zero and
// negative zero among them) sharing the first one's vertex, incomplete entries left
// out; also when the triples outnumber what the shared table was made for.
TEST(ObjWriter, WorkersGiveTheMeshAndTextOfTheSequentialWriter) {
    ProjectDocument plan;
    fill_mixed_plan(plan);
    std::vector<TinTriangle> apart;  // every corner a point of its own
    for (int i = 0; i < 2000; ++i) {
        const double e = double(i % 50), n = double(i / 50);
        apart.push_back({pt(i % 7 == 0 ? -0.0 : e, n, 1.0), pt(e + 1.0, n, 2.0), pt(e, n + 1.0, 0.5 * (i % 3))});
        if (i % 300 == 0)
            apart.push_back({pt(e, n, 1.0), nullptr, pt(0.0, 0.0, 0.0)});
    }
    TempCwd cwd;
    const QString path = cwd.file("plan.obj");
    std::vector<TinTriangle> shared_points = plan.tin_triangles.copy();
    for (const std::vector<TinTriangle>* triangles : {&shared_points, &apart}) {
        const obj_export::Mesh alone = build_mesh(*triangles, spread(0, 1));
        const std::string text = mesh_text(alone, spread(0, 1));
        ASSERT_GT(alone.vertices.size(), 100u);
        for (const auto& [workers, weight] : {std::pair<int, std::size_t>{4, 10}, {3, 500}, {8, 1u << 16}}) {
            const obj_export::Mesh shared = build_mesh(*triangles, spread(workers, weight));
            EXPECT_EQ(shared.vertices, alone.vertices) << workers << " workers, weight " << weight;
            EXPECT_EQ(shared.faces, alone.faces) << workers << " workers, weight " << weight;
            EXPECT_EQ(mesh_text(shared, spread(workers, weight)), text);
            write_obj(path, *triangles, spread(workers, weight));
            EXPECT_TRUE(test_files::read_all(path).toStdString() == text) << workers << " workers, weight " << weight;
        }
    }

    std::vector<TinTriangle> bad = apart;
    bad[1500][2] = pt(1.0, std::numeric_limits<double>::infinity(), 0.0);
    const QString fresh = cwd.file("bad.obj");
    for (int workers : {0, 4}) {
        try {
            write_obj(fresh, bad, spread(workers, 100));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "a TIN vertex has a coordinate that is not a finite number");
        }
        EXPECT_FALSE(QFile::exists(fresh));
    }
}
