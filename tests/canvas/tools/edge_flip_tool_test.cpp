// The edge-flip tool: the pick on the job runner and its synchronous fallback, the
// confirmation menu, the flip with its locked edge, and the checks that keep a pick from
// flipping triangles that changed meanwhile; the edge index on its own.
#include "actions/stack_actions.h"
#include "actions/surface_handlers.h"
#include "canvas/canvas_events.h"
#include "canvas/tools/edge_flip_tool.h"
#include "canvas/tools/edge_pick.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/tin_edit_commands.h"
#include "core/support/debug_log.h"
#include "support/temp_cwd.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <atomic>
#include <random>
#include <thread>

namespace {

bool holds(const TinTriangle& t, std::initializer_list<PointPtr> points) {
    for (const PointPtr& p : points)
        if (std::find(t.begin(), t.end(), p) == t.end())
            return false;
    return true;
}

// The kite A(E200, N100), B(300, 200), C(200, 300), D(100, 200) as the triangles ABC and
// ACD on a 500 x 500 canvas at zoom 1 without offsets: 2 px per metre, E 200 at x = 250,
// so the shared edge AC runs down x = 250 from (250, 50) to (250, 450).
struct EdgeFlipTest : ::testing::Test {
    TempCwd cwd;
    CanvasFixture f{500, 500};
    PointPtr A, B, C, D;

    EdgeFlipTest() {
        f.canvas->setMinimumSize(0, 0);
        f.canvas->resize(500, 500);
        A = make_point("A", 100, 200, 10);
        B = make_point("B", 200, 300, 12);
        C = make_point("C", 300, 200, 14);
        D = make_point("D", 200, 100, 11);
        doc().points.replace({A, B, C, D});
        doc().tin_triangles.replace({{A, B, C}, {A, C, D}});
        doc().properties.contour_height = QStringLiteral("1");
        w().start_edit_edge_mode();
    }
    DrawingWidget& w() { return f.w(); }
    ProjectDocument& doc() { return f.doc; }
    FakeShell& shell() { return f.shell; }
    EdgeFlipTool& tool() { return static_cast<EdgeFlipTool&>(w().tool(ToolId::EditEdge)); }

    void wait_for_pick() {
        for (int i = 0; i < 1000 && tool().pick_busy(); ++i) {
            w().jobs().wait_for_workers();
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(tool().pick_busy());
    }
    // A left press answered, once the pick has come back, with the given menu choice.
    void pick(const QPoint& at, std::optional<int> answer = std::nullopt) {
        shell().context_menu_answers.push_back(answer);
        press(w(), at);
        wait_for_pick();
        shell().context_menu_answers.clear();
    }
    QString log() const { return QString::fromUtf8(cwd.read(debug_log::file_name())); }
    QStringList pick_lines() const {
        QStringList out;
        for (const QString& l : log().split('\n'))
            if (l.startsWith("[PICK]"))
                out << l;
        return out;
    }
};

const char* kNoEdge = "Ребро не найдено. Кликните ближе к внутренней грани двух треугольников.";
const char* kNonConvex = "Четырёхугольник невыпуклый — изменить ребро нельзя.";

// Holds the runner's pick key with a job of its own, so the runner refuses the tool's.
struct RefusedRunner {
    DrawingWidget& w;
    std::atomic<bool> go{false};
    explicit RefusedRunner(DrawingWidget& canvas) : w(canvas) {
        EXPECT_TRUE(w.jobs().start<int>(
            EdgeFlipTool::kPickJobKey,
            [this](const JobToken&) {
                while (!go.load())
                    std::this_thread::yield();
                return 0;
            },
            {}));
    }
    ~RefusedRunner() {
        go = true;
        w.jobs().wait_for_workers();
        QCoreApplication::processEvents();
    }
};

TEST_F(EdgeFlipTest, PicksAnInteriorEdgeWithinSixteenPixelsOnTheRunnerAndSynchronously) {
    struct Case {
        QPoint at;
        bool picks;
    };
    const Case cases[] = {
        {{266, 250}, true},  {{267, 250}, false},  // 16 px and 17 px right of AC
        {{234, 250}, true},  {{233, 250}, false},
        {{250, 466}, true},  {{250, 467}, false},  // beyond A, measured to A
        {{350, 350}, false},                       // the middle of the boundary edge AB
    };
    for (bool refused : {false, true}) {
        std::optional<RefusedRunner> blocker;
        if (refused)
            blocker.emplace(w());
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("(%1,%2)%3").arg(c.at.x()).arg(c.at.y()).arg(refused ? " synchronous" : "").toStdString());
            shell().context_menus.clear();
            shell().statuses.clear();
            pick(c.at);
            if (c.picks) {
                ASSERT_EQ(shell().context_menus.size(), 1u);
                EXPECT_EQ(shell().context_menus[0].texts(), (QStringList{"Изменить ребро", "Отмена"}));
            } else {
                EXPECT_TRUE(shell().context_menus.empty());
                EXPECT_EQ(shell().last_status(), QString(kNoEdge));
                EXPECT_EQ(shell().status_timeouts.back(), 3000);
            }
            // Dismissing the menu drops the preview and keeps the tool for another click.
            EXPECT_FALSE(w().tools.edge_preview);
            EXPECT_TRUE(w().tools.edit_edge_mode);
        }
    }
    EXPECT_EQ(doc().tin_triangles[0], (TinTriangle{A, B, C}));
    EXPECT_EQ(doc().tin_triangles[1], (TinTriangle{A, C, D}));
}

