// The TIN build from the menu handler down: preconditions, the Qhull gate, the
// constrained per-boundary triangulation, locked edges, the command and its undo.

#include "actions/stack_actions.h"
#include "core/contours/contour_fallbacks.h"
#include "core/contours/contours.h"
#include "core/tin/grid.h"
#include "core/tin/qhull_gate.h"
#include "core/support/numbers.h"
#include "core/commands/boundary_commands.h"
#include "core/commands/build_tin_command.h"
#include "core/commands/tin_edit_commands.h"
#include "actions/surface_handlers.h"
#include "core/tin/tin_builder.h"
#include "support/temp_cwd.h"
#include "support/app_fixture.h"
#include "support/tin_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>

using namespace tin_test;
using Fixture = OpenAppFixture;

namespace {

// Common ground for the tests that work on one prepared document. A test fills the document
// through f.add, calls the menu handler or build_tin_surface, and then reads triangles, boxes,
// statuses and the undo stack back from f. Mind the argument order when adding points: f.add takes
// east before north, while make_point takes north before east.
class TinBuildTest : public ::testing::Test {
protected:
    // The cache of passed gates outlives a single test. Without this, a pass at the same positions
    // in an earlier test would let a build here skip the gate, and results such as gate_cached
    // would depend on the order of the tests.
    void SetUp() override { clear_qhull_gate_cache(); }
    TempCwd cwd;  // the build appends to the debug log in the working directory
    // Declared after cwd, so the fixture is created inside the temporary directory and destroyed
    // before the former working directory comes back. Swapping the two members would break that
    // nesting.
    Fixture f;

    // Boxes in the order they were shown, without the "information" ones. The automatic boundary
    // reports its success in such a box, so tests that call it first can still count the warnings
    // and errors of the build alone.
    std::vector<FakeShell::Box> boxes_except_information() const {
        std::vector<FakeShell::Box> out;
        for (const auto& b : f.shell.boxes)
            if (b.kind != QLatin1String("information"))
                out.push_back(b);
        return out;
    }
};

// LC_NUMERIC switched to a decimal comma for the scope, as a Russian or German desktop
// session gives the application: an installed locale, else one compiled with localedef
// into a temporary folder. The former locale and LOCPATH come back at the end.
class DecimalCommaNumerics {
public:
    DecimalCommaNumerics() {
        // A null second argument only queries the locale. The returned text may be overwritten by
        // the next setlocale call, so it is copied into saved_ before any switching starts.
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        saved_ = current ? current : "C";
        // Copied for the same reason: the pointer from getenv need not survive the setenv call
        // further down.
        if (const char* path = std::getenv("LOCPATH"))
            saved_locpath_ = path;
        // Both spellings of the encoding suffix are tried, as systems list their locales
        // differently. The first hit ends the constructor, leaving LOCPATH untouched and the
        // temporary folder empty.
        for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8"})
            if (take(name))
                return;
        // This early return and the one after a failed open leave active_ false, which the caller
        // turns into a skipped test instead of a failure.
        if (!folder_.isValid())
            return;
        const QString source = folder_.filePath(QStringLiteral("comma.def"));
        QFile def(source);
        if (!def.open(QIODevice::WriteOnly))
            return;
        // A locale source with just the numeric category: U+002C, the comma, as the decimal point,
        // no thousands separator and no digit grouping.
        def.write("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
        // Closing flushes the text to disk; localedef runs as a separate process and would
        // otherwise find an empty or partial file.
        def.close();
        // The output name contains a slash, so localedef writes a folder at that path instead of
        // adding to the system's locale archive, which needs no special rights. -c makes it write
        // the result in spite of warnings. The single quotes keep a temporary path with spaces in
        // one piece.
        const std::string command = "localedef -c -i '" + source.toStdString() + "' -f UTF-8 '" +
                                    folder_.filePath(QStringLiteral("xx_XX.UTF-8")).toStdString() +
                                    "' >/dev/null 2>&1";
        (void)std::system(command.c_str());  // warns about the categories it leaves out
        // The C library looks for locale folders under LOCPATH, so pointing it at the temporary
        // folder makes xx_XX.UTF-8 loadable by name. The 1 overwrites an existing value, which the
        // destructor puts back.
        setenv("LOCPATH", folder_.path().toLocal8Bit().constData(), 1);
        locpath_set_ = true;
        // The result can be dropped: take records success in active_, and if localedef was absent
        // or failed, the flag stays false.
        take("xx_XX.UTF-8");
    }
    ~DecimalCommaNumerics() {
        std::setlocale(LC_NUMERIC, saved_.c_str());
        if (locpath_set_) {
            // An empty saved value stands for a LOCPATH that was not set, so the variable is
            // removed instead of being set to an empty path. The folder itself is deleted later,
            // when the members are destroyed, and by then LOCPATH no longer points at it.
            if (saved_locpath_.empty())
                unsetenv("LOCPATH");
            else
                setenv("LOCPATH", saved_locpath_.c_str(), 1);
        }
    }
    bool active() const { return active_; }

private:
    // Switches to the named locale and keeps it only if its decimal point really is a comma; the
    // name alone does not prove that. Otherwise saved_ is put back, so a rejected candidate leaves
    // no trace for the next one.
    bool take(const char* name) {
        if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
            active_ = true;
            return true;
        }
        std::setlocale(LC_NUMERIC, saved_.c_str());
        return false;
    }
    QTemporaryDir folder_;
    std::string saved_, saved_locpath_;
    bool locpath_set_ = false;
    bool active_ = false;
};

// Final status of a successful build in Russian, the language the fixture starts with. The regions
// are the boundaries that were triangulated, counted once per boundary even when two of them
// coincide.
QString built_status(int triangles, int regions) {
    return QStringLiteral("TIN-поверхность построена. Треугольников: %1. Построено %2 независимых областей.")
        .arg(triangles)
        .arg(regions);
}

}  // namespace

TEST_F(TinBuildTest, ThreePointsGiveOneTriangleInPointsOrder) {
    PointPtr a = f.add("a", 0, 0, 1);
    PointPtr b = f.add("b", 10, 0, 2);
    PointPtr c = f.add("c", 0, 10, 3);
    // The ring starts at c on purpose. The expected triangle is still (a, b, c), so the vertex
    // order must come from the places in points and not from the boundary.
    f.doc.completed_contours.push_back({c, a, b});

    menu_surface_build_tin(f.ctx);

    ASSERT_EQ(f.doc.tin_triangles.size(), 1u);
    EXPECT_EQ(f.doc.tin_triangles[0], (TinTriangle{a, b, c}));
    expect_tin_invariant(f.doc.tin_triangles, f.doc.completed_contours[0]);
    EXPECT_TRUE(f.shell.boxes.empty());
    // The first and the last status are pinned down; a build may post others between them.
    ASSERT_GE(f.shell.statuses.size(), 2);
    EXPECT_EQ(f.shell.statuses.first(), QStringLiteral("Построение TIN-поверхности..."));
    EXPECT_EQ(f.shell.last_status(), built_status(1, 1));
    ASSERT_EQ(f.doc.undo_stack.size(), 1u);
    EXPECT_EQ(f.doc.undo_stack[0]->name(), QStringLiteral("Построить/Перестроить TIN-поверхность"));
    // The name is optional, and value_or turns a missing one into an empty string, so the
    // comparison fails cleanly instead of reading an empty optional.
    EXPECT_EQ(f.doc.last_command.name.value_or(QString()), QStringLiteral("Построить/Перестроить TIN-поверхность"));
    EXPECT_TRUE(bool(f.doc.last_command.function));
    EXPECT_TRUE(f.doc.project_dirty);
    EXPECT_GE(f.canvas.refreshes, 1);
}

