// The boundary and TIN-editing commands with their undo, locked edges and the
// regeneration rules of each.

#include "actions/stack_actions.h"
#include "core/commands/boundary_commands.h"
#include "core/commands/build_tin_command.h"
#include "core/commands/tin_edit_commands.h"
#include "actions/surface_handlers.h"
#include "support/temp_cwd.h"
#include "support/app_fixture.h"
#include "support/golden_project.h"
#include "support/tin_test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace tin_test;
using Fixture = OpenAppFixture;

namespace {

// A contour record no regeneration would make: it survives only where nothing regenerates.
ElevationContour marker() {
    ElevationContour c;
    c.elevation = -999.0;
    c.polylines = {{PlanVertex(0, 0), PlanVertex(1, 1)}};
    return c;
}
// The size check matters as much as the elevation: a marker with other contours beside it counts
// as gone. An empty list gives false too, so a false result shows that the old contours went, not
// that new ones were made.
bool has_marker(const ProjectDocument& doc) {
    return doc.elevation_contours.size() == 1 && doc.elevation_contours[0].elevation == -999.0;
}

// cwd is declared before f, so it is built first and destroyed last, and the application fixture
// lives wholly inside it. The failed-undo test reads the debug log through it.
class CommandTest : public ::testing::Test {
protected:
    TempCwd cwd;
    Fixture f;
};

}  // namespace

// ---- CreateContourCommand --------------------------------------------------------------

TEST_F(CommandTest, CreateContourAddsBoundaryAndRecord) {
    PointPtr a = f.add("a", 0, 0), b = f.add("b", 1, 0), c = f.add("c", 0, 1);
    std::vector<PointPtr> picks{a, b, c};
    auto command = std::make_shared<CreateContourCommand>(f.doc, f.canvas, picks);
    EXPECT_EQ(command->name(), QStringLiteral("Создать контур поверхности"));
    ASSERT_TRUE(execute_command(f.doc, command));
    picks.clear();  // the boundary is a copy of its own
    ASSERT_EQ(f.doc.completed_contours.size(), 1u);
    EXPECT_EQ(f.doc.completed_contours[0], (SurfaceBoundary{a, b, c}));
    ASSERT_EQ(f.doc.surface_contours.size(), 1u);
    EXPECT_EQ(f.doc.surface_contours[0].points, (QStringList{"a", "b", "c"}));
    // The fraction is optional but has exactly six digits when present, because a time on a whole
    // second is written without one.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?$"));
    EXPECT_TRUE(iso.match(f.doc.surface_contours[0].creation_time).hasMatch())
        << f.doc.surface_contours[0].creation_time.toStdString();
    EXPECT_EQ(f.canvas.refreshes, 1);

    // Undo and redo must move the boundary and its record together; a list left behind would put
    // the two out of step.
    undo_last_action(f.ctx);
    EXPECT_TRUE(f.doc.completed_contours.empty());
    EXPECT_TRUE(f.doc.surface_contours.empty());
    redo_last_action(f.ctx);
    EXPECT_EQ(f.doc.completed_contours.size(), 1u);
    EXPECT_EQ(f.doc.surface_contours.size(), 1u);
    {
        // The record's time comes from the program's clock, as every other stamp.
        golden_project::FixedClock clock({2024, 3, 5, 7, 8, 9, 123456});
        // The assignment inside the argument refills picks, which was cleared above, and passes
        // the new list on. The same three points in another order are accepted as a further
        // boundary.
        ASSERT_TRUE(execute_command(f.doc, std::make_shared<CreateContourCommand>(f.doc, f.canvas, picks = {c, b, a})));
        EXPECT_EQ(f.doc.surface_contours.back().creation_time, QStringLiteral("2024-03-05T07:08:09.123456"));
        // This clock is set while the first is still in scope. Its microseconds are 0, and the
        // stamp then ends at the seconds instead of adding .000000.
        golden_project::FixedClock whole({2025, 12, 31, 23, 59, 58, 0});
        ASSERT_TRUE(execute_command(f.doc, std::make_shared<CreateContourCommand>(f.doc, f.canvas, picks = {b, c, a})));
        EXPECT_EQ(f.doc.surface_contours.back().creation_time, QStringLiteral("2025-12-31T23:59:58"));
    }
}