TEST_F(EdgeFlipTest, ThePreviewShowsTheEdgeAndItsTrianglesWhileTheMenuIsOpen) {
    std::optional<EdgePreview> seen;
    shell().context_menu_handler = [&](const FakeShell::ContextMenuCall&) -> std::optional<int> {
        seen = w().tools.edge_preview;
        return std::nullopt;
    };
    press(w(), QPoint(266, 250));
    wait_for_pick();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->p1, A);
    EXPECT_EQ(seen->p2, C);
    EXPECT_EQ(seen->i1, 0);
    EXPECT_EQ(seen->i2, 1);
    EXPECT_EQ(seen->opp1, B);
    EXPECT_EQ(seen->opp2, D);
}

TEST_F(EdgeFlipTest, ApplyingFlipsLocksTheNewEdgeStopsTheToolAndUndoRestores) {
    pick(QPoint(266, 250), 0);
    EXPECT_EQ(doc().tin_triangles[0], (TinTriangle{B, A, D}));
    EXPECT_EQ(doc().tin_triangles[1], (TinTriangle{B, D, C}));
    EXPECT_EQ(doc().locked_edges, (LockedEdgeSet{{"B", "D"}}));
    EXPECT_FALSE(w().tools.edit_edge_mode);
    EXPECT_FALSE(w().tools.edge_preview);
    EXPECT_FALSE(w()._edge_grid_index);
    EXPECT_EQ(doc().last_command.name.value_or(QString()), QString("Изменить ребро"));
    ASSERT_EQ(doc().undo_stack.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<EdgeFlipCommand>(doc().undo_stack.back()));
    EXPECT_FALSE(doc().elevation_contours.empty());

    undo_last_action(w().context());
    EXPECT_EQ(doc().tin_triangles[0], (TinTriangle{A, B, C}));
    EXPECT_EQ(doc().tin_triangles[1], (TinTriangle{A, C, D}));
    EXPECT_EQ(doc().locked_edges, (LockedEdgeSet{{"A", "C"}}));
}

TEST_F(EdgeFlipTest, ARebuiltTinKeepsTheFlippedEdge) {
    doc().properties.project_name = QStringLiteral("kite");
    doc().properties.project_folder = cwd.path();
    doc().completed_contours.replace({{A, B, C, D}});
    ASSERT_TRUE(build_tin_surface(w().context()));
    auto has_edge = [&](const PointPtr& p, const PointPtr& q) {
        return std::any_of(doc().tin_triangles.begin(), doc().tin_triangles.end(),
                           [&](const TinTriangle& t) { return holds(t, {p, q}); });
    };
    ASSERT_TRUE(has_edge(A, C));  // the Delaunay diagonal of the kite
    w().start_edit_edge_mode();
    pick(QPoint(266, 250), 0);
    ASSERT_TRUE(has_edge(B, D));
    ASSERT_TRUE(build_tin_surface(w().context()));
    EXPECT_TRUE(has_edge(B, D));
    EXPECT_FALSE(has_edge(A, C));
}

