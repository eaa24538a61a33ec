/*
 * Checks undo, redo and add_command with probe commands that count their runs and can be told to
 * fail. execute_command runs a command and puts it on the undo stack; undo and redo take the top
 * command of one stack, run it and move it to the other; add_command only records. The tests
 * compare the stacks, the dirty flag, the debug log and the refresh counts of canvas and shell.
 * Log lines and counters add up within a test, so expected values depend on the calls made before.
 */
#include "actions/stack_actions.h"
#include "core/support/debug_log.h"
#include "support/fake_shell.h"
#include "support/probe_command.h"
#include "support/temp_cwd.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace probe_command;

namespace {

// The base class is built before the members, so its doc and canvas are ready when ctx is built
// from them.
struct Fixture : LoggedDocument {
    FakeShell shell;
    AppContext ctx{doc, shell, canvas};
};

}  // namespace

TEST(UndoRedo, MoveTheCommandBetweenStacksWithLogMenusAndRefresh) {
    Fixture f;
    auto a = probe(QStringLiteral("A"));
    auto b = probe(QStringLiteral("B"));
    execute_command(f.doc, a);
    execute_command(f.doc, b);
    // Executing commands may set the flag, so it is cleared here to show that the undo sets it.
    f.doc.project_dirty = false;

    undo_last_action(f.ctx);
    EXPECT_EQ(b->undone, 1);
    EXPECT_TRUE(f.doc.project_dirty);
    ASSERT_EQ(f.doc.redo_stack.size(), 1u);
    EXPECT_EQ(f.doc.redo_stack.back(), b);
    undo_last_action(f.ctx);
    // The redo stack is now b, a. The command undone last is on top, so redo replays in the
    // original order.
    EXPECT_EQ(f.doc.redo_stack.back(), a);
    EXPECT_TRUE(f.doc.undo_stack.empty());

    f.doc.project_dirty = false;
    redo_last_action(f.ctx);
    // One run comes from execute_command and one from the redo.
    EXPECT_EQ(a->executed, 2);
    EXPECT_TRUE(f.doc.project_dirty);
    // Redo leaves the rest of the redo stack in place.
    ASSERT_EQ(f.doc.redo_stack.size(), 1u);
    EXPECT_EQ(f.doc.redo_stack.back(), b);
    ASSERT_EQ(f.doc.undo_stack.size(), 1u);
    EXPECT_EQ(f.doc.undo_stack.back(), a);

    // Two undos and one redo make three; the two execute_command calls add nothing to these
    // counters.
    EXPECT_EQ(f.canvas.refreshes, 3);
    EXPECT_EQ(f.shell.menu_state_updates, 3);
    // Each execute_command writes two lines, so the first four are skipped.
    const QStringList lines = f.log().mid(4);  // after the two executes
    EXPECT_EQ(lines, (QStringList{QStringLiteral("[UNDO] sizes -> undo=1 redo=1"),
                                  QStringLiteral("[UNDO] sizes -> undo=0 redo=2"),
                                  QStringLiteral("[REDO] sizes -> undo=1 redo=1")}));

    // A new command empties the redo stack.
    execute_command(f.doc, probe());
    EXPECT_TRUE(f.doc.redo_stack.empty());
    EXPECT_FALSE(can_redo(f.doc));
    EXPECT_TRUE(can_undo(f.doc));
}

TEST(UndoRedo, EmptyStacksDoNothingAtAll) {
    Fixture f;
    EXPECT_FALSE(can_undo(f.doc));
    EXPECT_FALSE(can_redo(f.doc));
    undo_last_action(f.ctx);
    redo_last_action(f.ctx);
    // The log file is created by the first line written, so its absence proves that nothing was
    // logged.
    EXPECT_FALSE(QFile::exists(f.cwd.file(debug_log::file_name())));
    EXPECT_EQ(f.canvas.refreshes, 0);
    EXPECT_EQ(f.canvas.repaints, 0);
    EXPECT_EQ(f.shell.menu_state_updates, 0);
    EXPECT_FALSE(f.doc.project_dirty);
}

TEST(UndoRedo, FailingUndoDropsTheCommandAndStillRefreshes) {
    Fixture f;
    auto keep = probe(QStringLiteral("Старая"));
    auto bad = probe(QStringLiteral("Плохая"));
    bad->fail_undo = true;
    execute_command(f.doc, keep);
    execute_command(f.doc, bad);
    f.doc.project_dirty = false;

    // The failing command is on top. Its undo throws, the exception is caught, and the command
    // ends up on neither stack, so it cannot block the older one below.
    undo_last_action(f.ctx);
    ASSERT_EQ(f.doc.undo_stack.size(), 1u);
    EXPECT_EQ(f.doc.undo_stack.back(), keep);
    EXPECT_TRUE(f.doc.redo_stack.empty());
    // The flag is set only after an undo that worked.
    EXPECT_FALSE(f.doc.project_dirty);
    EXPECT_EQ(f.canvas.refreshes, 1);
    EXPECT_EQ(f.shell.menu_state_updates, 1);
    EXPECT_EQ(f.log().mid(4),
              (QStringList{QStringLiteral("[UNDO][ERR] Плохая: std::runtime_error('cannot undo')"),
                           QStringLiteral("[UNDO] sizes -> undo=1 redo=0")}));
}