// Positions beyond 1e12 m (where differences overflow every tolerance: three points at
// north 1e308, -1e308 and 0 never finished) are refused by the TIN build and the automatic
// boundary with a warning in the current language; nothing changes. 1e12 m itself passes.
TEST(TinBuildRange, CoordinatesBeyondTheSurveyRangeAreRefused) {
    struct Language { const char* language; const char* title; const char* text; };
    const Language languages[] = {
        {"Русский", "Предупреждение", "Координаты вне допустимого диапазона (более 1e12 м)"},
        {"English", "Warning", "Coordinates out of range (beyond 1e12 m)"},
        {"中國人", "警告", "座標超出範圍（超過 1e12 米）"},
    };
    // With in_boundary_only the far point is a vertex of the ring but not an entry of points. This
    // shows that the range check of the build covers boundary vertices as well as survey points.
    struct Case { double north, east; bool in_boundary_only; };
    // The limit is tested closely from above: 1e12 * 1.0000001 exceeds it by about 1e5 m, which
    // doubles of that size still resolve easily. The cases also cover both signs and both axes.
    const Case cases[] = {{1e308, 0, false}, {-1e308, 5, false}, {0, 1e12 * 1.0000001, false},
                          {-1.5e12, 0, true}};
    for (const Language& l : languages)
        for (const Case& c : cases) {
            // Fresh directory, gate cache and document for each pair of language and case, so that
            // boxes and statuses do not pile up from one round to the next.
            TempCwd cwd;
            clear_qhull_gate_cache();
            Fixture f;
            f.shell.global_settings.language = QString::fromUtf8(l.language);
            PointPtr a = f.add("a", 0, 0, 1);
            PointPtr b = f.add("b", 10, 0, 2);
            f.add("c", 0, 10, 2);
            PointPtr far = make_point("far", c.north, c.east, 3);
            if (!c.in_boundary_only)
                f.doc.points.push_back(far);
            f.doc.completed_contours.push_back({a, b, far});
            // Taken before the handlers run. Comparing it afterwards, beside the size, also covers
            // a boundary that was rewritten while their number stayed at one.
            const auto generation = f.doc.completed_contours.generation();
            const std::string what = std::string(l.language) + " " + std::to_string(c.north);

            menu_surface_build_tin(f.ctx);
            // The automatic boundary works from points. In the boundary-only case these are all in
            // range, so it would succeed and add a second boundary; it is run only where it has to
            // refuse.
            if (!c.in_boundary_only)
                menu_surface_create_contour_auto(f.ctx);
            // One warning per handler called: the build alone gives 1, the build and the automatic
            // boundary give 2.
            const std::size_t expected = c.in_boundary_only ? 1u : 2u;
            ASSERT_EQ(f.shell.boxes.size(), expected) << what;
            for (const FakeShell::Box& box : f.shell.boxes) {
                EXPECT_EQ(box.kind, QStringLiteral("warning")) << what;
                EXPECT_EQ(box.title, QString::fromUtf8(l.title)) << what;
                EXPECT_EQ(box.text, QString::fromUtf8(l.text)) << what;
            }
            EXPECT_TRUE(f.doc.tin_triangles.empty()) << what;
            EXPECT_TRUE(f.doc.elevation_contours.empty()) << what;
            EXPECT_TRUE(f.doc.grid_nodes.empty()) << what;
            EXPECT_EQ(f.doc.completed_contours.size(), 1u) << what;
            EXPECT_EQ(f.doc.completed_contours.generation(), generation) << what;
            EXPECT_TRUE(f.doc.undo_stack.empty()) << what;
            EXPECT_FALSE(f.doc.project_dirty) << what;
            EXPECT_FALSE(f.doc.last_command.name) << what;
        }

    // At exactly 1e12 m both run.
    TempCwd cwd;
    Fixture f;
    f.add("a", 0, 0, 1);
    f.add("b", 10, 0, 2);
    f.add("c", 1e12, -1e12, 3);
    menu_surface_create_contour_auto(f.ctx);
    ASSERT_EQ(f.doc.completed_contours.size(), 1u);
    EXPECT_EQ(f.shell.boxes.at(0).kind, QStringLiteral("information"));
}

// The points are added in an order that follows neither the outline nor the angle about the
// centre. The ring therefore has to come from the hull computation, which goes round
// counter-clockwise from sw and leaves out the inner point c.
TEST_F(TinBuildTest, SquareWithCentreFromTheAutomaticBoundary) {
    PointPtr sw = f.add("sw", 0, 0, 10);
    PointPtr ne = f.add("ne", 10, 10, 12);
    PointPtr c = f.add("c", 5, 5, 15);
    PointPtr se = f.add("se", 10, 0, 11);
    PointPtr nw = f.add("nw", 0, 10, 13);

    menu_surface_create_contour_auto(f.ctx);
    ASSERT_EQ(f.doc.completed_contours.size(), 1u);
    EXPECT_EQ(f.doc.completed_contours[0], (SurfaceBoundary{sw, se, ne, nw}));
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].kind, QStringLiteral("information"));
    EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("Готово"));
    EXPECT_EQ(f.shell.boxes[0].text, QStringLiteral("Построен контур по 4 крайним точкам"));
    EXPECT_EQ(f.doc.last_command.name.value_or(QString()),
              QStringLiteral("Создать контур поверхности автоматически"));

    menu_surface_build_tin(f.ctx);
    // Names are compared as a multiset, so neither the order of the triangles nor that of their
    // vertices matters here; the loop further down checks the vertex order separately.
    EXPECT_EQ(name_set(f.doc.tin_triangles),
              (std::multiset<NameTriple>{tri("sw", "se", "c"), tri("se", "ne", "c"), tri("ne", "nw", "c"),
                                         tri("nw", "sw", "c")}));
    expect_tin_invariant(f.doc.tin_triangles, f.doc.completed_contours[0]);
    // As built, a triangle lists its vertices in the order of their places in `points`.
    for (const TinTriangle& t : f.doc.tin_triangles) {
        // Index of a point in points, found by object and not by name. In this test sw, ne, c, se,
        // nw have the places 0 to 4, so the triangle of sw, se and c must be stored as (sw, c,
        // se).
        auto place = [&](const PointPtr& p) {
            return std::find(f.doc.points.begin(), f.doc.points.end(), p) - f.doc.points.begin();
        };
        EXPECT_LT(place(t[0]), place(t[1]));
        EXPECT_LT(place(t[1]), place(t[2]));
    }
    EXPECT_EQ(f.shell.last_status(), built_status(4, 1));
}