TEST_F(EdgeFlipTest, QuadrilateralsThatAreNotStrictlyConvexAreRefused) {
    struct Case {
        const char* name;
        double north, east;  // where D lies
    };
    const Case cases[] = {
        {"non-convex", 20, 150},  // B-D passes A: the diagonals do not cross
        {"collinear", 0, 100},    // D, A and B on one line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D->north = c.north;
        D->east = c.east;
        w().refresh_view();
        shell().context_menus.clear();
        const auto at = w().world_to_screen_coordinates(std::make_pair(200.0, 200.0));  // on AC
        ASSERT_TRUE(at);
        pick(*at);
        EXPECT_TRUE(shell().context_menus.empty());
        EXPECT_EQ(shell().last_status(), QString(kNonConvex));
        EXPECT_FALSE(w().tools.edge_preview);
        EXPECT_TRUE(w().tools.edit_edge_mode);
    }
}

TEST_F(EdgeFlipTest, APressWhileAPickRunsOnlyLogsItsClick) {
    shell().context_menu_answers.push_back(std::nullopt);
    press(w(), QPoint(266, 250));
    ASSERT_TRUE(tool().pick_busy());
    press(w(), QPoint(240, 250));
    wait_for_pick();
    EXPECT_EQ(shell().context_menus.size(), 1u);
    EXPECT_EQ(log().count("[CLICK] screen="), 2);
    EXPECT_TRUE(log().contains("[CLICK] screen=(240,250) world=(N=200.000000,E=195.000000)"));
    EXPECT_TRUE(pick_lines().isEmpty());
}

// A right press ends the tool at once; the pick that was running still shows its menu,
// and the flip it confirms is applied.
TEST_F(EdgeFlipTest, APickThatEndsAfterTheToolStoppedStillOpensTheMenu) {
    shell().context_menu_answers.push_back(0);
    press(w(), QPoint(266, 250));
    press(w(), QPoint(266, 250), Qt::RightButton);
    EXPECT_FALSE(w().tools.edit_edge_mode);
    wait_for_pick();
    ASSERT_EQ(shell().context_menus.size(), 1u);
    EXPECT_EQ(doc().tin_triangles[0], (TinTriangle{B, A, D}));
}

TEST_F(EdgeFlipTest, AnUndoWhileThePickRunsLeavesTheTinAsItIs) {
    pick(QPoint(266, 250), 0);  // AC becomes BD
    w().start_edit_edge_mode();
    shell().context_menus.clear();
    shell().context_menu_answers.push_back(0);
    press(w(), QPoint(250, 266));  // near BD, 16 px below it
    undo_last_action(w().context());
    wait_for_pick();
    EXPECT_TRUE(shell().context_menus.empty());
    EXPECT_EQ(doc().tin_triangles[0], (TinTriangle{A, B, C}));
    EXPECT_EQ(doc().tin_triangles[1], (TinTriangle{A, C, D}));
    EXPECT_TRUE(w().tools.edit_edge_mode);
    // The next press picks again.
    pick(QPoint(266, 250));
    EXPECT_EQ(shell().context_menus.size(), 1u);
}

