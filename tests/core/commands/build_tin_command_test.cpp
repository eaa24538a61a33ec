// BuildTINCommand's compact copy of its triangles, the surface prepared ahead of it and the
// records it keeps of what it replaced.

#include "core/commands/build_tin_command.h"
#include "core/contours/contour_fallbacks.h"
#include "core/contours/contours.h"
#include "core/tin/grid.h"
#include "support/tin_test_support.h"

#include <gtest/gtest.h>

using namespace tin_test;
using Fixture = OpenProjectFixture;

namespace {

// A square at 10 m with its centre at 15 m: four triangles over the levels 10 to 15.
struct Pyramid {
    PointPtr sw, se, ne, nw, top;
    std::vector<TinTriangle> triangles;

    explicit Pyramid(Fixture& f) {
        sw = f.add("sw", 0, 0, 10);
        se = f.add("se", 10, 0, 10);
        ne = f.add("ne", 10, 10, 10);
        nw = f.add("nw", 0, 10, 10);
        top = f.add("top", 5, 5, 15);
        triangles = {{sw, se, top}, {se, ne, top}, {top, ne, nw}, {nw, sw, top}};
        f.doc.properties.contour_height = QStringLiteral("1");
        f.doc.properties.thick_contour_step = QStringLiteral("2");
    }
};

}  // namespace

TEST(CompactTriangles, KeepsEveryTriangleWithItsVertexOrder) {
    Fixture f;
    const Pyramid p(f);
    // Triples of places in `points`, one listed in a flip's order.
    const CompactTriangles compact = compact_triangles(f.doc.points, {{0, 1, 4}, {1, 2, 4}, {4, 2, 3}, {3, 0, 4}});
    EXPECT_EQ(compact.vertices, (std::vector<PointPtr>{p.sw, p.se, p.top, p.ne, p.nw}));  // first use
    EXPECT_EQ(compact.triples, (std::vector<IndexTriple>{{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {4, 0, 2}}));
    EXPECT_EQ(compact.triangles(), p.triangles);
    EXPECT_EQ(compact_triangles(p.triangles).triangles(), p.triangles);
    EXPECT_TRUE(compact_triangles(std::vector<TinTriangle>{}).triangles().empty());
    EXPECT_THROW(compact_triangles(f.doc.points, {{0, 1, 9}}), std::out_of_range);
}

TEST(BuildTinCommand, PreparedSurfaceIsStoredOnceAndRedoComputesAnew) {
    Fixture f;
    const Pyramid p(f);
    PreparedSurface prepared = prepare_surface(f.doc, p.triangles);
    std::vector<ElevationContour> expected = generate_contours_with_fallbacks(p.triangles, 1.0);
    apply_index_rule(expected, 2.0);
    EXPECT_TRUE(same_records(prepared.contours, expected));
    ASSERT_EQ(prepared.contours.size(), 6u);  // 10 m to 15 m
    EXPECT_FALSE(prepared.contours[1].thick);
    EXPECT_TRUE(prepared.contours[2].thick);   // 12 m
    EXPECT_EQ(prepared.grid_nodes.size(), compute_grid_nodes(f.doc.points, 100.0).size());
    EXPECT_TRUE(f.doc.tin_triangles.empty() && f.doc.elevation_contours.empty() && f.doc.grid_nodes.empty());

    // What is prepared is what the first execute stores, even where it differs from what
    // the command would compute: a marker shows it.
    prepared.contours.resize(1);
    prepared.contours[0].elevation = 99;
    BuildTINCommand command(f.doc, f.canvas, compact_triangles(p.triangles), std::move(prepared));
    command.execute();
    EXPECT_EQ(f.doc.tin_triangles.copy(), p.triangles);
    ASSERT_EQ(f.doc.elevation_contours.size(), 1u);
    EXPECT_EQ(f.doc.elevation_contours[0].elevation, 99.0);
    EXPECT_EQ(command.new_triangles(), p.triangles);
    EXPECT_TRUE(f.doc.project_dirty);
    EXPECT_EQ(f.canvas.refreshes, 1);

    command.undo();
    EXPECT_TRUE(f.doc.tin_triangles.empty() && f.doc.elevation_contours.empty() && f.doc.grid_nodes.empty());
    command.execute();  // a redo
    EXPECT_EQ(f.doc.tin_triangles.copy(), p.triangles);
    EXPECT_TRUE(same_records(f.doc.elevation_contours, expected));
    EXPECT_FALSE(f.doc.grid_nodes.empty());
}

TEST(BuildTinCommand, KeepsWhatItReplacedForUndo) {
    Fixture f;
    const Pyramid p(f);
    const TinTriangle earlier{p.sw, p.se, p.ne};
    f.doc.tin_triangles.push_back(earlier);
    ElevationContour marker;
    marker.elevation = -1;
    f.doc.elevation_contours.push_back(marker);
    f.doc.grid_nodes.push_back({1, 2});

    BuildTINCommand command(f.doc, f.canvas, p.triangles);
    command.execute();
    EXPECT_EQ(command.old_triangles(), (std::vector<TinTriangle>{earlier}));
    ASSERT_EQ(command.old_elev().size(), 1u);
    ASSERT_EQ(command.old_grid_nodes().size(), 1u);
    EXPECT_EQ(f.doc.tin_triangles.copy(), p.triangles);

    // A redo keeps the records of the first execute for the TIN and the contours, and
    // takes the grid anew.
    f.doc.grid_nodes.replace({{7, 8}});
    command.execute();
    EXPECT_EQ(command.old_triangles(), (std::vector<TinTriangle>{earlier}));
    EXPECT_EQ(command.old_elev()[0].elevation, -1.0);
    ASSERT_EQ(command.old_grid_nodes().size(), 1u);
    EXPECT_EQ(command.old_grid_nodes()[0].east, 7.0);

    command.undo();
    EXPECT_EQ(f.doc.tin_triangles.copy(), (std::vector<TinTriangle>{earlier}));
    ASSERT_EQ(f.doc.elevation_contours.size(), 1u);
    EXPECT_EQ(f.doc.elevation_contours[0].elevation, -1.0);
    ASSERT_EQ(f.doc.grid_nodes.size(), 1u);
    EXPECT_EQ(f.doc.grid_nodes[0].east, 7.0);
}