TEST_F(TinBuildTest, LShapeLeavesTheNotchEmpty) {
    // An L of 20 m by 20 m without its north-east quarter; one point lies in the notch.
    const std::vector<std::pair<double, double>> ring{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    SurfaceBoundary boundary;
    for (std::size_t i = 0; i < ring.size(); ++i)
        boundary.push_back(f.add(QStringLiteral("r%1").arg(i), ring[i].first, ring[i].second, double(i)));
    f.add("in1", 5, 5, 1);
    f.add("in2", 15, 5, 2);
    f.add("in3", 5, 15, 3);
    PointPtr notch = f.add("notch", 15, 15, 9);
    f.doc.completed_contours.push_back(boundary);

    menu_surface_build_tin(f.ctx);

    const auto& tin = f.doc.tin_triangles;
    expect_tin_invariant(tin, boundary);
    EXPECT_EQ(tin.size(), 10u);  // a simple polygon of 6 vertices with 3 inside: 6 + 2 * 3 - 2
    double area = 0;
    for (const TinTriangle& t : tin) {
        area += triangle_area(t);
        const double ce = (t[0]->east + t[1]->east + t[2]->east) / 3;
        const double cn = (t[0]->north + t[1]->north + t[2]->north) / 3;
        // The centroid is enough to detect a filled notch. The triangle that would close it, (20,
        // 10), (10, 20), (10, 10), has its centroid at about (13.3, 13.3), beyond 10 on both axes.
        EXPECT_FALSE(ce > 10 && cn > 10) << "triangle in the notch";
        for (const PointPtr& p : t)
            EXPECT_NE(p, notch);
    }
    // The full square of 400 square metres less the notch of 100. Together with the count this
    // excludes both gaps and overlaps that the centroid test would miss.
    EXPECT_DOUBLE_EQ(area, 300.0);
}

// Triangles come from the points within a boundary, but the grid is laid over the extent of every
// survey point.
TEST_F(TinBuildTest, PointsOutsideEveryBoundaryStayOutOfTheTinButWidenTheGrid) {
    SurfaceBoundary b{f.add("a", 0, 0), f.add("b", 10, 0), f.add("c", 10, 10), f.add("d", 0, 10)};
    PointPtr far = f.add("far", 500, 500);
    f.doc.completed_contours.push_back(b);
    f.doc.properties.survey_scale = QStringLiteral("1000");

    menu_surface_build_tin(f.ctx);
    ASSERT_EQ(f.doc.tin_triangles.size(), 2u);
    expect_tin_invariant(f.doc.tin_triangles, b);
    for (const TinTriangle& t : f.doc.tin_triangles)
        for (const PointPtr& p : t)
            EXPECT_NE(p, far);
    ASSERT_FALSE(f.doc.grid_nodes.empty());
    // The square ends at 10, so a last node at 600 can only come from the far point at 500 and the
    // margin added around the extent.
    EXPECT_EQ(f.doc.grid_nodes.back().east, 600.0);
    EXPECT_EQ(f.doc.grid_nodes.back().north, 600.0);
}

// The kite A, B, C, D: the Delaunay diagonal is A-C; a locked B-D must win.
class KiteTest : public TinBuildTest {
protected:
    PointPtr a, b, c, d;
    void SetUp() override {
        // The base SetUp must still run, as it clears the gate cache; each kite test builds at the
        // same positions and would otherwise meet a remembered pass.
        TinBuildTest::SetUp();
        a = f.add("A", 0, -3, 1);
        b = f.add("B", 2, 0, 2);
        c = f.add("C", 0, 1, 3);
        d = f.add("D", -2, 0, 4);
        f.doc.completed_contours.push_back({a, b, c, d});
    }
};

TEST_F(KiteTest, DelaunayDiagonalWithoutLockedEdges) {
    menu_surface_build_tin(f.ctx);
    EXPECT_EQ(name_set(f.doc.tin_triangles), (std::multiset<NameTriple>{tri("A", "B", "C"), tri("A", "C", "D")}));
    expect_tin_invariant(f.doc.tin_triangles, f.doc.completed_contours[0]);
}

TEST_F(KiteTest, LockedEdgeInsideTheBoundaryIsAConstraint) {
    // Given as D, B although the triangles are expected with B before D: a locked edge has no
    // direction.
    f.doc.locked_edges.insert(make_locked_edge("D", "B"));
    menu_surface_build_tin(f.ctx);
    EXPECT_EQ(name_set(f.doc.tin_triangles), (std::multiset<NameTriple>{tri("A", "B", "D"), tri("B", "C", "D")}));
    expect_tin_invariant(f.doc.tin_triangles, f.doc.completed_contours[0]);
    // As a constraint the edge comes out of the triangulator: the triples stay ascending.
    EXPECT_EQ(f.doc.tin_triangles[0], (TinTriangle{a, b, d}));
    EXPECT_EQ(f.doc.tin_triangles[1], (TinTriangle{b, c, d}));
}

TEST_F(KiteTest, LockedEdgeWithAnEndOutsideIsReimposedByAFlip) {
    // The segment takes the last point named "D", which lies outside the kite; the flip pass
    // goes by the names of the opposite vertices and still brings B-D in.
    f.add("D", 50, 50, 0);
    f.doc.locked_edges.insert(make_locked_edge("B", "D"));
    menu_surface_build_tin(f.ctx);
    ASSERT_EQ(f.doc.tin_triangles.size(), 2u);
    // The flip of (A, B, C) and (A, C, D) across their shared edge C-A gives (o1, s0, o2)
    // and (o1, o2, s1).
    EXPECT_EQ(f.doc.tin_triangles[0], (TinTriangle{b, c, d}));
    EXPECT_EQ(f.doc.tin_triangles[1], (TinTriangle{b, d, a}));
    expect_tin_invariant(f.doc.tin_triangles, f.doc.completed_contours[0]);
}

TEST_F(KiteTest, OperatorFlipSurvivesARebuild) {
    menu_surface_build_tin(f.ctx);
    ASSERT_EQ(name_set(f.doc.tin_triangles), (std::multiset<NameTriple>{tri("A", "B", "C"), tri("A", "C", "D")}));
    // The flip tool's command for the shared edge (A, C) with opposite vertices B and D.
    auto flip = std::make_shared<EdgeFlipCommand>(f.doc, f.canvas, 0, 1, TinTriangle{b, a, d}, TinTriangle{b, d, c},
                                                  EdgeFlipCommand::Edge{a, c}, EdgeFlipCommand::Edge{b, d});
    ASSERT_TRUE(execute_command(f.doc, flip));
    EXPECT_EQ(f.doc.locked_edges, (LockedEdgeSet{make_locked_edge("B", "D")}));

    menu_surface_build_tin(f.ctx);
    EXPECT_EQ(name_set(f.doc.tin_triangles), (std::multiset<NameTriple>{tri("A", "B", "D"), tri("B", "C", "D")}));
    expect_tin_invariant(f.doc.tin_triangles, f.doc.completed_contours[0]);
}

// Boundaries are triangulated one by one and their results appended in order, so shared ground is
// stored once for each boundary that covers it. The first four triangles belong to the square and
// the last two to the half.
TEST_F(TinBuildTest, OverlappingBoundariesStoreTheOverlapTwice) {
    PointPtr sw = f.add("sw", 0, 0), se = f.add("se", 10, 0), ne = f.add("ne", 10, 10), nw = f.add("nw", 0, 10);
    f.add("c", 5, 5);  // on the diagonal sw-ne, so on the second boundary's outline
    const SurfaceBoundary square{sw, se, ne, nw};
    const SurfaceBoundary half{sw, se, ne};
    f.doc.completed_contours.push_back(square);
    f.doc.completed_contours.push_back(half);

    menu_surface_build_tin(f.ctx);

    const auto& tin = f.doc.tin_triangles;
    ASSERT_EQ(tin.size(), 6u);
    const std::vector<TinTriangle> first(tin.begin(), tin.begin() + 4);
    const std::vector<TinTriangle> second(tin.begin() + 4, tin.end());
    EXPECT_EQ(name_set(first), (std::multiset<NameTriple>{tri("sw", "se", "c"), tri("se", "ne", "c"),
                                                          tri("ne", "nw", "c"), tri("nw", "sw", "c")}));
    // The point c lies on the side sw-ne of the half, so that side is split there: two triangles
    // that meet in c instead of the single one sw, se, ne.
    EXPECT_EQ(name_set(second), (std::multiset<NameTriple>{tri("sw", "se", "c"), tri("se", "ne", "c")}));
    expect_tin_invariant(first, square);
    expect_tin_invariant(second, half);
    EXPECT_EQ(f.shell.last_status(), built_status(6, 2));
}

// Each ring has 4 corners and 1 inner point, giving 4 + 2 * 1 - 2 = 4 triangles. Two equal rings
// give 8, and the third entry with its two points adds neither triangles nor a region.
TEST_F(TinBuildTest, SameBoundaryTwiceCountsTwoRegions) {
    SurfaceBoundary ring{f.add("a", 0, 0), f.add("b", 4, 0), f.add("c", 4, 3), f.add("d", 0, 3)};
    f.add("m", 2, 1);
    f.doc.completed_contours.push_back(ring);
    f.doc.completed_contours.push_back(ring);
    f.doc.completed_contours.push_back({ring[0], ring[1]});  // fewer than 3 points: not a region
    menu_surface_build_tin(f.ctx);
    ASSERT_EQ(f.doc.tin_triangles.size(), 8u);
    expect_tin_invariant({f.doc.tin_triangles.begin(), f.doc.tin_triangles.begin() + 4}, ring);
    expect_tin_invariant({f.doc.tin_triangles.begin() + 4, f.doc.tin_triangles.end()}, ring);
    EXPECT_EQ(name_set({f.doc.tin_triangles.begin(), f.doc.tin_triangles.begin() + 4}),
              name_set({f.doc.tin_triangles.begin() + 4, f.doc.tin_triangles.end()}));
    EXPECT_EQ(f.shell.last_status(), built_status(8, 2));
}

TEST_F(TinBuildTest, BoundaryOfDeletedPointsResolvesByName) {
    PointPtr a = f.add("1", 0, 0), b = f.add("2", 10, 0), c = f.add("3", 10, 10), d = f.add("4", 0, 10);
    // The boundary was drawn on points that were deleted since; points of the same names
    // (the last of each name wins) stand in for them.
    SurfaceBoundary ring{make_point("1", 0, 0, 0), make_point("2", 0, 10, 0), make_point("3", 10, 10, 0),
                         make_point("4", 10, 0, 0)};
    f.doc.completed_contours.push_back(ring);
    menu_surface_build_tin(f.ctx);
    EXPECT_EQ(f.doc.tin_triangles.size(), 2u);
    // The ring still holds the deleted objects; the invariant is checked against them, while the
    // loop below makes sure that the stored triangles refer to the live points and keep no deleted
    // one.
    expect_tin_invariant(f.doc.tin_triangles, ring);
    for (const TinTriangle& t : f.doc.tin_triangles)
        for (const PointPtr& p : t)
            EXPECT_TRUE(p == a || p == b || p == c || p == d);
}

TEST_F(TinBuildTest, BoundaryMatchingNothingGivesTheNoTriangleWarning) {
    f.add("1", 0, 0);
    f.add("2", 10, 0);
    f.add("3", 10, 10);
    // Neither the names nor the positions match a survey point, so the region resolves to no
    // vertices. The gate sees three good points and passes, which leaves the missing triangles as
    // the one thing to report.
    f.doc.completed_contours.push_back(
        {make_point("x", 100, 100, 0), make_point("y", 100, 110, 0), make_point("z", 110, 110, 0)});
    menu_surface_build_tin(f.ctx);
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("Нет данных"));
    EXPECT_EQ(f.shell.boxes[0].text, QStringLiteral("Не найдено треугольников внутри контуров"));
    EXPECT_TRUE(f.doc.tin_triangles.empty());
    EXPECT_TRUE(f.doc.undo_stack.empty());
    EXPECT_FALSE(f.doc.project_dirty);
}

