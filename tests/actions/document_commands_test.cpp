/*
 * Checks the undoable commands for points, line symbols and the canvas view: what they change,
 * what undo gives back, and which repaints and dirty marks they cause. The usual path is to build
 * a command, run it through execute_command, which also pushes it on the undo stack, and then step
 * with undo_last_action and redo_last_action. Two things are watched throughout: whether points
 * are the same objects, not just equal ones, and whether a collection keeps its generation, which
 * tells an edit in place from a replacement. Line symbols carry a number in their stroke, so a
 * whole list can be compared as a row of tags.
 */
#include "actions/stack_actions.h"
#include "core/commands/point_commands.h"
#include "core/commands/symbol_commands.h"
#include "core/commands/view_commands.h"
#include "support/app_fixture.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

struct Fixture : AppFixture {
    TempCwd cwd;  // execute_command writes the debug log
};

// Name and coordinates advance by one per point: with the default prefix the second is P2 at 101,
// 201 with height 11. Every call makes new objects, so two calls with the same arguments give
// points that look alike but are not the same.
std::vector<PointPtr> make_points(int n, const QString& prefix = QStringLiteral("P")) {
    std::vector<PointPtr> out;
    for (int i = 0; i < n; ++i)
        out.push_back(make_point(prefix + QString::number(i + 1), 100.0 + i, 200.0 + i, 10.0 + i));
    return out;
}

// The tag becomes the first number of the only stroke, where tag_of reads it back. The names U1,
// U2, L1 and L2 repeat in every symbol, but the point objects are new, so symbols also differ by
// their points.
LineSymbol make_symbol(double tag) {
    LineSymbol s;
    s.upper = make_points(2, QStringLiteral("U"));
    s.lower = make_points(2, QStringLiteral("L"));
    s.strokes = {Stroke{tag, 0, tag, 1}};
    return s;
}

// at(0) throws for a symbol that lost its strokes, so the test fails there instead of reading
// outside the list.
double tag_of(const LineSymbol& s) { return s.strokes.at(0)[0]; }

std::vector<double> tags(const Collection<LineSymbol>& list) {
    std::vector<double> out;
    for (const LineSymbol& s : list)
        out.push_back(tag_of(s));
    return out;
}

}  // namespace