TEST_F(CommandTest, CreateContourUndoWhenTheBoundaryIsGone) {
    PointPtr a = f.add("a", 0, 0), b = f.add("b", 1, 0), c = f.add("c", 0, 1);
    ASSERT_TRUE(execute_command(f.doc, std::make_shared<CreateContourCommand>(f.doc, f.canvas, std::vector<PointPtr>{a, b, c})));
    // Another boundary took its place: the undo fails and the command leaves both stacks.
    f.doc.completed_contours.replace({{c, b, a}});
    // The stored ring {c, b, a} does not count as the command's {a, b, c}, although the points are
    // the same: order is part of a boundary's identity. The replacement ring must survive the
    // failed undo.
    undo_last_action(f.ctx);
    EXPECT_TRUE(f.doc.undo_stack.empty());
    EXPECT_TRUE(f.doc.redo_stack.empty());
    EXPECT_EQ(f.doc.completed_contours.size(), 1u);
    EXPECT_TRUE(cwd.read("edgeflip_debug.log").contains("[UNDO][ERR] Создать контур поверхности: "));

    // With no boundaries at all the undo only drops the record.
    CreateContourCommand second(f.doc, f.canvas, {a, b, c});
    // The command is run directly and so is on no stack; the test has to call undo() itself.
    // Records go from one to two here and back to one after the undo.
    second.execute();
    f.doc.completed_contours.clear_in_place();
    EXPECT_NO_THROW(second.undo());
    EXPECT_EQ(f.doc.surface_contours.size(), 1u);  // the first command's record stays
}

// ---- EdgeFlipCommand ---------------------------------------------------------------------

class EdgeFlipTest : public CommandTest {
protected:
    // A, B, C and D form a convex quadrilateral whose diagonals A-C and B-D cross at (0, 0), so
    // either diagonal splits it into two proper triangles. Twice the areas are 8 + 8 before the
    // flip and 12 + 4 after it, the same 16 in total.
    PointPtr a, b, c, d;
    void SetUp() override {
        a = f.add("A", 0, -3, 1);
        b = f.add("B", 2, 0, 2);
        c = f.add("C", 0, 1, 3);
        d = f.add("D", -2, 0, 4);
        f.doc.tin_triangles.replace({{a, b, c}, {a, c, d}});
        f.doc.elevation_contours.replace({marker()});
        // The interval has to parse as a number, or the flip would leave the marker in place and
        // the regeneration check would fail.
        f.doc.properties.contour_height = QStringLiteral("1");
    }
    // The arguments are the two slots to overwrite, the two triangles to put there, the edge that
    // goes and the edge that comes. A new command is made per call, because executing one stores
    // the replaced triangles in it for undo.
    std::shared_ptr<EdgeFlipCommand> flip() {
        return std::make_shared<EdgeFlipCommand>(f.doc, f.canvas, 0, 1, TinTriangle{b, a, d}, TinTriangle{b, d, c},
                                                 EdgeFlipCommand::Edge{a, c}, EdgeFlipCommand::Edge{b, d});
    }
};