// Triangles moved within the list without a refresh: the picked places no longer hold the
// picked triangles, so nothing is shown or flipped.
TEST_F(EdgeFlipTest, APickWhoseTrianglesMovedFindsNoEdge) {
    press(w(), QPoint(266, 250));
    std::swap(doc().tin_triangles[0], doc().tin_triangles[1]);
    wait_for_pick();
    EXPECT_TRUE(shell().context_menus.empty());
    EXPECT_EQ(shell().last_status(), QString("Ребро не найдено."));
    EXPECT_EQ(shell().status_timeouts.back(), 3000);
    EXPECT_EQ(doc().tin_triangles[0], (TinTriangle{A, C, D}));
    EXPECT_TRUE(doc().undo_stack.empty());

    // The same when the triangles change while the menu is open.
    w().refresh_view();
    shell().context_menu_handler = [&](const FakeShell::ContextMenuCall&) -> std::optional<int> {
        std::swap(doc().tin_triangles[0], doc().tin_triangles[1]);
        return 0;
    };
    const auto at = w().world_to_screen_coordinates(std::make_pair(200.0, 208.0));
    press(w(), *at);
    wait_for_pick();
    EXPECT_EQ(shell().last_status(), QString("Ребро не найдено."));
    EXPECT_TRUE(doc().undo_stack.empty());
    EXPECT_TRUE(w().tools.edit_edge_mode);
}

// A point at the coordinates of D in an unrelated triangle does not take D's place: the
// four points come from the two picked triangles.
TEST_F(EdgeFlipTest, TheFourPointsComeFromThePickedTriangles) {
    const PointPtr D2 = make_point("D2", 200, 100, 11);
    const PointPtr E = make_point("E", 400, 100, 11);
    doc().points.push_back(E);
    doc().tin_triangles.push_back({C, D2, E});
    w().refresh_view();
    const auto at = w().world_to_screen_coordinates(std::make_pair(200.0, 208.0));
    pick(*at, 0);
    EXPECT_EQ(doc().tin_triangles[1], (TinTriangle{B, D, C}));
    EXPECT_EQ(doc().locked_edges, (LockedEdgeSet{{"B", "D"}}));
}

TEST_F(EdgeFlipTest, TheSynchronousPickerWritesItsLines) {
    RefusedRunner blocker(w());
    shell().context_menu_answers.push_back(std::nullopt);
    press(w(), QPoint(266, 250));  // the menu opens within the press
    EXPECT_EQ(shell().context_menus.size(), 1u);
    press(w(), QPoint(267, 250));
    EXPECT_EQ(pick_lines(), (QStringList{
                                "[PICK] cursor_screen=(266.0,250.0) tol_px=16.0",
                                "[PICK] chosen_dist_px=16.00",
                                "[PICK] edge_world=((E=200.000000,N=100.000000),(E=200.000000,N=300.000000)) tri_idx=(0,1)",
                                "[PICK] edge_screen=((250.0,450.0),(250.0,50.0))",
                                "[PICK] cursor_screen=(267.0,250.0) tol_px=16.0",
                                "[PICK] no edge within tol=16.0px",
                                "[PICK] none",
                            }));
    EXPECT_FALSE(tool().pick_busy());
}

TEST_F(EdgeFlipTest, EveryCacheInvalidationDropsTheEdgeIndex) {
    ASSERT_TRUE(tool().ensure_edge_index());
    EXPECT_TRUE(w()._edge_grid_index);
    w().refresh_view();
    EXPECT_FALSE(w()._edge_grid_index);
    tool().ensure_edge_index();
    w().invalidate_layer_caches();
    EXPECT_FALSE(w()._edge_grid_index);
}

// ---- the index and the pick on their own ----------------------------------------------