// The order of the attempts matters: the same object, then the last point of that name, then the
// last point at the same position rounded to six decimals, then the first point within 1e-06. A
// vertex that fails them all is dropped without a placeholder.
TEST(ResolveBoundaryVertices, FallsBackFromObjectToNameToPosition) {
    std::vector<PointPtr> points{
        make_point("n", 0, 0, 0),                 // 0
        make_point("n", 5, 5, 0),                 // 1: last "n"
        make_point("", 20.0000001, 1.0000004, 0),  // 2: rounds to (20, 1)
        make_point("", 20.0000004, 1.0000002, 0),  // 3: rounds to (20, 1) too, the last such
        make_point("", 30, 2.0000006, 0),         // 4: within 1e-06 of (30, 2.0000004), rounds apart
        make_point("", 30, 2.0000009, 0),         // 5: also within, but later
    };
    const SurfaceBoundary ring{
        points[0],                                // the very object: index 0, not the last "n"
        make_point("n", 9, 9, 0),                 // by name: the last "n"
        make_point("", 20.0000002, 1.0000001, 0),  // by rounded position: the last match, 3
        make_point("", 30, 2.0000004, 0),         // by nearness: the first within, 4
        make_point("ghost", 99, 99, 0),           // no name match, no position: left out
        make_point("", 77, 77, 0),                // nothing at all: left out
    };
    // Trace of the nearness step: 2.0000004 rounds to 2.000000, while 2.0000006 and 2.0000009 both
    // round to 2.000001, so the rounded lookup finds nothing. The distances are 2e-07 and 5e-07,
    // both within the tolerance, and the first in order wins. Six ring vertices thus become four
    // indices.
    const auto resolved = resolve_boundary_vertices(points, {ring});
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0], (std::vector<int>{0, 1, 3, 4}));
}

