/*
 * Pins what running a command does to the document: its undo and redo stacks, the dirty flag and
 * the debug log, on success and on failure. The tests pass probe commands to execute_command and
 * read the log back through the fixture. The last test covers the separate record of the last
 * command, which set_last_command fills without touching the stacks.
 */
#include "core/commands/command_stack.h"
#include "core/support/debug_log.h"
#include "support/fake_canvas.h"
#include "support/probe_command.h"
#include "support/temp_cwd.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace probe_command;

namespace {
using Fixture = LoggedDocument;
}  // namespace

TEST(ExecuteCommand, RunsPushesClearsRedoMarksDirtyAndLogs) {
    Fixture f;
    // A waiting redo entry makes the clearing visible; the stack line in the log is written
    // afterwards, hence redo=0.
    f.doc.redo_stack.push_back(probe());
    auto cmd = probe();
    EXPECT_TRUE(execute_command(f.doc, cmd));
    EXPECT_EQ(cmd->executed, 1);
    ASSERT_EQ(f.doc.undo_stack.size(), 1u);
    EXPECT_EQ(f.doc.undo_stack.back(), cmd);
    EXPECT_TRUE(f.doc.redo_stack.empty());
    EXPECT_TRUE(f.doc.project_dirty);
    EXPECT_EQ(f.log(), (QStringList{QStringLiteral("[EXEC] Проба executed"),
                                    QStringLiteral("[STACK] push -> undo=1 redo=0")}));
    // The stack operations leave repainting and the menus to the command and its caller.
    EXPECT_EQ(f.canvas.refreshes, 0);
}

TEST(ExecuteCommand, UndoStackHasNoLimitOnThisPath) {
    Fixture f;
    for (int i = 0; i < 120; ++i)
        ASSERT_TRUE(execute_command(f.doc, probe()));
    EXPECT_EQ(f.doc.undo_stack.size(), 120u);
    EXPECT_EQ(f.log().last(), QStringLiteral("[STACK] push -> undo=120 redo=0"));
}

// A failed command leaves both stacks and the dirty flag as they were, but there is no rollback:
// the counter it raised before failing stays at 1.
TEST(ExecuteCommand, FailureIsLoggedNotPushedAndKeepsWhatChanged) {
    Fixture f;
    auto older = probe();
    f.doc.redo_stack.push_back(older);
    int changed = 0;
    auto cmd = probe();
    cmd->fail_execute = true;
    cmd->shared = &changed;

    EXPECT_FALSE(execute_command(f.doc, cmd));  // no exception reaches the caller
    EXPECT_TRUE(f.doc.undo_stack.empty());
    ASSERT_EQ(f.doc.redo_stack.size(), 1u);
    EXPECT_EQ(f.doc.redo_stack.back(), older);
    EXPECT_FALSE(f.doc.project_dirty);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(f.log(), QStringList{QStringLiteral("[EXEC][ERR] Проба: ValueError('bad value')")});
}

TEST(ExecuteCommand, NamesInTheErrorLine) {
    Fixture f;
    // Without a description the name is the command's type name.
    auto unnamed = probe(QString());
    unnamed->fail_execute = true;
    EXPECT_FALSE(execute_command(f.doc, unnamed));
    // No command at all is "?".
    EXPECT_FALSE(execute_command(f.doc, nullptr));
    const QStringList lines = f.log();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("[EXEC][ERR] probe_command::Probe: "
                                       "ValueError('bad value')"));
    // Only the start of the line is pinned, since the text after "?: " depends on the error raised
    // for a null command.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[EXEC][ERR] ?: "))) << lines[1].toStdString();
    EXPECT_TRUE(f.doc.undo_stack.empty());
}

TEST(SetLastCommand, StoresNameHandlerAndFlag) {
    ProjectDocument doc;
    EXPECT_FALSE(doc.last_command.name.has_value());
    int runs = 0;
    // Storing the handler does not run it: the count reaches 1 through the explicit call below.
    // Without a fourth argument the redo flag is false.
    set_last_command(doc, QStringLiteral("Обрыв"), [&runs] { ++runs; });
    EXPECT_EQ(doc.last_command.name, QStringLiteral("Обрыв"));
    ASSERT_TRUE(doc.last_command.function);
    doc.last_command.function();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(doc.last_command.supports_redo);

    // A second call replaces the whole record, so an empty handler clears the earlier one instead
    // of leaving it callable.
    set_last_command(doc, QStringLiteral("TIN"), std::function<void()>(), true);
    EXPECT_EQ(doc.last_command.name, QStringLiteral("TIN"));
    EXPECT_FALSE(doc.last_command.function);
    EXPECT_TRUE(doc.last_command.supports_redo);
}
