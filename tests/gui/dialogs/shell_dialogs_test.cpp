/*
 * Checks three parts of the window's dialog layer without running a modal loop. A number dialog is
 * built from a request and read back through its accessors, a menu is filled from a list of
 * entries, and the main window's save dialog is answered by hooks. The last test depends on order:
 * it first sets only the plain hook, then adds the one that also returns a filter.
 */
#include "gui/dialogs/shell_dialogs.h"
#include "gui/main_window.h"
#include "support/temp_cwd.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

TEST(NumberInputDialogTest, ShowsTheRequestAndReturnsTheFieldValue) {
    NumberRequest r;
    r.title = QStringLiteral("Изменить высоту");
    r.label = QStringLiteral("Введите новую высоту для точки <b>7</b>");
    // Four decimals against a field of three, so the rounding can be seen: 12.3456 comes back as
    // 12.346.
    r.value = 12.3456;
    r.minimum = -10000.0;
    r.maximum = 10000.0;
    r.decimals = 3;
    r.style_sheet = QStringLiteral("QLabel { color: #000000; }");
    NumberInputDialog d(r);
    EXPECT_EQ(d.windowTitle(), r.title);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.styleSheet(), r.style_sheet);
    EXPECT_EQ(d.label()->text(), r.label);
    // The label text contains <b> tags. Plain text format keeps them as typed characters instead
    // of rendering them.
    EXPECT_EQ(d.label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(d.label()->buddy(), d.field());
    EXPECT_EQ(d.field()->decimals(), 3);
    EXPECT_EQ(d.field()->minimum(), -10000.0);
    EXPECT_EQ(d.field()->maximum(), 10000.0);
    EXPECT_TRUE(d.field()->alignment() & Qt::AlignRight);
    EXPECT_DOUBLE_EQ(d.value(), 12.346);  // shown with three decimals
    d.field()->setValue(20000.0);          // the range holds
    EXPECT_DOUBLE_EQ(d.value(), 10000.0);
}

// The returned list has one action per entry, the separator included, so index i of the result
// belongs to index i of the entries.
TEST(ContextMenuFillTest, OneActionPerEntryWithTheEnabledFlagsAndPlainTexts) {
    QMenu menu;
    const std::vector<ContextMenuEntry> entries = {
        {QStringLiteral("Повторить: Лес"), true, false},
        ContextMenuEntry::line(),
        {QStringLiteral("Отменить: R&D"), false, false},
    };
    const std::vector<QAction*> actions = fill_context_menu(menu, entries);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(actions[0]->text(), QString("Повторить: Лес"));
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QString("Отменить: R&&D"));  // shows a literal "&"
    EXPECT_FALSE(actions[2]->isEnabled());
}

// The window's save dialog with its filter: the scripted choice answers; a window scripted
// only with the plain save dialog reports no filter.
TEST(ShellDialogsWindowTest, SaveChoiceComesFromItsHookOrThePlainDialog) {
    TempCwd cwd;
    MainWindow w;
    QStringList seen;
    // With only this hook set, the window falls back to it and leaves the selected filter empty.
    w.hooks.save_file_name = [&](const QString& caption, const QString&, const QString&) {
        seen << caption;
        return QStringLiteral("/tmp/plan.dxf");
    };
    SaveFileChoice c = w.get_save_file_choice("Сохранить DXF", "/tmp", "A (*.dxf);;B (*.dxf)", "B (*.dxf)");
    EXPECT_EQ(c.path, QString("/tmp/plan.dxf"));
    EXPECT_TRUE(c.selected_filter.isEmpty());
    // Once set, this hook takes precedence. The plain one is still installed, and its caption list
    // staying at one item shows that it was not called again.
    w.hooks.save_file_choice = [&](const QString&, const QString& dir, const QString& filter,
                                   const QString& initial) {
        EXPECT_EQ(dir, QString("/tmp"));
        EXPECT_EQ(filter, QString("A (*.dxf);;B (*.dxf)"));
        return SaveFileChoice{dir + "/x.dxf", initial};
    };
    c = w.get_save_file_choice("Сохранить DXF", "/tmp", "A (*.dxf);;B (*.dxf)", "B (*.dxf)");
    EXPECT_EQ(c.path, QString("/tmp/x.dxf"));
    EXPECT_EQ(c.selected_filter, QString("B (*.dxf)"));
    EXPECT_EQ(seen, QStringList{"Сохранить DXF"});
}

}  // namespace