TEST(EdgeGridIndexTest, HoldsOnlyEdgesOfTwoTrianglesInTheOrderTheyAppear) {
    const PointPtr a = make_point("a", 0, 0, 0), b = make_point("b", 0, 10, 0),
                   c = make_point("c", 10, 10, 0), d = make_point("d", 10, 0, 0),
                   e = make_point("e", 20, 5, 0);
    // a-c and d-c are shared; a triangle with two vertices at one position takes no part.
    const PointPtr c2 = make_point("c2", 10, 10, 0);
    const auto index = EdgeGridIndex::build({{a, b, c}, {a, c, d}, {d, c2, e}, {a, a, b}});
    ASSERT_EQ(index->edges().size(), 2u);
    const auto& vx = index->vertices();
    auto at = [&](int v) { return std::make_pair(vx[std::size_t(v)].east, vx[std::size_t(v)].north); };
    const EdgeGridIndex::Edge& first = index->edges()[0];
    EXPECT_EQ(at(first.v0), std::make_pair(0.0, 0.0));  // a, the smaller end
    EXPECT_EQ(at(first.v1), std::make_pair(10.0, 10.0));
    EXPECT_EQ(first.i1, 0);
    EXPECT_EQ(first.i2, 1);
    EXPECT_EQ(at(first.o1), std::make_pair(10.0, 0.0));  // b
    EXPECT_EQ(at(first.o2), std::make_pair(0.0, 10.0));  // d
    const EdgeGridIndex::Edge& second = index->edges()[1];  // c-d of the second triangle
    EXPECT_EQ(second.i1, 1);
    EXPECT_EQ(second.i2, 2);
    EXPECT_EQ(index->distinct_edges(), 7u);
    // 7 edges keep the grid at 64 cells across a square: 45 columns over the 10 m width
    // of an extent twice as high.
    EXPECT_EQ(index->cell_size(), 10.0 / 45);
    EXPECT_TRUE(EdgeGridIndex::build({})->empty());
    EXPECT_TRUE(EdgeGridIndex::build({})->candidates(0, 0, 100).empty());
}

// On a jittered lattice the grid's candidates give exactly the edge that the scan of every
// triangle gives, wherever the press lies and at any zoom.
TEST(EdgeGridIndexTest, CandidatesFindWhatTheFullScanFinds) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    const int side = 30;
    Collection<PointPtr> points;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            points.push_back(make_point(QString::number(r * side + c), 6100000.0 + r + jitter(rng),
                                        500000.0 + c * 1.5 + jitter(rng), 0));
    std::vector<TinTriangle> tin;
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c) {
            const auto& p = [&](int rr, int cc) { return points[std::size_t(rr * side + cc)]; };
            tin.push_back({p(r, c), p(r, c + 1), p(r + 1, c + 1)});
            tin.push_back({p(r, c), p(r + 1, c + 1), p(r + 1, c)});
        }
    const auto index = EdgeGridIndex::build(tin);
    // Taken apart on several threads, the index is the very same.
    const auto threaded = EdgeGridIndex::build(tin, 5);
    ASSERT_EQ(threaded->edges().size(), index->edges().size());
    for (std::size_t k = 0; k < index->edges().size(); ++k) {
        const EdgeGridIndex::Edge &a = index->edges()[k], &b = threaded->edges()[k];
        ASSERT_EQ(index->vertices()[std::size_t(a.v0)].east, threaded->vertices()[std::size_t(b.v0)].east);
        ASSERT_EQ(index->vertices()[std::size_t(a.o2)].north, threaded->vertices()[std::size_t(b.o2)].north);
        ASSERT_EQ(std::make_pair(a.i1, a.i2), std::make_pair(b.i1, b.i2));
    }
    EXPECT_EQ(threaded->cell_start(), index->cell_start());
    EXPECT_EQ(threaded->cell_edges(), index->cell_edges());
    EXPECT_EQ(index->edges().size(), std::size_t(3 * 29 * 29 - 2 * 29));  // all but the rim
    std::uniform_real_distribution<double> x(0, 800), y(0, 600);
    int found = 0;
    for (double zoom : {0.5, 1.0, 4.0, 20.0}) {
        const SceneState st = build_scene_state(&points, 800, 600, zoom, 30, -20);
        for (int k = 0; k < 300; ++k) {
            EdgePickQuery q;
            q.press = QPointF(x(rng), y(rng));
            q.view = st;
            const auto world = st.to_world(q.press.x(), q.press.y());
            q.candidates = index->candidates(world->second, world->first, q.tol_px / st.scale);
            const auto by_grid = pick_edge(*index, q);
            q.candidates.reset();
            const auto by_scan = pick_edge(*index, q);
            ASSERT_EQ(bool(by_grid), bool(by_scan)) << zoom << " " << k;
            if (!by_grid)
                continue;
            ++found;
            // Edges through one vertex can tie; the two searches visit them in other orders.
            EXPECT_DOUBLE_EQ(by_grid->distance, by_scan->distance);
            EXPECT_LE(by_grid->distance, 16.0);
        }
    }
    EXPECT_GT(found, 300);
}

}  // namespace