TEST_F(TinBuildTest, PreconditionsWarnAndChangeNothing) {
    struct Case {
        const char* what;
        bool open;
        int points;
        bool boundary;
        QString title, text;
    };
    const std::vector<Case> cases{
        {"no project", false, 3, true, "Проект не открыт", {}},
        {"two points", true, 2, true, "Нет данных", "Недостаточно точек для построения TIN (минимум 3)"},
        {"no boundary", true, 3, false, "Нет контура", "Сначала создайте контур поверхности"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own document; the fixture's f stays unused here.
        Fixture g;
        if (!c.open)
            g.doc.properties.project_folder.clear();
        // Gives (0, 0), (3, 1) and (6, 4), which are not on one line. The points themselves are
        // fit for a TIN, so the warning can only come from the precondition under test.
        for (int i = 0; i < c.points; ++i)
            g.add(QString::number(i), i * 3.0, (i * i) % 5, 0);
        if (c.boundary)
            g.doc.completed_contours.push_back(g.doc.points.copy());
        menu_surface_build_tin(g.ctx);
        ASSERT_EQ(g.shell.boxes.size(), 1u);
        EXPECT_EQ(g.shell.boxes[0].kind, QStringLiteral("warning"));
        EXPECT_EQ(g.shell.boxes[0].title, c.title);
        // An empty expected text means that the wording is not checked for that case; the title
        // and the kind still are.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(g.shell.boxes[0].text, c.text);
        }
        EXPECT_TRUE(g.doc.tin_triangles.empty());
        EXPECT_TRUE(g.doc.undo_stack.empty());
    }
}

// Two preconditions are broken, too few points and no boundary, yet one box appears and it is
// about the points: that check comes first and ends the build.
TEST_F(TinBuildTest, EnglishMessages) {
    f.shell.global_settings.language = QStringLiteral("English");
    f.add("a", 0, 0);
    f.add("b", 1, 0);
    menu_surface_build_tin(f.ctx);
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("No data"));
    EXPECT_EQ(f.shell.boxes[0].text, QStringLiteral("Not enough points to build TIN (min 3)"));
    EXPECT_EQ(f.shell.statuses.first(), QStringLiteral("Building TIN surface..."));
}

