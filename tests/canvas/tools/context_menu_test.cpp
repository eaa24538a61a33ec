// The idle context menu, driven through the shell's scripted menu answers.
#include "canvas/canvas_events.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/command.h"
#include "support/temp_cwd.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A command that counts its undo steps.
struct CountingCommand : Command {
    // The counter belongs to the test and is only borrowed, so it must outlive any undo of this
    // command. Null means that nobody counts.
    explicit CountingCommand(const QString& name, int* undone = nullptr)
        : Command(name), undone(undone) {}
    void undo() override {
        if (undone)
            ++*undone;
    }
    int* undone;
};

// Each test scripts the answer, presses on the canvas and then checks the entries, the document's
// stacks or the fake shell's records.
struct ContextMenuTest : ::testing::Test {
    TempCwd cwd;
    // Declared after cwd, so the canvas is built once the temporary directory exists and is
    // destroyed before it goes.
    CanvasFixture f;

    // The default handler is an empty lambda, not an empty std::function: it does nothing when
    // called but still counts as a handler, so Repeat stays enabled. Passing {} gives the record
    // no handler at all.
    void record(const QString& name, std::function<void()> handler = [] {}) {
        f.doc.last_command.name = name;
        f.doc.last_command.function = std::move(handler);
    }
    // Puts the command straight on the stack without executing it, so the undo count starts from a
    // known state.
    void push(const QString& name, int* undone = nullptr) {
        f.doc.undo_stack.push_back(std::make_shared<CountingCommand>(name, undone));
    }
    // Opens the menu with a right press and answers it; the entries it showed.
    std::vector<ContextMenuEntry> open(std::optional<int> answer = std::nullopt,
                                       const QPoint& at = QPoint(120, 80)) {
        // The answer must be queued before the press, because the menu opens and is answered
        // within it. 0 chooses Repeat, 1 chooses Undo and nullopt dismisses the menu.
        f.shell.context_menu_answers.push_back(answer);
        press(f.w(), at, Qt::RightButton);
        // An ASSERT cannot be used in a function that returns a value, so the failure is only
        // recorded here and the return below guards back() against an empty list.
        EXPECT_FALSE(f.shell.context_menus.empty());
        return f.shell.context_menus.empty() ? std::vector<ContextMenuEntry>{}
                                             : f.shell.context_menus.back().entries;
    }
};

TEST_F(ContextMenuTest, EntriesNameTheCommandsInTheCurrentLanguage) {
    struct Case {
        const char* language;
        const char* last;  // recorded name ("" for none)
        const char* top;   // top of the undo stack (nullptr for an empty stack)
        const char* repeat;
        const char* undo;
    };
    // The top names carry counts that the entry must drop: "Удалить 3 контур(ов)" on the stack is
    // expected as "Undo: Delete boundary". "Загрузить из txt" is expected unchanged even in
    // English.
    const Case cases[] = {
        {"English", "Изменить ребро", "Изменить ребро", "Repeat: Edit edge", "Undo: Edit edge"},
        // The second lookup gives the lower-case phrase.
        {"Русский", "Изменить ребро", "Изменить ребро", "Повторить: Изменить ребро",
         "Отменить: изменить ребро"},
        {"English", "Create new point", "Создать точку 17", "Repeat: Create new point",
         "Undo: Create new point"},
        {"English", "Удалить контур", "Удалить 3 контур(ов)", "Repeat: Delete boundary",
         "Undo: Delete boundary"},
        {"English", "Удалить точки в контуре", "Удалить 5 точек в контуре",
         "Repeat: Delete points in contour", "Undo: Delete points in contour"},
        {"English", "Удалить точку", "Удалить 2 выбранных точек", "Repeat: Delete point",
         "Undo: Delete point"},
        {"中國人", "Удалить TIN", "Удалить TIN в контуре", "重做：刪除 TIN", "撤銷：刪除 TIN"},
        // The boundary command tells the manual and the automatic boundary apart by the
        // last recorded command.
        {"English", "Создать контур вручную", "Создать контур поверхности",
         "Repeat: Create boundary manually", "Undo: Create boundary manually"},
        {"English", "自動創建邊界", "Создать контур поверхности", "Repeat: Create boundary automatically",
         "Undo: Create boundary automatically"},
        {"English", "Лес", "Создать контур поверхности", "Repeat: Forest", "Undo: Create boundary"},
        {"Русский", "Лес", "Создать контур поверхности", "Повторить: Лес",
         "Отменить: создать контур поверхности"},
        {"中國人", "Показать в рамке", "Панорамирование", "重做：框選縮放", "撤銷：平移"},
        {"English", "Загрузить из txt", "Масштабирование", "Repeat: Загрузить из txt", "Undo: zoom"},
        {"English", "Build/Rebuild TIN surface", "Построить/Перестроить TIN-поверхность",
         "Repeat: Build/Rebuild TIN surface", "Undo: Build/Rebuild TIN surface"},
        // Nothing done yet.
        {"English", "", nullptr, "Repeat: -", "Undo: -"},
        {"Русский", "", nullptr, "Повторить: -", "Отменить: -"},
        {"中國人", "", nullptr, "重做：-", "撤銷：-"},
    };
    for (const Case& c : cases) {
        // A null top has to be replaced before it is joined to the string, as a null char pointer
        // may not be.
        SCOPED_TRACE(std::string(c.language) + " / " + c.last + " / " + (c.top ? c.top : "-"));
        f.shell.global_settings.language = QString::fromUtf8(c.language);
        // The rows share one document. Without this reset the "nothing done yet" rows would still
        // see the command of the row before.
        f.doc.undo_stack.clear();
        f.doc.last_command = LastCommand{};
        // For an empty name the record stays at its default, as in a document where nothing has
        // been done.
        if (*c.last)
            record(QString::fromUtf8(c.last));
        if (c.top)
            push(QString::fromUtf8(c.top));
        const auto entries = open();
        // Stops the test before the indexing below could run past the end.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].text, QString::fromUtf8(c.repeat));
        // Every recorded row gets the default handler, so here the name alone decides whether
        // Repeat is enabled; the undo entry depends only on the stack.
        EXPECT_EQ(entries[0].enabled, *c.last != 0);
        EXPECT_EQ(entries[1].text, QString::fromUtf8(c.undo));
        EXPECT_EQ(entries[1].enabled, c.top != nullptr);
        EXPECT_FALSE(entries[0].separator || entries[1].separator);
    }
}

