// What tools and handlers ask of the user through the shell, answered by the fake.
#include "support/fake_shell.h"

#include <gtest/gtest.h>

namespace {

// A shell that keeps the port's own save-with-filter behaviour.
struct PlainSaveShell : FakeShell {
    // FakeShell answers this call from its own queue. Calling the base class version by its
    // qualified name skips that and runs the port's default, which goes through the plain save
    // dialog.
    SaveFileChoice get_save_file_choice(const QString& caption, const QString& directory,
                                        const QString& filter,
                                        const QString& initial_filter) override {
        return ShellPort::get_save_file_choice(caption, directory, filter, initial_filter);
    }
};

TEST(ShellPortTest, SaveChoiceReportsTheSelectedFilterOrNone) {
    FakeShell shell;
    // The answer selects the second filter while the call below starts on the first, so a shell
    // that merely echoed the initial filter would fail.
    shell.save_file_choices = {{QStringLiteral("/p/plan.dxf"), QStringLiteral("DXF files 2000 (*.dxf)")}};
    const SaveFileChoice c = shell.get_save_file_choice(QStringLiteral("Save DXF"), QStringLiteral("/p"),
                                                        QStringLiteral("DXF files 2010 (*.dxf);;DXF files 2000 (*.dxf)"),
                                                        QStringLiteral("DXF files 2010 (*.dxf)"));
    EXPECT_EQ(c.path, QString("/p/plan.dxf"));
    EXPECT_EQ(c.selected_filter, QString("DXF files 2000 (*.dxf)"));
    ASSERT_EQ(shell.save_file_choice_calls.size(), 1u);
    // The call is recorded as it was made, apart from the answer: the initial filter is still the
    // 2010 one.
    EXPECT_EQ(shell.save_file_choice_calls[0].initial_filter, QString("DXF files 2010 (*.dxf)"));
    EXPECT_EQ(shell.dialog_directories, std::vector<QString>{"/p"});
    // An empty queue cancels.
    EXPECT_TRUE(shell.get_save_file_choice("c", "/p", "f").path.isEmpty());

    // A shell without a filter-reporting dialog answers through its plain save dialog.
    PlainSaveShell plain;
    // The plain dialog has a queue of its own, separate from save_file_choices.
    plain.save_file_names = {QStringLiteral("/p/plan.obj")};
    const SaveFileChoice p = plain.get_save_file_choice("c", "/p", "OBJ (*.obj)", "OBJ (*.obj)");
    EXPECT_EQ(p.path, QString("/p/plan.obj"));
    // The filter is empty although an initial one was passed. A caller must be ready for this and
    // decide the format without it.
    EXPECT_TRUE(p.selected_filter.isEmpty());
}

TEST(ShellPortTest, NumberInputIsRecordedAndAnsweredFromTheQueue) {
    FakeShell shell;
    // A queued nullopt and an exhausted queue give the same result, so code under test cannot tell
    // them apart.
    shell.number_answers = {12.5, std::nullopt};
    NumberRequest r;
    r.title = QStringLiteral("Edit height");
    r.value = 3.0;
    r.minimum = -10000.0;
    r.maximum = 10000.0;
    EXPECT_EQ(shell.ask_number(r), std::optional<double>(12.5));
    EXPECT_EQ(shell.ask_number(r), std::nullopt);  // cancelled
    EXPECT_EQ(shell.ask_number(r), std::nullopt);  // nothing queued
    // Requests are recorded even when they get no answer, so all three calls are counted.
    ASSERT_EQ(shell.number_requests.size(), 3u);
    EXPECT_EQ(shell.number_requests[0].title, QString("Edit height"));
    EXPECT_EQ(shell.number_requests[0].maximum, 10000.0);
}

TEST(ShellPortTest, ContextMenuAnswersLikeARealMenu) {
    FakeShell shell;
    const std::vector<ContextMenuEntry> entries = {
        {QStringLiteral("Continue"), true, false}, ContextMenuEntry::line(),
        {QStringLiteral("Finish"), false, false}};
    // Answers are positions in the full list, with separators counted: 0 is "Continue", 1 the
    // line, 2 the disabled "Finish", and 7 lies beyond the three entries. Only 0 can be picked, so
    // a test cannot select what a user could not.
    shell.context_menu_answers = {0, 1, 2, 7, std::nullopt};
    EXPECT_EQ(shell.exec_context_menu(entries, QPoint(5, 6)), std::optional<int>(0));
    EXPECT_EQ(shell.exec_context_menu(entries, QPoint(5, 6)), std::nullopt);  // a separator
    EXPECT_EQ(shell.exec_context_menu(entries, QPoint(5, 6)), std::nullopt);  // disabled
    EXPECT_EQ(shell.exec_context_menu(entries, QPoint(5, 6)), std::nullopt);  // out of range
    EXPECT_EQ(shell.exec_context_menu(entries, QPoint(5, 6), "QMenu {}"), std::nullopt);
    // Each call is recorded whatever its answer, including the four that return nothing.
    ASSERT_EQ(shell.context_menus.size(), 5u);
    EXPECT_EQ(shell.context_menus[0].global_pos, QPoint(5, 6));
    EXPECT_EQ(shell.context_menus[4].style_sheet, QString("QMenu {}"));
    // A separator appears as "-" in the recorded texts, which keeps the positions in step with the
    // entries.
    EXPECT_EQ(shell.context_menus[0].texts(), (QStringList{"Continue", "-", "Finish"}));
}

}  // namespace