TEST_F(TinBuildTest, CollinearPointsFailTheGateFirst) {
    SurfaceBoundary ring{f.add("1", 0, 0), f.add("2", 1, 1), f.add("3", 2, 2)};
    f.doc.completed_contours.push_back(ring);
    menu_surface_build_tin(f.ctx);

    // Only the gate failure is reported, not the empty triangulation behind it.
    const auto boxes = boxes_except_information();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, QStringLiteral("critical"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Не удалось построить TIN: qhull отказался от входных данных."));
    EXPECT_TRUE(f.doc.tin_triangles.empty());
    EXPECT_TRUE(f.doc.undo_stack.empty());

    const QStringList log = QString::fromUtf8(cwd.read(QStringLiteral("edgeflip_debug.log")))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header and one line for each of the six option strings tried in turn. Empty parts are
    // skipped in the split, so a final line break does not count as a line.
    ASSERT_EQ(log.size(), 7);
    EXPECT_EQ(log[0], QStringLiteral("[TIN][QHULL][FAIL] attempts=6"));
    const QStringList options{"QJ", "Qbbound-last QJ", "QJ Pp", "QJ Qx", "Qbbound-last QJ Pp", "QJ Qx Qbbound-last"};
    for (int i = 0; i < 6; ++i) {
        // The log line at i + 1 belongs to option i because of the header. QH6 is the start of
        // Qhull's error codes; the rest is left open, since the exact code may vary with the
        // options.
        EXPECT_TRUE(log[i + 1].startsWith(QStringLiteral("  opts=\"") + options[i] + QStringLiteral("\": QH6")))
            << log[i + 1].toStdString();
    }
}

TEST_F(TinBuildTest, PassedGateIsCachedForTheSamePositions) {
    for (int i = 0; i < 6; ++i)
        f.add(QString::number(i), i % 3 * 10.0, i / 3 * 10.0 + (i % 2), i);
    menu_surface_create_contour_auto(f.ctx);
    TinBuildReport first, second, third;
    ASSERT_TRUE(build_tin_surface(f.ctx, &first));
    EXPECT_FALSE(first.gate_cached);
    ASSERT_TRUE(build_tin_surface(f.ctx, &second));
    EXPECT_TRUE(second.gate_cached);
    EXPECT_EQ(second.triangles, first.triangles);
    expect_tin_invariant(f.doc.tin_triangles, f.doc.completed_contours[0]);
    // The same object moves by half a metre: the number of points, their names and their addresses
    // stay as they were. The gate must run again, so the cache has to depend on the coordinates.
    // Point 4 remains inside the hull, and the boundary stays valid.
    f.doc.points[4]->east += 0.5;
    ASSERT_TRUE(build_tin_surface(f.ctx, &third));
    EXPECT_FALSE(third.gate_cached);
}

TEST_F(TinBuildTest, UndoAndRedoOfTheBuild) {
    f.doc.properties.contour_height = QStringLiteral("1");
    SurfaceBoundary ring{f.add("a", 0, 0, 10), f.add("b", 10, 0, 12), f.add("c", 10, 10, 14), f.add("d", 0, 10, 11)};
    f.add("m", 5, 4, 13);
    f.doc.completed_contours.push_back(ring);
    // This triangle, the contour at -1 and the grid node (1, 2) are recognisable leftovers that
    // the build itself would not produce. Finding them again after the undo proves that all three
    // stores were restored, not merely emptied.
    const TinTriangle earlier{ring[0], ring[1], ring[2]};
    f.doc.tin_triangles.push_back(earlier);
    ElevationContour marker;
    marker.elevation = -1;
    f.doc.elevation_contours.push_back(marker);
    f.doc.grid_nodes.push_back({1, 2});

    menu_surface_build_tin(f.ctx);
    ASSERT_EQ(f.doc.tin_triangles.size(), 4u);
    const std::vector<TinTriangle> built = f.doc.tin_triangles.copy();
    expect_tin_invariant(built, ring);
    EXPECT_EQ(f.doc.grid_nodes.size(), 16u);  // a 100 m grid over the widened box: 4 by 4

    undo_last_action(f.ctx);
    ASSERT_EQ(f.doc.tin_triangles.size(), 1u);
    EXPECT_EQ(f.doc.tin_triangles[0], earlier);
    ASSERT_EQ(f.doc.elevation_contours.size(), 1u);
    EXPECT_EQ(f.doc.elevation_contours[0].elevation, -1.0);
    ASSERT_EQ(f.doc.grid_nodes.size(), 1u);
    EXPECT_EQ(f.doc.grid_nodes[0].east, 1.0);

    redo_last_action(f.ctx);
    EXPECT_EQ(f.doc.tin_triangles.copy(), built);
    EXPECT_EQ(f.doc.grid_nodes.size(), 16u);
    auto* command = dynamic_cast<BuildTINCommand*>(f.doc.undo_stack.back().get());
    ASSERT_NE(command, nullptr);
    // After an undo and a redo the command must still hold the state from before the build. Had
    // the redo overwritten it, a second undo would bring back the wrong surface.
    EXPECT_EQ(command->old_triangles(), (std::vector<TinTriangle>{earlier}));
}

// A random survey: the TIN must be the Delaunay triangulation of the hull.
TEST_F(TinBuildTest, RandomSurveyIsDelaunayOverTheHull) {
    // The fixed seed makes runs repeatable on one platform, but the distribution and the order in
    // which the arguments draw from it may differ between standard libraries. Checks must
    // therefore hold for any random survey and not rely on particular points.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 500.0);
    for (int i = 0; i < 400; ++i)
        f.add(QString::number(i + 1), 512000 + u(rng), 6123000 + u(rng), u(rng) / 10);
    menu_surface_create_contour_auto(f.ctx);
    ASSERT_EQ(f.doc.completed_contours.size(), 1u);
    const SurfaceBoundary& hull = f.doc.completed_contours[0];

    menu_surface_build_tin(f.ctx);
    const auto& tin = f.doc.tin_triangles;
    expect_tin_invariant(tin, hull);
    // For n points with h of them on the hull, a triangulation has 2n - h - 2 triangles; with h =
    // 12, for example, 800 - 12 - 2 = 786. Fewer would mean that points were left out.
    EXPECT_EQ(tin.size(), 2 * 400 - hull.size() - 2);
    double area = 0;
    for (const TinTriangle& t : tin)
        area += triangle_area(t);
    EXPECT_NEAR(area, ring_area(hull), 1e-6 * ring_area(hull));

    // Empty circumcircles, measured in local coordinates.
    auto local = [](const Point& p) { return std::pair<double, double>{p.east - 512000, p.north - 6123000}; };
    for (const TinTriangle& t : tin) {
        auto [ax, ay] = local(*t[0]);
        auto [bx, by] = local(*t[1]);
        auto [cx, cy] = local(*t[2]);
        // The sign of the determinant below has its meaning only for counter-clockwise triangles.
        // Stored triangles follow the order of the points and may turn either way, so clockwise
        // ones have two corners swapped in the local copies.
        if ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax) < 0)
            std::swap(bx, cx), std::swap(by, cy);
        for (const PointPtr& p : f.doc.points) {
            if (p == t[0] || p == t[1] || p == t[2])
                continue;
            auto [px, py] = local(*p);
            const double adx = ax - px, ady = ay - py, bdx = bx - px, bdy = by - py, cdx = cx - px, cdy = cy - py;
            // In-circle determinant: positive when the point lies inside the circle, zero on it.
            // For the triangle (0, 0), (1, 0), (0, 1) the point (1, 1) gives 0 and (0.5, 0.5)
            // gives 0.5. The terms grow with the fourth power of the distances, to around 1e11
            // here, so the limit of 1e-3 allows for rounding.
            const double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                               (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                               (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
            EXPECT_LE(det, 1e-3) << "point " << p->name.toStdString() << " inside a circumcircle";
        }
    }
}

TEST_F(TinBuildTest, ClosedLoopOfLockedEdgesIsNotAHole) {
    // Locked edges forming a triangle inside the square: the inside of that loop stays.
    SurfaceBoundary ring{f.add("a", 0, 0), f.add("b", 30, 0), f.add("c", 30, 30), f.add("d", 0, 30)};
    f.add("p", 10, 10);
    f.add("q", 20, 10);
    f.add("r", 15, 20);
    f.doc.completed_contours.push_back(ring);
    f.doc.locked_edges = {make_locked_edge("p", "q"), make_locked_edge("q", "r"), make_locked_edge("r", "p")};
    menu_surface_build_tin(f.ctx);
    double area = 0;
    for (const TinTriangle& t : f.doc.tin_triangles)
        area += triangle_area(t);
    // The full 30 by 30 square. If the loop p, q, r were taken for an inner outline and emptied,
    // its 50 square metres would be missing.
    EXPECT_DOUBLE_EQ(area, 900.0);
    EXPECT_EQ(name_set(f.doc.tin_triangles).count(tri("p", "q", "r")), 1u);
    expect_tin_invariant(f.doc.tin_triangles, ring);
}

TEST_F(TinBuildTest, PositionThatIsNotANumberFailsTheGateWithoutTriangulating) {
    SurfaceBoundary ring{f.add("a", 0, 0), f.add("b", 10, 0), f.add("c", 10, 10), f.add("d", 0, 10)};
    // The bad point belongs to no boundary, yet the gate refuses: it is given the whole survey.
    // The expected text also shows that a position that is not a number gets past the range check
    // and is stopped by the gate.
    f.add("bad", std::nan(""), 5);
    f.doc.completed_contours.push_back(ring);
    menu_surface_build_tin(f.ctx);
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].text, QStringLiteral("Не удалось построить TIN: qhull отказался от входных данных."));
    EXPECT_TRUE(f.doc.tin_triangles.empty());
    EXPECT_TRUE(cwd.read(QStringLiteral("edgeflip_debug.log")).contains("[TIN][QHULL][FAIL] attempts=6"));
}

TEST_F(TinBuildTest, IntervalOfZeroOrBelowStoresNoContours) {
    SurfaceBoundary ring{f.add("a", 0, 0, 10.1), f.add("b", 10, 0, 10.3), f.add("c", 10, 10, 10.2),
                         f.add("d", 0, 10, 10.25)};
    f.doc.completed_contours.push_back(ring);
    // Both builds run on the same document, so the second replaces the result of the first; the
    // count stays at 2 and does not grow to 4.
    for (const char* interval : {"0", "-0.5"}) {
        SCOPED_TRACE(interval);
        f.doc.properties.contour_height = QString::fromLatin1(interval);
        ASSERT_TRUE(build_tin_surface(f.ctx));
        EXPECT_EQ(f.doc.tin_triangles.size(), 2u);
        expect_tin_invariant(f.doc.tin_triangles, ring);
        EXPECT_TRUE(f.doc.elevation_contours.empty());
    }
}