// One row per command: its name, what execute and undo repaint, and whether they mark
// the project dirty themselves.
TEST(DocumentCommands, NamesRepaintAndDirtyTable) {
    // Both is counted in canvas.refreshes and UpdateOnly in canvas.repaints, each leaving the
    // other counter alone. None belongs to the two commands that are not given a canvas at all.
    enum Repaint { Both, UpdateOnly, None };
    struct Row {
        const char* name;
        std::function<CommandPtr(Fixture&)> make;
        Repaint repaint;
        bool dirty;
    };
    // Puts three points into the document and hands out the first and the last. The 2 in the names
    // of the rows that use it is the count of these points.
    auto pts = [](Fixture& f) {
        f.doc.points.replace(make_points(3));
        return std::vector<PointPtr>{f.doc.points[0], f.doc.points[2]};
    };
    // A delete whose index lies outside the list neither repaints nor marks the project dirty, so
    // each delete row first needs a symbol at index 0 to show its effects.
    auto one_symbol = [](Fixture& f, Collection<LineSymbol>& list) { list.push_back(make_symbol(1)); };
    const std::vector<Row> rows = {
        {"Загрузить 12 точек",
         [](Fixture& f) { return std::make_shared<LoadPointsCommand>(f.doc, f.canvas, make_points(12)); },
         Both, false},
        {"Создать откос",
         [](Fixture& f) { return std::make_shared<SlopeCreateCommand>(f.doc, f.canvas, make_symbol(1)); },
         Both, true},
        {"Удалить откос",
         [&](Fixture& f) {
             one_symbol(f, f.doc.slope_symbols);
             return std::make_shared<SlopeDeleteCommand>(f.doc, f.canvas, 0);
         },
         Both, true},
        {"Создать откос укреплённый",
         [](Fixture& f) {
             return std::make_shared<SlopeFortifiedCreateCommand>(f.doc, f.canvas, make_symbol(1));
         },
         Both, true},
        {"Удалить откос укреплённый",
         [&](Fixture& f) {
             one_symbol(f, f.doc.slope_fortified_symbols);
             return std::make_shared<SlopeFortifiedDeleteCommand>(f.doc, f.canvas, 0);
         },
         Both, true},
        {"Создать обрыв",
         [](Fixture& f) { return std::make_shared<CliffCreateCommand>(f.doc, f.canvas, make_symbol(1)); },
         Both, true},
        {"Удалить обрыв",
         [&](Fixture& f) {
             one_symbol(f, f.doc.cliff_symbols);
             return std::make_shared<CliffDeleteCommand>(f.doc, f.canvas, 0);
         },
         Both, true},
        {"Создать скалу",
         [](Fixture& f) { return std::make_shared<RockCreateCommand>(f.doc, f.canvas, make_symbol(1)); },
         Both, true},
        {"Удалить скалу",
         [&](Fixture& f) {
             one_symbol(f, f.doc.rock_symbols);
             return std::make_shared<RockDeleteCommand>(f.doc, f.canvas, 0);
         },
         Both, true},
        {"Панорамирование",
         [](Fixture& f) { return std::make_shared<PanCommand>(f.canvas, 0, 0, 10, 20); },
         UpdateOnly, false},
        {"Масштабирование",
         [](Fixture& f) { return std::make_shared<ZoomCommand>(f.canvas, 1, 0, 0, 2, 5, 6); },
         UpdateOnly, false},
        {"Удалить 2 точек в контуре",
         [&](Fixture& f) { return std::make_shared<DeletePointsInRectCommand>(f.doc, f.canvas, pts(f)); },
         Both, false},
        {"Удалить 2 выбранных точек",
         [&](Fixture& f) { return std::make_shared<DeleteSelectedPointsCommand>(f.doc, f.canvas, pts(f)); },
         Both, false},
        {"Изменить высоту",
         [](Fixture&) {
             return std::make_shared<EditPointHeightCommand>(make_point("1", 0, 0, 5), 7.5);
         },
         None, false},
        {"Создать точку 17",
         [](Fixture& f) {
             return std::make_shared<CreatePointCommand>(f.doc, make_point("17", 0, 0, 0));
         },
         None, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture per row allows absolute counts: 1 after execute, and 2 after undo because
        // the counters are never reset.
        Fixture f;
        CommandPtr cmd = row.make(f);
        EXPECT_EQ(cmd->name(), QString::fromUtf8(row.name));

        cmd->execute();
        EXPECT_EQ(f.doc.project_dirty, row.dirty);
        EXPECT_EQ(f.canvas.refreshes, row.repaint == Both ? 1 : 0);
        EXPECT_EQ(f.canvas.repaints, row.repaint == UpdateOnly ? 1 : 0);

        // Cleared so that the next check sees only what undo marks. A mark left over from execute
        // would hide an undo that sets none.
        f.doc.project_dirty = false;
        cmd->undo();
        EXPECT_EQ(f.doc.project_dirty, row.dirty);
        EXPECT_EQ(f.canvas.refreshes, row.repaint == Both ? 2 : 0);
        EXPECT_EQ(f.canvas.repaints, row.repaint == UpdateOnly ? 2 : 0);

        // Whatever the command does itself, the stack marks the project dirty.
        f.doc.project_dirty = false;
        EXPECT_TRUE(execute_command(f.doc, cmd));
        EXPECT_TRUE(f.doc.project_dirty);
    }
}

TEST(LoadPointsCommand, UndoRestoresAndRedoAppendsTheSameObjects) {
    Fixture f;
    f.doc.points.replace(make_points(2, QStringLiteral("old")));
    const std::vector<PointPtr> before = f.doc.points.copy();
    const std::vector<PointPtr> loaded = make_points(12);
    // The appending keeps this number, while undo puts the earlier points back as a new collection
    // and so changes it. Whoever compares generations can therefore notice the undo.
    const auto gen0 = f.doc.points.generation();

    ASSERT_TRUE(execute_command(f.doc, std::make_shared<LoadPointsCommand>(f.doc, f.canvas, loaded)));
    ASSERT_EQ(f.doc.points.size(), 14u);
    // Skips the two old points, so the rest must be the twelve loaded objects in their given
    // order.
    EXPECT_EQ(std::vector<PointPtr>(f.doc.points.begin() + 2, f.doc.points.end()), loaded);
    EXPECT_EQ(f.doc.points.generation(), gen0);  // appended in place

    undo_last_action(f.ctx);
    EXPECT_EQ(f.doc.points.copy(), before);
    EXPECT_NE(f.doc.points.generation(), gen0);  // a new collection

    redo_last_action(f.ctx);
    ASSERT_EQ(f.doc.points.size(), 14u);
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(f.doc.points[i + 2], loaded[i]) << i;  // the very same objects
    EXPECT_EQ(f.doc.points[0], before[0]);

    // The snapshot is taken anew at every execute.
    undo_last_action(f.ctx);
    EXPECT_EQ(f.doc.points.copy(), before);
}

TEST(LineSymbolCommands, CreateAppendsAndUndoRemovesItsEntry) {
    using Make = std::function<CommandPtr(Fixture&, LineSymbol)>;
    // list is a pointer to a member, not to a list, so the same row works on the document of
    // whichever fixture the loop has just built: f.doc.*c.list.
    struct Case {
        const char* kind;
        Collection<LineSymbol> ProjectDocument::*list;
        Make make;
    };
    const std::vector<Case> cases = {
        {"slope", &ProjectDocument::slope_symbols,
         [](Fixture& f, LineSymbol s) { return std::make_shared<SlopeCreateCommand>(f.doc, f.canvas, s); }},
        {"fortified", &ProjectDocument::slope_fortified_symbols,
         [](Fixture& f, LineSymbol s) {
             return std::make_shared<SlopeFortifiedCreateCommand>(f.doc, f.canvas, s);
         }},
        {"rock", &ProjectDocument::rock_symbols,
         [](Fixture& f, LineSymbol s) { return std::make_shared<RockCreateCommand>(f.doc, f.canvas, s); }},
        {"cliff", &ProjectDocument::cliff_symbols,
         [](Fixture& f, LineSymbol s) { return std::make_shared<CliffCreateCommand>(f.doc, f.canvas, s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Fixture f;
        Collection<LineSymbol>& list = f.doc.*c.list;
        list.push_back(make_symbol(1));
        const auto gen = list.generation();
        CommandPtr cmd = c.make(f, make_symbol(2));
        ASSERT_TRUE(execute_command(f.doc, cmd));
        EXPECT_EQ(tags(list), (std::vector<double>{1, 2}));
        // The cast is unchecked, so a kind added to the table must also derive from
        // LineSymbolCreateCommand. The index is 1 because the list already held the symbol with
        // tag 1 at index 0.
        EXPECT_EQ(static_cast<LineSymbolCreateCommand&>(*cmd).insert_index(), 1);

        undo_last_action(f.ctx);
        EXPECT_EQ(tags(list), (std::vector<double>{1}));
        redo_last_action(f.ctx);
        EXPECT_EQ(tags(list), (std::vector<double>{1, 2}));
        EXPECT_EQ(list.generation(), gen);  // edited in place

        // The list lost entries meanwhile: undo removes nothing when the index is outside.
        list.erase(list.begin());
        undo_last_action(f.ctx);
        // After the erase the list is [2] and the command still holds index 1, one past the last
        // entry. Undo goes by that index and does not search for its symbol, so the command's own
        // symbol stays.
        EXPECT_EQ(tags(list), (std::vector<double>{2}));
    }
}

TEST(LineSymbolCommands, DeleteRemovesAtIndexAndUndoPutsItBack) {
    using Make = std::function<CommandPtr(Fixture&, int)>;
    struct Case {
        const char* kind;
        Collection<LineSymbol> ProjectDocument::*list;
        Make make;
    };
    const std::vector<Case> cases = {
        {"slope", &ProjectDocument::slope_symbols,
         [](Fixture& f, int i) { return std::make_shared<SlopeDeleteCommand>(f.doc, f.canvas, i); }},
        {"fortified", &ProjectDocument::slope_fortified_symbols,
         [](Fixture& f, int i) { return std::make_shared<SlopeFortifiedDeleteCommand>(f.doc, f.canvas, i); }},
        {"rock", &ProjectDocument::rock_symbols,
         [](Fixture& f, int i) { return std::make_shared<RockDeleteCommand>(f.doc, f.canvas, i); }},
        {"cliff", &ProjectDocument::cliff_symbols,
         [](Fixture& f, int i) { return std::make_shared<CliffDeleteCommand>(f.doc, f.canvas, i); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Fixture f;
        Collection<LineSymbol>& list = f.doc.*c.list;
        for (double t : {1.0, 2.0, 3.0})
            list.push_back(make_symbol(t));
        const auto gen = list.generation();

        // Index 1 takes tag 2 out of [1, 2, 3]. The second round of redo and undo shows that the
        // command still has the symbol and its place after being used once, and it leaves the full
        // list for the cases below.
        ASSERT_TRUE(execute_command(f.doc, c.make(f, 1)));
        EXPECT_EQ(tags(list), (std::vector<double>{1, 3}));
        undo_last_action(f.ctx);
        EXPECT_EQ(tags(list), (std::vector<double>{1, 2, 3}));
        redo_last_action(f.ctx);
        EXPECT_EQ(tags(list), (std::vector<double>{1, 3}));
        undo_last_action(f.ctx);
        EXPECT_EQ(tags(list), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(list.generation(), gen);

        // An index outside the list: no change, no repaint, no dirty of its own, and the
        // command is pushed all the same; its undo leaves the symbols as they are.
        for (int index : {-1, 3, 99}) {
            SCOPED_TRACE(index);
            f.doc.project_dirty = false;
            // The counter already holds the repaints of the steps above, so only the difference
            // counts here.
            const int refreshes = f.canvas.refreshes;
            CommandPtr cmd = c.make(f, index);
            // Run directly first, because execute_command marks the project dirty by itself and
            // would hide what the command does on its own.
            cmd->execute();
            EXPECT_EQ(tags(list), (std::vector<double>{1, 2, 3}));
            EXPECT_EQ(f.canvas.refreshes, refreshes);
            EXPECT_FALSE(f.doc.project_dirty);
            const std::size_t depth = f.doc.undo_stack.size();
            EXPECT_TRUE(execute_command(f.doc, cmd));
            EXPECT_EQ(f.doc.undo_stack.size(), depth + 1);
            undo_last_action(f.ctx);
            EXPECT_EQ(tags(list), (std::vector<double>{1, 2, 3}));
        }
    }
}

// A cliff lives in two lists, as a symbol in cliff_symbols and as a record in structural_lines,
// and the commands must change both. The plain line in front shows that lines which are no cliffs
// are passed over. structural_lines goes from [plain, rec1, rec2] to [plain, rec2] on the delete
// and to [plain, rec2, rec1] on its undo, so the order of the records is not restored while that
// of the symbols is.
TEST(CliffCommands, CreateAndDeleteKeepTheCliffRecordsInStep) {
    Fixture f;
    StructuralLine plain;
    plain.base = make_points(2, QStringLiteral("B"));
    f.doc.structural_lines.push_back(plain);

    const LineSymbol first = make_symbol(1);
    const LineSymbol second = make_symbol(2);
    ASSERT_TRUE(execute_command(f.doc, std::make_shared<CliffCreateCommand>(f.doc, f.canvas, first)));
    ASSERT_EQ(f.doc.cliff_symbols.size(), 1u);
    ASSERT_EQ(f.doc.structural_lines.size(), 2u);
    // A copy, not a reference: later commands add and remove entries, which would move or
    // invalidate a reference into the list.
    const StructuralLine rec1 = f.doc.structural_lines[1];
    EXPECT_TRUE(rec1.is_cliff());
    EXPECT_EQ(rec1.upper, first.upper);  // the symbol's very points
    EXPECT_EQ(rec1.lower, first.lower);
    EXPECT_TRUE(rec1.base.empty());
    EXPECT_TRUE(rec1.generated.empty());

    ASSERT_TRUE(execute_command(f.doc, std::make_shared<CliffCreateCommand>(f.doc, f.canvas, second)));
    const StructuralLine rec2 = f.doc.structural_lines[2];
    EXPECT_EQ(rec2.upper, second.upper);

    // Deleting the second cliff takes the second symbol and the first cliff record.
    ASSERT_TRUE(execute_command(f.doc, std::make_shared<CliffDeleteCommand>(f.doc, f.canvas, 1)));
    EXPECT_EQ(tags(f.doc.cliff_symbols), (std::vector<double>{1}));
    ASSERT_EQ(f.doc.structural_lines.size(), 2u);
    EXPECT_EQ(f.doc.structural_lines[0], plain);
    EXPECT_EQ(f.doc.structural_lines[1], rec2);

    // Undo puts the symbol back at its index and the record at the end.
    undo_last_action(f.ctx);
    EXPECT_EQ(tags(f.doc.cliff_symbols), (std::vector<double>{1, 2}));
    ASSERT_EQ(f.doc.structural_lines.size(), 3u);
    EXPECT_EQ(f.doc.structural_lines[1], rec2);
    EXPECT_EQ(f.doc.structural_lines[2], rec1);

    // Undoing the first creation removes the first record equal to its own.
    undo_last_action(f.ctx);  // the second creation
    // The records stand as [plain, rec2, rec1] before these two undos. Being matched by value,
    // rec2 goes first and rec1 second, although their order no longer follows that of the
    // creations.
    undo_last_action(f.ctx);  // the first creation
    EXPECT_TRUE(f.doc.cliff_symbols.empty());
    ASSERT_EQ(f.doc.structural_lines.size(), 1u);
    EXPECT_EQ(f.doc.structural_lines[0], plain);
}

TEST(CliffCommands, DeleteWithoutACliffRecordAppendsNothingOnUndo) {
    // A project just opened has cliff symbols but no cliff records.
    Fixture f;
    f.doc.cliff_symbols.push_back(make_symbol(1));
    StructuralLine plain;
    plain.base = make_points(2);
    f.doc.structural_lines.push_back(plain);

    // The variable keeps the concrete type, so that struct_record() can be asked after the command
    // has run.
    auto cmd = std::make_shared<CliffDeleteCommand>(f.doc, f.canvas, 0);
    ASSERT_TRUE(execute_command(f.doc, cmd));
    EXPECT_TRUE(f.doc.cliff_symbols.empty());
    // The command has to remember that it found no record. Otherwise its undo would add a cliff
    // record that the project never had.
    EXPECT_FALSE(cmd->struct_record().has_value());
    ASSERT_EQ(f.doc.structural_lines.size(), 1u);  // a plain line is no cliff record

    undo_last_action(f.ctx);
    EXPECT_EQ(f.doc.cliff_symbols.size(), 1u);
    ASSERT_EQ(f.doc.structural_lines.size(), 1u);
    EXPECT_EQ(f.doc.structural_lines[0], plain);
}

TEST(ViewCommands, PanAndZoomSetTheCanvasView) {
    Fixture f;
    f.canvas.set_view(2.0, 1.0, 1.0);
    // The arguments are the old offset (1, 1) and the new one (31, -4). The zoom factor is not
    // among them, which is why it must stay at 2.0.
    auto pan = std::make_shared<PanCommand>(f.canvas, 1.0, 1.0, 31.0, -4.0);
    ASSERT_TRUE(execute_command(f.doc, pan));
    EXPECT_EQ(f.canvas.zoom, 2.0);  // a pan keeps the zoom factor
    EXPECT_EQ(f.canvas.ox, 31.0);
    EXPECT_EQ(f.canvas.oy, -4.0);
    EXPECT_TRUE(f.doc.project_dirty);
    f.doc.project_dirty = false;
    undo_last_action(f.ctx);
    EXPECT_EQ(f.canvas.ox, 1.0);
    EXPECT_EQ(f.canvas.oy, 1.0);
    // The pan command marks nothing by itself, as the table test shows, so this mark comes from
    // undo_last_action.
    EXPECT_TRUE(f.doc.project_dirty);

    auto zoom = std::make_shared<ZoomCommand>(f.canvas, 2.0, 1.0, 1.0, 2.4, -10.0, 12.0);
    // Recording does not run the command, so the canvas stays at 2.0. Undo then sets the old view,
    // which looks the same, and the redo is the first step to execute the command and bring 2.4
    // with the offset (-10, 12).
    add_command(f.ctx, zoom);  // already applied by the canvas: nothing changes now
    EXPECT_EQ(f.canvas.zoom, 2.0);
    undo_last_action(f.ctx);
    EXPECT_EQ(f.canvas.zoom, 2.0);
    EXPECT_EQ(f.canvas.ox, 1.0);
    redo_last_action(f.ctx);
    EXPECT_EQ(f.canvas.zoom, 2.4);
    EXPECT_EQ(f.canvas.ox, -10.0);
    EXPECT_EQ(f.canvas.oy, 12.0);
}

// Points are removed by object, not by name or place. Execute edits the collection in place and
// keeps its generation, while undo brings the former points back, in their order, as a new
// collection.
TEST(DeletePointsCommands, RemoveByIdentityAndUndoGivesTheFormerCollection) {
    using Make = std::function<CommandPtr(Fixture&, std::vector<PointPtr>)>;
    const std::vector<std::pair<const char*, Make>> kinds = {
        {"rect",
         [](Fixture& f, std::vector<PointPtr> p) {
             return std::make_shared<DeletePointsInRectCommand>(f.doc, f.canvas, std::move(p));
         }},
        {"selected",
         [](Fixture& f, std::vector<PointPtr> p) {
             return std::make_shared<DeleteSelectedPointsCommand>(f.doc, f.canvas, std::move(p));
         }},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        Fixture f;
        f.doc.points.replace(make_points(4));
        const std::vector<PointPtr> before = f.doc.points.copy();
        const auto gen = f.doc.points.generation();
        // A twin of point 2 (same name and place, another object) and a stranger.
        const PointPtr twin = make_point(before[1]->name, before[1]->north, before[1]->east,
                                         before[1]->height);
        // Only the first and last points of the document are given as the very objects it holds.
        // The twin and the stranger match nothing and are passed over without failing the command,
        // so points 2 and 3 remain.
        std::vector<PointPtr> given{before[0], twin, before[3], make_point("X", 0, 0, 0)};
        CommandPtr cmd = make(f, given);
        given.clear();  // the command keeps its own copy

        ASSERT_TRUE(execute_command(f.doc, cmd));
        EXPECT_EQ(f.doc.points.copy(), (std::vector<PointPtr>{before[1], before[2]}));
        EXPECT_EQ(f.doc.points.generation(), gen);

        undo_last_action(f.ctx);
        EXPECT_EQ(f.doc.points.copy(), before);
        EXPECT_NE(f.doc.points.generation(), gen);

        redo_last_action(f.ctx);
        EXPECT_EQ(f.doc.points.copy(), (std::vector<PointPtr>{before[1], before[2]}));

        // A point listed twice in the points loses one entry per time it is given, the
        // first ones, and the order of the rest stays.
        const PointPtr a = before[0], b = before[1], c = before[2];
        struct Case { std::vector<PointPtr> points, given, after; };
        // In the second row the given a, c, a take the first two a's and the only c out of [a, b,
        // a, c, a], which leaves [b, a]. The third row gives four a's where there are three, and
        // the surplus one is ignored. An empty list of given points is still a command that
        // succeeds.
        const Case cases[] = {
            {{a, b, a, c, a}, {a}, {b, a, c, a}},
            {{a, b, a, c, a}, {a, c, a}, {b, a}},
            {{a, b, a, c, a}, {c, a, a, a, a}, {b}},
            {{c, b, a}, {}, {c, b, a}},
        };
        for (const Case& k : cases) {
            // The points are replaced behind the back of the undo stack, so the commands pushed
            // earlier no longer fit them. Nothing may be undone from here on in this fixture.
            f.doc.points.replace(k.points);
            ASSERT_TRUE(execute_command(f.doc, make(f, k.given)));
            EXPECT_EQ(f.doc.points.copy(), k.after);
        }
    }
}

TEST(EditPointHeightCommand, KeepsTheHeightFromConstruction) {
    const PointPtr p = make_point("5", 10, 20, 101.25);
    // The old height is read here, in the constructor, and not when the command runs. A change
    // made in between, 50.0 below, is lost: undo goes back to 101.25.
    EditPointHeightCommand cmd(p, 99.5);
    EXPECT_EQ(cmd.old_height(), 101.25);
    p->height = 50.0;  // changed by someone else before the command runs
    cmd.execute();
    EXPECT_EQ(p->height, 99.5);
    cmd.undo();
    EXPECT_EQ(p->height, 101.25);
    cmd.execute();
    EXPECT_EQ(p->height, 99.5);

    // Without a point the command fails, and the stack drops it.
    Fixture f;
    // Building the command with a null point is allowed. The failure shows only when it runs, and
    // reaches the caller as false, not as an exception.
    EXPECT_FALSE(execute_command(f.doc, std::make_shared<EditPointHeightCommand>(nullptr, 1.0)));
    EXPECT_TRUE(f.doc.undo_stack.empty());
}

TEST(CreatePointCommand, AppendsAndUndoRemovesThatObjectOnly) {
    Fixture f;
    const PointPtr first = make_point("3", 1, 1, 1);
    f.doc.points.push_back(first);
    const PointPtr made = make_point("3", 1, 1, 1);  // same name and place, another point
    // Both points are called 3 and share all their values, so only the object itself tells them
    // apart. The undo must take the new one and leave the first, which a search by name would get
    // wrong.
    auto cmd = std::make_shared<CreatePointCommand>(f.doc, made);
    EXPECT_EQ(cmd->name(), QStringLiteral("Создать точку 3"));
    ASSERT_TRUE(execute_command(f.doc, cmd));
    EXPECT_EQ(f.doc.points.copy(), (std::vector<PointPtr>{first, made}));
    undo_last_action(f.ctx);
    EXPECT_EQ(f.doc.points.copy(), std::vector<PointPtr>{first});
    // Gone already: undo changes nothing.
    cmd->undo();
    // A second undo with no execute in between must look for its own object and not drop the last
    // entry, or the first point would be lost here.
    EXPECT_EQ(f.doc.points.copy(), std::vector<PointPtr>{first});
}