TEST_F(EdgeFlipTest, FlipInPlaceAndUndoWithLockedEdges) {
    // The generation is noted before the flip because it must be the same after both execute and
    // undo: the triangles change in their slots without the list counting as a new one.
    const auto generation = f.doc.tin_triangles.generation();
    auto command = flip();
    EXPECT_EQ(command->name(), QStringLiteral("Изменить ребро"));
    ASSERT_TRUE(execute_command(f.doc, command));
    EXPECT_EQ(f.doc.tin_triangles.generation(), generation);
    EXPECT_EQ(f.doc.tin_triangles.copy(), (std::vector<TinTriangle>{{b, a, d}, {b, d, c}}));
    expect_tin_invariant(f.doc.tin_triangles, {a, b, c, d});
    // Locked edges are kept as pairs of point names, not as point pointers.
    EXPECT_EQ(f.doc.locked_edges, (LockedEdgeSet{{"B", "D"}}));
    EXPECT_FALSE(has_marker(f.doc));  // regenerated
    EXPECT_TRUE(f.doc.project_dirty);
    // execute() fills in the replaced triangle, and undo puts it back in its slot.
    EXPECT_EQ(*command->old_t1(), (TinTriangle{a, b, c}));

    undo_last_action(f.ctx);
    EXPECT_EQ(f.doc.tin_triangles.copy(), (std::vector<TinTriangle>{{a, b, c}, {a, c, d}}));
    EXPECT_EQ(f.doc.tin_triangles.generation(), generation);
    // The removed edge comes back locked although it never was; the new diagonal is unlocked.
    EXPECT_EQ(f.doc.locked_edges, (LockedEdgeSet{{"A", "C"}}));

    // The comparison covers the whole set, so it also shows that redo takes out the A-C lock that
    // undo had just put in.
    redo_last_action(f.ctx);
    EXPECT_EQ(f.doc.locked_edges, (LockedEdgeSet{{"B", "D"}}));
}

TEST_F(EdgeFlipTest, UnparsableTextsLeaveTheContours) {
    // In the first case the interval cannot be read, in the second the interval is fine but the
    // thick step is not. Either one is enough to skip regeneration, on execute as well as on undo.
    for (const auto& [interval, step] : std::vector<std::pair<QString, QString>>{{"x", "5"}, {"1", "?"}}) {
        SCOPED_TRACE(interval.toStdString() + step.toStdString());
        f.doc.properties.contour_height = interval;
        f.doc.properties.thick_contour_step = step;
        f.doc.elevation_contours.replace({marker()});
        auto command = flip();
        // undo() restores the two triangles, so the second round flips the same TIN as the first.
        // The marker is put in afresh per round.
        command->execute();
        EXPECT_TRUE(has_marker(f.doc));
        command->undo();
        EXPECT_TRUE(has_marker(f.doc));
    }
}

TEST_F(EdgeFlipTest, MissingOrOutsideIndices) {
    // One missing index turns the whole command into a no-op: triangles, locks and contours stay
    // as they were, even though the other index is valid.
    EdgeFlipCommand missing(f.doc, f.canvas, std::nullopt, 1, TinTriangle{b, a, d}, TinTriangle{b, d, c},
                            EdgeFlipCommand::Edge{a, c}, EdgeFlipCommand::Edge{b, d});
    missing.execute();
    EXPECT_EQ(f.doc.tin_triangles.copy(), (std::vector<TinTriangle>{{a, b, c}, {a, c, d}}));
    EXPECT_TRUE(f.doc.locked_edges.empty());
    EXPECT_TRUE(has_marker(f.doc));

    // Unlike a missing index, an index past the end blocks only its own slot. With two triangles,
    // slot 0 is overwritten and slot 7 is skipped; the list does not grow.
    EdgeFlipCommand outside(f.doc, f.canvas, 0, 7, TinTriangle{b, a, d}, TinTriangle{b, d, c});
    outside.execute();
    EXPECT_EQ(f.doc.tin_triangles.size(), 2u);
    EXPECT_EQ(f.doc.tin_triangles[0], (TinTriangle{b, a, d}));
    EXPECT_EQ(f.doc.tin_triangles[1], (TinTriangle{a, c, d}));
    // Nothing was read from slot 7, so there is no old triangle for it, and undo restores slot 0
    // alone.
    EXPECT_FALSE(outside.old_t2().has_value());
    EXPECT_TRUE(f.doc.locked_edges.empty());  // no edges given
    outside.undo();
    EXPECT_EQ(f.doc.tin_triangles[0], (TinTriangle{a, b, c}));

    // An edge with a point missing is not recorded.
    EdgeFlipCommand half(f.doc, f.canvas, 0, 1, TinTriangle{b, a, d}, TinTriangle{b, d, c}, EdgeFlipCommand::Edge{a, nullptr},
                         EdgeFlipCommand::Edge{b, d});
    // The two edges are judged separately, and already in the constructor: execute() has not been
    // called here.
    EXPECT_FALSE(half.old_edge().has_value());
    EXPECT_TRUE(half.new_edge().has_value());
}