TEST_F(TinBuildTest, SurfaceBetweenLevelsStoresOneThickRecordWithoutLines) {
    // Heights 10.1 to 10.3 at an interval of 0.5: the only level, 10.0, lies below the
    // surface; the fallbacks leave one record at 10.0 with no lines, an index contour.
    SurfaceBoundary ring{f.add("a", 0, 0, 10.1), f.add("b", 10, 0, 10.3), f.add("c", 10, 10, 10.2),
                         f.add("d", 0, 10, 10.15)};
    f.doc.completed_contours.push_back(ring);
    f.doc.properties.contour_height = QStringLiteral("0.5");
    f.doc.properties.thick_contour_step = QStringLiteral("5");
    ASSERT_TRUE(build_tin_surface(f.ctx));
    expect_tin_invariant(f.doc.tin_triangles, ring);
    ASSERT_EQ(f.doc.elevation_contours.size(), 1u);
    // The record is kept although nothing is drawn for it, so code that reads the contours must
    // cope with an entry whose list of polylines is empty.
    EXPECT_EQ(f.doc.elevation_contours[0].elevation, 10.0);
    EXPECT_TRUE(f.doc.elevation_contours[0].polylines.empty());
    EXPECT_TRUE(f.doc.elevation_contours[0].thick);
}

TEST_F(TinBuildTest, LockedEdgeNearTheOutlineStaysAConstraintAtSurveyCoordinates) {
    // A square at survey coordinates and a locked edge a few metres inside its south side,
    // with points on both sides of it. Its ends are distinct from every outline vertex, so it
    // is no boundary edge and must be a constraint of the build (one flip cannot bring it back).
    const double e0 = 512000.0, n0 = 6123000.0;
    SurfaceBoundary ring{f.add("a", e0, n0), f.add("b", e0 + 40, n0), f.add("c", e0 + 40, n0 + 40),
                         f.add("d", e0, n0 + 40)};
    f.add("P", e0 + 2, n0 + 5, 1);
    f.add("Q", e0 + 38, n0 + 5, 2);
    f.add("m1", e0 + 12, n0 + 3, 3);
    // m1 and m3 lie south of the line P-Q and m2 north of it, all within two metres or so. Without
    // the constraint, triangles would cross that line in several places, too many for one flip to
    // clear.
    f.add("m2", e0 + 20, n0 + 7, 4);
    f.add("m3", e0 + 28, n0 + 3.5, 5);
    f.add("m4", e0 + 20, n0 + 25, 6);
    f.doc.completed_contours.push_back(ring);
    f.doc.locked_edges.insert(make_locked_edge("P", "Q"));

    menu_surface_build_tin(f.ctx);

    expect_tin_invariant(f.doc.tin_triangles, ring);
    bool found = false;
    for (const TinTriangle& t : f.doc.tin_triangles)
        for (int i = 0; i < 3; ++i) {
            // The index wraps round, so the third side, from the last vertex to the first, is
            // looked at too. Either direction counts, as neighbouring triangles may list the edge
            // differently.
            const QString x = t[i]->name, y = t[(i + 1) % 3]->name;
            found = found || (x == "P" && y == "Q") || (x == "Q" && y == "P");
        }
    EXPECT_TRUE(found);
    double area = 0;
    for (const TinTriangle& t : f.doc.tin_triangles)
        area += triangle_area(t);
    EXPECT_NEAR(area, 1600.0, 1e-6);
}

TEST_F(TinBuildTest, DecimalCommaLocaleLeavesLevelsAndRoundingAlone) {
    // Heights from 10.2 to 11.1 at an interval of 0.5: the levels 10.5 and 11.0 cut the surface.
    SurfaceBoundary ring{f.add("a", 0, 0, 10.2), f.add("b", 10, 0, 10.7), f.add("c", 10, 10, 11.1),
                         f.add("d", 0, 10, 10.4)};
    f.add("m", 5, 5, 10.9);
    f.doc.completed_contours.push_back(ring);
    f.doc.properties.contour_height = QStringLiteral("0.5");

    // Placed after the setup so that just the checks and the build run under the comma. Under such
    // a locale the C function strtod stops at the point in "0.5" and returns 0, and printf writes
    // 10,5; code that goes through them would lose levels or round wrongly.
    DecimalCommaNumerics comma;
    // The skip returns from the test, and the guard's destructor still restores the locale and
    // LOCPATH.
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma could be set up";
    // The seventh decimal is a 5 and the expected result goes down, so a replacement that simply
    // rounds halves up would be noticed here.
    EXPECT_EQ(round6(0.1234565), 0.123456);
    EXPECT_EQ(round6(10.5), 10.5);
    ASSERT_TRUE(build_tin_surface(f.ctx));
    expect_tin_invariant(f.doc.tin_triangles, ring);
    std::multiset<double> levels;
    for (const ElevationContour& c : f.doc.elevation_contours) {
        levels.insert(c.elevation);
        EXPECT_FALSE(c.polylines.empty()) << c.elevation;
    }
    EXPECT_EQ(levels, (std::multiset<double>{10.5, 11.0}));
}

namespace {

// A survey with two overlapping boundaries and locked edges between neighbours, heights on
// a smooth surface: every step of a build has work to do.
void add_rolling_survey(Fixture& f) {
    const double e0 = 512000.0, n0 = 6123000.0;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0.0, 400.0), jitter(0.0, 0.3);
    for (int i = 0; i < 1200; ++i) {
        const double e = e0 + u(rng), n = n0 + u(rng);
        // Heights run from about 92 to 108.3, so an interval of 1 m yields well over ten levels.
        // The jitter keeps points from sharing exact heights and roughens the lines.
        f.add(QString::number(i + 1), e, n, 100 + 8 * std::sin((e - e0) / 60) * std::cos((n - n0) / 70) + jitter(rng));
    }
    // Called before the corners of the inner square exist, so the first boundary is the hull of
    // the 1200 random points. It also leaves an undo entry, a last command and an information box,
    // which the tests using this survey have to allow for.
    menu_surface_create_contour_auto(f.ctx);
    SurfaceBoundary inner;
    for (const auto& corner : std::vector<std::pair<double, double>>{{100, 100}, {300, 100}, {300, 300}, {100, 300}})
        inner.push_back(f.add(QStringLiteral("b%1").arg(inner.size()), e0 + corner.first, n0 + corner.second, 100));
    f.doc.completed_contours.push_back(inner);
    // Twenty edges, 1-2, 4-5 and so on up to 58-59, none sharing an end with another. They are
    // neighbours by number and not by place, so many run far across the survey and through other
    // triangles.
    for (int i = 1; i < 60; i += 3)
        f.doc.locked_edges.insert(make_locked_edge(QString::number(i), QString::number(i + 1)));
    f.doc.properties.contour_height = QStringLiteral("1");
    f.doc.properties.thick_contour_step = QStringLiteral("5");
    f.doc.properties.survey_scale = QStringLiteral("500");
}

// The thick flag is compared on its own, beside the records. The size is asserted before indexing;
// that assertion leaves this helper only, and the calling test goes on.
void expect_same_contours(const std::vector<ElevationContour>& stored, const std::vector<ElevationContour>& expected) {
    EXPECT_TRUE(same_records(stored, expected));
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[i].thick, expected[i].thick) << stored[i].elevation;
}

// Coordinates are compared exactly, without a tolerance: both sides come from the same computation
// on the same points, so any difference is a real one.
void expect_same_grid(const std::vector<GridNode>& stored, const std::vector<GridNode>& expected) {
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].east, expected[i].east);
        EXPECT_EQ(stored[i].north, expected[i].north);
    }
}