TEST_F(ContextMenuTest, OpensAtThePressOnlyWithNoToolOn) {
    open(std::nullopt, QPoint(120, 80));
    ASSERT_EQ(f.shell.context_menus.size(), 1u);
    // The press is given in widget coordinates, the menu's position in global ones.
    EXPECT_EQ(f.shell.context_menus[0].global_pos, f.w().mapToGlobal(QPoint(120, 80)));
    press(f.w(), QPoint(120, 80));  // a left press opens nothing
    EXPECT_EQ(f.shell.context_menus.size(), 1u);
    f.w().start_delete_tin_mode();
    press(f.w(), QPoint(120, 80), Qt::RightButton);  // the tool takes it: it stops
    EXPECT_EQ(f.shell.context_menus.size(), 1u);
    EXPECT_FALSE(f.w().tools.delete_tin_mode);
}

TEST_F(ContextMenuTest, RepeatRunsAfterTheMenuHasClosed) {
    int runs = 0;
    record(QStringLiteral("Загрузить из txt"), [&] { ++runs; });
    open(0);
    // Still 0 after the press has returned: the choice only queues the handler, and the event loop
    // runs it.
    EXPECT_EQ(runs, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    // Without a handler the entry is disabled, and choosing it does nothing.
    record(QStringLiteral("Загрузить из txt"), {});
    // The scripted answer picks the entry although it is disabled, so the canvas has to cope with
    // a choice that has nothing to run.
    EXPECT_FALSE(open(0)[0].enabled);
    // A repeat would run only here; without this call the unchanged count would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST_F(ContextMenuTest, TheFlipAndTheForestAreRepeatedThroughTheirMenuHandlers) {
    int edge = 0, forest = 0, recorded = 0;
    f.w().repeat_handlers.set(QStringLiteral("on_edit_edge_action_triggered"), [&] { ++edge; });
    f.w().repeat_handlers.set(QStringLiteral("menu_symbols_forest"), [&] { ++forest; });
    // The forest is recognised by its name in all three languages, the flip only by its Russian
    // one.
    for (const char* name : {"Изменить ребро", "Лес", "Forest", "森林"}) {
        record(QString::fromUtf8(name), [&] { ++recorded; });
        open(0);
        QCoreApplication::processEvents();
    }
    // Four repeats in all: one goes to the flip's handler, three to the forest's and none to the
    // recorded handler.
    EXPECT_EQ(edge, 1);
    EXPECT_EQ(forest, 3);
    EXPECT_EQ(recorded, 0);
    // "Edit edge" in English is not the flip's own name: the recorded handler runs.
    record(QStringLiteral("Edit edge"), [&] { ++recorded; });
    open(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded, 1);
}

TEST_F(ContextMenuTest, UndoRunsAtOnce) {
    int undone = 0;
    push(QStringLiteral("Панорамирование"), &undone);
    // No events are processed before the checks, so the count of 1 shows that Undo, unlike Repeat,
    // runs within the press.
    open(1);
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(f.doc.undo_stack.empty());
    // The undone command moves to the redo stack.
    EXPECT_EQ(f.doc.redo_stack.size(), 1u);
    open(std::nullopt);  // dismissed: nothing more
    EXPECT_EQ(undone, 1);
}

TEST_F(ContextMenuTest, AnErrorGoesToItsLogAndTheStatusBar) {
    f.shell.global_settings.language = QStringLiteral("English");
    // The handler answers in place of the queue and throws from inside the menu call; the press
    // must catch the exception, or it would end the test.
    f.shell.context_menu_handler = [](const FakeShell::ContextMenuCall&) -> std::optional<int> {
        throw std::runtime_error("menu gone");
    };
    press(f.w(), QPoint(10, 10), Qt::RightButton);
    // The second failure shows that the log is appended to, not overwritten: two presses, two
    // equal lines.
    press(f.w(), QPoint(10, 10), Qt::RightButton);
    EXPECT_EQ(cwd.read(QStringLiteral("context_menu_error.log")),
              QByteArray("[CTX][ERR] std::runtime_error('menu gone')\n"
                         "[CTX][ERR] std::runtime_error('menu gone')\n"));
    EXPECT_EQ(f.shell.last_status(), QString("Context menu error"));
    EXPECT_FALSE(f.w().active_tool());
}

}  // namespace