TEST(UndoRedo, FailingRedoDropsTheCommandAndStillRefreshes) {
    Fixture f;
    auto other = probe(QStringLiteral("Другая"));
    auto bad = probe(QStringLiteral("Плохая"));
    // Executed first, so it is undone last and ends up on top of the redo stack, where the redo
    // will find it.
    execute_command(f.doc, bad);
    execute_command(f.doc, other);
    undo_last_action(f.ctx);
    undo_last_action(f.ctx);
    // Set only now, because the command had to run once without failing to get onto the stacks.
    bad->fail_execute = true;
    f.doc.project_dirty = false;
    // The two undos have already refreshed the canvas, so the redo is measured against this count.
    const int refreshes = f.canvas.refreshes;

    redo_last_action(f.ctx);
    EXPECT_TRUE(f.doc.undo_stack.empty());
    ASSERT_EQ(f.doc.redo_stack.size(), 1u);
    EXPECT_EQ(f.doc.redo_stack.back(), other);
    EXPECT_FALSE(f.doc.project_dirty);
    EXPECT_EQ(f.canvas.refreshes, refreshes + 1);
    const QStringList lines = f.log();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{QStringLiteral("[REDO][ERR] Плохая: ValueError('bad value')"),
                           QStringLiteral("[REDO] sizes -> undo=0 redo=1")}));
    // A failed redo is logged under its own tag. An [EXEC] error line would mean that the redo had
    // gone through execute_command.
    for (const QString& l : lines)
        EXPECT_FALSE(l.startsWith(QStringLiteral("[EXEC]")) && l.contains(QStringLiteral("ERR")));
}

TEST(AddCommand, PushesWithoutRunningDirtyingOrLogging) {
    Fixture f;
    // Placed there directly, so that the emptied redo stack below is the work of add_command.
    f.doc.redo_stack.push_back(probe());
    auto zoom = probe(QStringLiteral("Масштабирование"));
    add_command(f.ctx, zoom);
    // add_command is for an action that has already taken place; running the command here would
    // apply it twice.
    EXPECT_EQ(zoom->executed, 0);
    ASSERT_EQ(f.doc.undo_stack.size(), 1u);
    EXPECT_TRUE(f.doc.redo_stack.empty());
    EXPECT_FALSE(f.doc.project_dirty);
    EXPECT_EQ(f.shell.menu_state_updates, 1);
    EXPECT_FALSE(QFile::exists(f.cwd.file(debug_log::file_name())));

    // Its undo marks the project dirty like any other.
    undo_last_action(f.ctx);
    EXPECT_EQ(zoom->undone, 1);
    EXPECT_TRUE(f.doc.project_dirty);

    // Nothing to record for an empty command.
    add_command(f.ctx, nullptr);
    EXPECT_TRUE(f.doc.undo_stack.empty());
}

TEST(AddCommand, TrimsTheStackToFiftyByDroppingTheOldestOnly) {
    struct Case { int executed; int added; std::size_t expected; };
    // One add drops at most one entry, and only when the stack exceeds 50. 49 + 2 reaches 51 and
    // goes back to 50; 60 + 1 makes 61 and drops to 60, not to 50; 10 + 3 stays at 13.
    // execute_command does not trim, which is how 60 entries can build up.
    for (const Case c : {Case{49, 2, 50}, Case{60, 1, 60}, Case{10, 3, 13}, Case{50, 1, 50}}) {
        Fixture f;
        std::vector<CommandPtr> pushed;
        for (int i = 0; i < c.executed; ++i) {
            pushed.push_back(probe());
            execute_command(f.doc, pushed.back());
        }
        for (int i = 0; i < c.added; ++i) {
            pushed.push_back(probe(QStringLiteral("Масштабирование")));
            add_command(f.ctx, pushed.back());
        }
        ASSERT_EQ(f.doc.undo_stack.size(), c.expected) << c.executed << "+" << c.added;
        // What is left are the newest entries, in order.
        const std::vector<CommandPtr> newest(pushed.end() - static_cast<long>(c.expected),
                                             pushed.end());
        // Compares pointers, so the remaining entries must be the same commands in the same order,
        // not just equally many.
        EXPECT_EQ(f.doc.undo_stack, newest) << c.executed << "+" << c.added;
    }
}