// Reference result made by the engine steps directly: the lines first, then the index rule, which
// marks thick contours in the finished list.
std::vector<ElevationContour> expected_contours(const std::vector<TinTriangle>& triangles, double interval,
                                                double index_step) {
    std::vector<ElevationContour> contours = generate_contours_with_fallbacks(triangles, interval);
    apply_index_rule(contours, index_step);
    return contours;
}

}  // namespace

// The triangles, contours and grid computed beside the gate are exactly those of the
// engine's steps one after another; the redo computes them again.
TEST_F(TinBuildTest, PassingBuildStoresWhatTheEngineStepsGiveOneAfterAnother) {
    add_rolling_survey(f);
    TinTriangulation engine = triangulate_boundaries(f.doc.points, f.doc.completed_contours, f.doc.locked_edges);
    // Changes the triples in place, so it has to come after the triangulation and before the
    // triples are turned into triangles; contours taken from the earlier state would follow edges
    // that the flips remove.
    reimpose_locked_edges(engine.triples, f.doc.points, f.doc.locked_edges);
    const std::vector<TinTriangle> triangles = triangles_from_triples(f.doc.points, engine.triples);
    const std::vector<ElevationContour> contours = expected_contours(triangles, 1.0, 5.0);
    // 50 m is the grid step that belongs to the survey scale of 500 set in add_rolling_survey;
    // change one and the other must follow.
    const std::vector<GridNode> grid = compute_grid_nodes(f.doc.points, 50.0);
    ASSERT_GT(contours.size(), 10u);

    TinBuildReport report;
    ASSERT_TRUE(build_tin_surface(f.ctx, &report));
    EXPECT_EQ(report.prepared_levels, int(contours.size()));
    EXPECT_EQ(name_set(f.doc.tin_triangles), name_set(triangles));
    EXPECT_EQ(f.doc.tin_triangles.copy(), triangles);  // in the order of the boundaries and triples
    expect_same_contours(f.doc.elevation_contours, contours);
    expect_same_grid(f.doc.grid_nodes, grid);
    EXPECT_EQ(f.shell.last_status(), built_status(int(triangles.size()), 2));

    // Nothing was built before, so the undo leads back to three empty stores.
    undo_last_action(f.ctx);
    EXPECT_TRUE(f.doc.tin_triangles.empty());
    EXPECT_TRUE(f.doc.elevation_contours.empty());
    EXPECT_TRUE(f.doc.grid_nodes.empty());
    redo_last_action(f.ctx);
    EXPECT_EQ(f.doc.tin_triangles.copy(), triangles);
    expect_same_contours(f.doc.elevation_contours, contours);
    expect_same_grid(f.doc.grid_nodes, grid);

    // A redo takes the properties of its moment.
    undo_last_action(f.ctx);
    f.doc.properties.contour_height = QStringLiteral("0.5");
    redo_last_action(f.ctx);
    EXPECT_EQ(f.doc.tin_triangles.copy(), triangles);
    // The triangles are unchanged, but the contours follow the new interval of 0.5. The redo
    // recomputes them instead of replaying a stored copy, and the test would fail if the command
    // kept its first result.
    expect_same_contours(f.doc.elevation_contours, expected_contours(triangles, 0.5, 5.0));
}

TEST_F(TinBuildTest, FailingGateLeavesTheDocumentUntouchedAlthoughContoursWereComputed) {
    add_rolling_survey(f);
    const TinTriangle earlier{f.doc.points[0], f.doc.points[1], f.doc.points[2]};
    f.doc.tin_triangles.push_back(earlier);
    ElevationContour marker;
    marker.elevation = -1;
    f.doc.elevation_contours.push_back(marker);
    f.doc.grid_nodes.push_back({1, 2});
    // A successful command would drop what could be redone. This placeholder shows that a refused
    // build leaves the redo stack alone.
    f.doc.redo_stack.push_back(std::make_shared<Command>(QStringLiteral("later")));
    // Cleared after the setup, so that a true value at the end can only come from the failing
    // build.
    f.doc.project_dirty = false;
    const std::vector<CommandPtr> undo_before = f.doc.undo_stack;
    // Counted first, because the setup may already have written to the log; the check below then
    // looks only at the lines added by this build.
    const int log_before = QString::fromUtf8(cwd.read(QStringLiteral("edgeflip_debug.log")))
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                               .size();
    const auto generations = std::make_tuple(f.doc.tin_triangles.generation(), f.doc.elevation_contours.generation(),
                                             f.doc.grid_nodes.generation());

    // The real gate, failing on a position that is not a number.
    const QhullGateCheck failing = [](std::vector<PlanPosition> positions) {
        positions.push_back({std::nan(""), 0.0});
        return run_qhull_gate(std::move(positions));
    };
    TinBuildReport report;
    EXPECT_FALSE(build_tin_surface(f.ctx, &report, failing));

    EXPECT_GT(report.prepared_levels, 10);  // computed while the gate ran, then dropped
    EXPECT_EQ(f.doc.tin_triangles.copy(), (std::vector<TinTriangle>{earlier}));
    ASSERT_EQ(f.doc.elevation_contours.size(), 1u);
    EXPECT_EQ(f.doc.elevation_contours[0].elevation, -1.0);
    ASSERT_EQ(f.doc.grid_nodes.size(), 1u);
    EXPECT_EQ(f.doc.grid_nodes[0].east, 1.0);
    EXPECT_EQ(std::make_tuple(f.doc.tin_triangles.generation(), f.doc.elevation_contours.generation(),
                              f.doc.grid_nodes.generation()),
              generations);
    EXPECT_EQ(f.doc.undo_stack, undo_before);
    ASSERT_EQ(f.doc.redo_stack.size(), 1u);
    EXPECT_FALSE(f.doc.project_dirty);
    // Still the command from the setup: a refused build does not become the last command that can
    // be repeated.
    EXPECT_EQ(f.doc.last_command.name.value_or(QString()),
              QStringLiteral("Создать контур поверхности автоматически"));
    const auto boxes = boxes_except_information();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, QStringLiteral("critical"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Не удалось построить TIN: qhull отказался от входных данных."));
    const QStringList log = QString::fromUtf8(cwd.read(QStringLiteral("edgeflip_debug.log")))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), log_before + 7);
    EXPECT_EQ(log[log_before], QStringLiteral("[TIN][QHULL][FAIL] attempts=6"));

    // The same survey passes the real gate: the failure was the gate's alone, and it was
    // not remembered as a pass.
    TinBuildReport passing;
    ASSERT_TRUE(build_tin_surface(f.ctx, &passing));
    // A pass remembered by mistake for these positions would show up here as true, and later
    // builds would then skip the gate for input it had refused.
    EXPECT_FALSE(passing.gate_cached);
    EXPECT_GT(f.doc.tin_triangles.size(), 1000u);
}