// ---- DeleteSelectedContoursCommand ----------------------------------------------------------

TEST_F(CommandTest, DeleteBoundaryTakesItsTrianglesRecordsAndRegenerates) {
    // Clearing the cache keeps results from earlier tests in the same process out of this one.
    clear_qhull_gate_cache();
    // A 20 m square of nine points; boundary "all" covers it, boundary "east" its east half.
    std::map<std::string, PointPtr> p;
    // The first digit of a name counts 10 m steps east, the second 10 m steps north: p21 lies at
    // east 20, north 10, with height 2 + 0.5 = 2.5.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const std::string n = "p" + std::to_string(i) + std::to_string(j);
            p[n] = f.add(QString::fromStdString(n), i * 10.0, j * 10.0, i + j * 0.5);
        }
    const SurfaceBoundary all{p["p00"], p["p20"], p["p22"], p["p02"]};
    const SurfaceBoundary east{p["p10"], p["p20"], p["p22"], p["p12"]};
    const SurfaceBoundary east_again{p["p22"], p["p12"], p["p10"], p["p20"]};  // the same names, another ring
    for (const auto& ring : {all, east, east_again})
        ASSERT_TRUE(execute_command(f.doc, std::make_shared<CreateContourCommand>(f.doc, f.canvas, ring)));
    ASSERT_TRUE(build_tin_surface(f.ctx));
    // Nine points with eight on the outline give 2 * 9 - 2 - 8 = 8 triangles; the six points of an
    // east ring, none inside it, give 2 * 6 - 2 - 6 = 4. The build appends them in the order of
    // the boundaries, which the ranges below rely on.
    ASSERT_EQ(f.doc.tin_triangles.size(), 8u + 4u + 4u);
    expect_tin_invariant({f.doc.tin_triangles.begin(), f.doc.tin_triangles.begin() + 8}, all);
    expect_tin_invariant({f.doc.tin_triangles.begin() + 8, f.doc.tin_triangles.begin() + 12}, east);
    // The marker goes in after the build, so it stands for the contours as they were just before
    // the deletion.
    f.doc.elevation_contours.replace({marker()});

    const std::vector<TinTriangle> tin_before = f.doc.tin_triangles.copy();
    const auto records_before = f.doc.surface_contours.copy();
    auto command = std::make_shared<DeleteSelectedContoursCommand>(f.doc, f.canvas, std::vector<SurfaceBoundary>{east});
    EXPECT_EQ(command->name(), QStringLiteral("Удалить 1 контур(ов)"));
    const auto generation = f.doc.tin_triangles.generation();
    ASSERT_TRUE(execute_command(f.doc, command));

    // Boundaries are matched as ordered rings and records by their names. east_again starts at
    // another corner, so its ring stays, while its record goes with that of east.
    EXPECT_EQ(f.doc.completed_contours.copy(), (std::vector<SurfaceBoundary>{all, east_again}));
    ASSERT_EQ(f.doc.surface_contours.size(), 1u);  // both records of the east names went
    EXPECT_EQ(f.doc.surface_contours[0].points, (QStringList{"p00", "p20", "p22", "p02"}));
    // Every triangle with its centroid in the east half went, whichever boundary made it.
    EXPECT_EQ(f.doc.tin_triangles.size(), 4u);
    // Of the 16 triangles, the two east rings lose all 4 + 4 and the large ring loses the 4 in its
    // east half.
    expect_tin_invariant(f.doc.tin_triangles, all);
    EXPECT_EQ(f.doc.tin_triangles.generation(), generation);
    // In the west column of 10 m cells the centroids lie at east 10/3 or 20/3, clearly below the
    // dividing line at 10.
    for (const TinTriangle& t : f.doc.tin_triangles)
        EXPECT_LT((t[0]->east + t[1]->east + t[2]->east) / 3, 10.0);
    EXPECT_FALSE(has_marker(f.doc));

    undo_last_action(f.ctx);
    EXPECT_EQ(f.doc.completed_contours.copy(), (std::vector<SurfaceBoundary>{all, east, east_again}));
    EXPECT_EQ(f.doc.tin_triangles.copy(), tin_before);
    EXPECT_TRUE(has_marker(f.doc));  // put back as it was, not regenerated
    ASSERT_EQ(f.doc.surface_contours.size(), records_before.size());
    // Comparing the stamps index by index shows that the old records came back in their former
    // order, not new ones made for the same rings.
    for (std::size_t i = 0; i < records_before.size(); ++i)
        EXPECT_EQ(f.doc.surface_contours[i].creation_time, records_before[i].creation_time);

    // Deleting every boundary leaves no triangle and no contour; an unknown ring is skipped.
    DeleteSelectedContoursCommand everything(f.doc, f.canvas, {all, east, east_again, {p["p00"], p["p11"], p["p01"]}});
    // The fourth ring matches no boundary and does not stop the others from being deleted. The
    // name still counts it, since the number comes from the rings passed in, not from those found.
    everything.execute();
    EXPECT_TRUE(f.doc.completed_contours.empty());
    EXPECT_TRUE(f.doc.tin_triangles.empty());
    EXPECT_TRUE(f.doc.elevation_contours.empty());
    EXPECT_EQ(everything.name(), QStringLiteral("Удалить 4 контур(ов)"));
}

// ---- DeleteTINInContourCommand --------------------------------------------------------------

TEST_F(CommandTest, DeleteTinInContourReplacesTheTin) {
    // A 10 m square split along a-c, so either triangle can be kept without the other.
    PointPtr a = f.add("a", 0, 0, 1), b = f.add("b", 10, 0, 2), c = f.add("c", 10, 10, 3), d = f.add("d", 0, 10, 4);
    const std::vector<TinTriangle> full{{a, b, c}, {a, c, d}};
    f.doc.tin_triangles.replace(full);
    f.doc.elevation_contours.replace({marker()});
    f.doc.properties.contour_height = QStringLiteral("1");

    // The list passed in holds the triangles to keep, not those to delete: full[1] is what
    // remains.
    auto keep_one = std::make_shared<DeleteTINInContourCommand>(f.doc, f.canvas, std::vector<TinTriangle>{full[1]});
    EXPECT_EQ(keep_one->name(), QStringLiteral("Удалить TIN в контуре"));
    ASSERT_TRUE(execute_command(f.doc, keep_one));
    EXPECT_EQ(f.doc.tin_triangles.copy(), (std::vector<TinTriangle>{full[1]}));
    EXPECT_FALSE(has_marker(f.doc));
    undo_last_action(f.ctx);
    EXPECT_EQ(f.doc.tin_triangles.copy(), full);

    // Unparsable interval: the smaller TIN is stored, the contours of the former one stay.
    f.doc.elevation_contours.replace({marker()});
    // Regeneration depends on this text alone here, and failing to read it must not stop the TIN
    // from being replaced.
    f.doc.properties.contour_height = QStringLiteral("half");
    DeleteTINInContourCommand unparsable(f.doc, f.canvas, {full[0]});
    unparsable.execute();
    EXPECT_EQ(f.doc.tin_triangles.size(), 1u);
    EXPECT_TRUE(has_marker(f.doc));

    // Nothing left: no contours.
    f.doc.properties.contour_height = QStringLiteral("1");
    DeleteTINInContourCommand none(f.doc, f.canvas, {});
    none.execute();
    EXPECT_TRUE(f.doc.tin_triangles.empty());
    EXPECT_TRUE(f.doc.elevation_contours.empty());
    // Undo returns to the TIN this command found, the single full[0]. The command before it was
    // not undone, so the two-triangle surface does not come back.
    none.undo();
    EXPECT_EQ(f.doc.tin_triangles.size(), 1u);
}
