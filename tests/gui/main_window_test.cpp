/*
 * Drives a real main window through menu actions, close events and direct calls, then compares
 * texts, enabled states, files and recorded boxes. The fixture swaps the window's modal hooks for
 * lambdas that record each call and answer from queues, so a test calls build(), sets its answers,
 * triggers something and reads the records. The window reads its settings from the temporary
 * folder during construction, so a stored file has to be there before build(). Records and
 * counters belong to the fixture and survive a second build(); loops reset those they check.
 */
#include "canvas/drawing_widget.h"
#include "core/support/debug_log.h"
#include "gui/crash_hook.h"
#include "gui/dialogs/settings_dialog.h"
#include "gui/localisation.h"
#include "gui/main_window.h"
#include "gui/settings_file.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <deque>
#include <map>
#include <stdexcept>

namespace {

using Answer = ShellPort::Answer;

// A window whose boxes, questions, dialogs, save and quit are all scripted.
struct WindowTest : ::testing::Test {
    // One message box as the window asked for it. The text format is kept so that tests can tell
    // plain text from rendered markup.
    struct Box {
        QMessageBox::Icon icon;
        QString title, text;
        Qt::TextFormat format;
    };
    struct Question {
        QString title, text;
        bool with_cancel;
        Answer default_answer;
    };

    // Declared first and therefore destroyed last, so the folder still exists while the window is
    // being destroyed.
    TempCwd cwd;
    std::unique_ptr<MainWindow> w;
    std::vector<Box> boxes;
    std::vector<Question> questions;
    // Taken from the front, one per question. When the queue is empty, the question gets its own
    // default answer.
    std::deque<Answer> answers;
    // Results for the save hook, taken from the front. An empty queue means the save failed, so a
    // test that needs a successful save has to say so.
    std::deque<bool> save_results;
    int saves = 0, quits = 0, properties_dialogs = 0, settings_dialogs = 0;

    // Replaces the window and installs all hooks. They go in after construction, so anything the
    // constructor did would not show up in the records. A test that wants another behaviour
    // overrides a hook after this call.
    void build() {
        w = std::make_unique<MainWindow>();
        MainWindow::ModalHooks& h = w->hooks;
        h.message = [this](QMessageBox::Icon i, const QString& t, const QString& x, Qt::TextFormat f) {
            boxes.push_back({i, t, x, f});
        };
        h.question = [this](const QString& t, const QString& x, bool c, Answer d) {
            // Recorded before the answer is chosen, so an unexpected question shows up in the list
            // even though it never blocks.
            questions.push_back({t, x, c, d});
            if (answers.empty())
                return d;
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        };
        // The file and folder dialogs act as if the user had cancelled: Qt's own dialogs also
        // return an empty name then.
        h.open_file_name = [](const QString&, const QString&, const QString&) { return QString(); };
        h.save_file_name = [](const QString&, const QString&, const QString&) { return QString(); };
        h.existing_directory = [](const QString&, const QString&) { return QString(); };
        // Returning false stands for a cancelled dialog; the counter is the only trace it leaves.
        h.project_properties = [this] {
            ++properties_dialogs;
            return false;
        };
        // The dialog object is handed to the hook but not executed, so the test only learns that
        // it was requested.
        h.settings_dialog = [this](SettingsDialog&) {
            ++settings_dialogs;
            return false;
        };
        h.save_project = [this] {
            // Counted before the result is looked up, so failed attempts count too.
            ++saves;
            if (save_results.empty())
                return false;
            const bool r = save_results.front();
            save_results.pop_front();
            return r;
        };
        // Quitting is only counted. The test process and the window go on, which lets one test
        // trigger the exit entry and continue.
        h.quit = [this] { ++quits; };
    }

    // Writes straight into the document, without loading a project or refreshing the window, so
    // the title and the menu states stay as they were until something updates them. With dirty
    // set, this state meets all three conditions of the exit question: unsaved changes, points and
    // an open project.
    void open_project_with_points(bool dirty) {
        ProjectDocument& d = w->document();
        d.properties.project_name = QStringLiteral("Участок 7");
        d.properties.project_folder = cwd.path();
        d.points.push_back(make_point("1", 100.0, 200.0, 10.0));
        d.project_dirty = dirty;
    }

    // Looks the action up by field name and reports a missing one by that name, before the caller
    // uses the pointer.
    QAction* act(const char* field) {
        QAction* a = w->action(QLatin1String(field));
        EXPECT_NE(a, nullptr) << field;
        return a;
    }
    // The presence of the file is the sign of a write. A test that builds several windows in one
    // folder has to remove it between passes.
    bool settings_written() const { return QFile::exists(cwd.file(settings_file::file_name())); }
};

// ---- construction and the menu tree ----------------------------------------------------------

TEST_F(WindowTest, TitleStatusBarAndToolbarAfterConstruction) {
    build();
    EXPECT_EQ(w->windowTitle(), QString("Mirvel - Velmora v.2.0 Kovra"));
    EXPECT_EQ(w->nord_label()->text(), QString("Север: 0.000"));
    EXPECT_EQ(w->east_label()->text(), QString("Восток: 0.000"));
    EXPECT_EQ(w->project_label()->text(), QString("Название проекта"));
    // The width and the minimum width are both 140, so the short text "0.000" does not shrink the
    // north label.
    EXPECT_EQ(w->nord_label()->width(), 140);
    EXPECT_EQ(w->nord_label()->minimumWidth(), 140);
    EXPECT_EQ(w->toolbar()->windowTitle(), QString("Main Toolbar"));
    EXPECT_EQ(w->toolBarArea(w->toolbar()), Qt::TopToolBarArea);
    EXPECT_EQ(w->centralWidget(), w->drawing_widget());
    EXPECT_FALSE(w->windowIcon().isNull());
    // Three plain widgets in the status bar, in order.
    const auto labels = w->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_TRUE(w->statusBar()->isAncestorOf(w->nord_label()));
    // The order on screen is compared by position, left to right: north, east, project name.
    EXPECT_LT(w->nord_label()->x(), w->east_label()->x());
    EXPECT_LT(w->east_label()->x(), w->project_label()->x());
    EXPECT_TRUE(w->nord_label()->styleSheet().contains("color: #000000;"));
    EXPECT_TRUE(w->project_label()->styleSheet().contains("font-size: 9pt"));
    EXPECT_FALSE(settings_written());  // construction reads, never writes
}

TEST_F(WindowTest, MenuTreeMatchesTheTable) {
    build();
    struct MenuSpec {
        const char* title;
        std::vector<const char*> entries;  // "field=Russian text", "-", or "#text" (found by text)
    };
    // Menus and entries are compared by index, so their order and the place of each separator are
    // part of the expectation. A new menu entry has to be added here at the same position.
    const std::vector<MenuSpec> expected = {
        {"Файл",
         {"new_action=Новый",
          "open_action=Открыть",
          "close_action=Закрыть проект",
          "-",
          "save_action=Сохранить",
          "save_as_action=Сохранить как",
          "save_dxf_action=Сохранить DXF",
          "-",
          "export_action=Экспорт в ...",
          "-",
          "properties_action=Свойства проекта",
          "settings_action=Настройки",
          "-",
          "exit_action=Выход"}},
        {"Точки",
         {"load_txt_action=Загрузить из txt",
          "load_dxf_action=Загрузить из dxf",
          "load_geojson_action=Загрузить из GeoJSON",
          "-",
          "create_point_action=Создать новую точку",
          "delete_point_action=Удалить точку",
          "edit_height_action=Изменить высоту",
          "#Удалить в контуре"}},
        {"Поверхность",
         {"create_structural_action=Создать структурную линию",
          "delete_structural_action=Удалить структурную линию",
          "-",
          "create_contour_manual_action=Создать контур поверхности вручную",
          "create_contour_auto_action=Создать контур поверхности автоматически",
          "delete_contour_action=Удалить контур",
          "-",
          "build_tin_action=Построить/Перестроить TIN-поверхность",
          "delete_tin_action=Удалить TIN",
          "-",
          "edit_edge_action=Изменить ребро"}},
        {"Условные знаки",
         {"forest_action=Лес",
          "grass_action=Трава",
          "bushes_action=Кусты",
          "lawn_action=Газон",
          "-",
          "cliff_action=Обрыв",
          "rock_action=Скала",
          "slope_unfort_action=Откос неукрепленный",
          "slope_fort_action=Откос укрепленный",
          "-",
          "stones_action=Камни",
          "-",
          "delete_symbol_action=Удалить условный знак"}},
        {"Карта",
         {"zoom_in_action=Увеличить вид",
          "zoom_out_action=Уменьшить вид",
          "zoom_window_action=Показать в рамке",
          "fit_view_action_menu=Показать всё"}},
        {"Вид",
         {"action_points=Точки",
          "action_point_name=Имя точки",
          "action_point_height=Высотные отметки",
          "action_point_desc=Описание точки",
          "action_structure_lines=Структурные линии",
          "action_surface_contours=Контуры поверхности",
          "action_tin_surface=TIN-поверхность",
          "action_contours=Горизонтали",
          "action_symbols=Условные знаки",
          "action_grid=Сетка"}},
        {"О программе",
         {"about_desc_action=Описание",
          "about_help_action=Справка"}},
    };

    const QList<QAction*> menus = w->menuBar()->actions();
    // The loop indexes both lists with one counter, so a different number of menus has to end the
    // test here.
    ASSERT_EQ(menus.size(), int(expected.size()));
    int checkable = 0, with_shortcut = 0;
    for (size_t m = 0; m < expected.size(); ++m) {
        QMenu* menu = menus[int(m)]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromUtf8(expected[m].title));
        const QList<QAction*> entries = menu->actions();
        ASSERT_EQ(entries.size(), int(expected[m].entries.size())) << expected[m].title;
        for (int i = 0; i < entries.size(); ++i) {
            const QString spec = QString::fromUtf8(expected[m].entries[size_t(i)]);
            QAction* a = entries[i];
            // Checked before the separator branch, so it covers every entry: the menus carry no
            // icons.
            EXPECT_TRUE(a->icon().isNull());
            if (spec == "-") {
                EXPECT_TRUE(a->isSeparator()) << expected[m].title << " #" << i;
                continue;
            }
            EXPECT_FALSE(a->isSeparator());
            if (spec.startsWith('#')) {
                EXPECT_EQ(a->text(), spec.mid(1));
                // This entry has no object name, so it cannot be matched by field and is
                // identified by its text alone.
                EXPECT_TRUE(a->objectName().isEmpty());
            } else {
                // A spec such as "new_action=Новый" splits at the first equals sign into the field
                // "new_action" and the text "Новый".
                const QString field = spec.section('=', 0, 0);
                EXPECT_EQ(a->objectName(), field);
                // The entry in the menu and the action returned for its field must be the same
                // object, or enabling one would not affect the other.
                EXPECT_EQ(a, w->action(field));
                EXPECT_EQ(a->text(), spec.section('=', 1)) << field.toStdString();
            }
            // The bool adds 0 or 1. The total of 10 checked below equals the number of entries in
            // the view menu.
            checkable += a->isCheckable();
            if (!a->shortcut().isEmpty()) {
                ++with_shortcut;
                EXPECT_EQ(a->objectName(), QString("edit_edge_action"));
                EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+E"));
            }
        }
    }
    EXPECT_EQ(checkable, 10);
    EXPECT_EQ(with_shortcut, 1);
    // The action also belongs to the window itself, not just to its menu; its Ctrl+E shortcut is
    // tried from the canvas in the last test.
    EXPECT_TRUE(w->actions().contains(w->action("edit_edge_action")));
    EXPECT_EQ(w->action("edit_edge_action")->statusTip(),
              QString("Изменить диагональ между двумя смежными треугольниками (Ctrl+E)"));
}

// Covers both directions: set_view_toggles() writes the struct into the check marks, and
// view_toggles() reads the marks back after a click.
TEST_F(WindowTest, ViewTogglesDefaultsAndMirror) {
    build();
    const ViewToggles t = w->view_toggles();
    EXPECT_TRUE(t.show_points);
    EXPECT_TRUE(t.show_point_names);
    EXPECT_FALSE(t.show_point_heights);
    EXPECT_FALSE(t.show_point_descriptions);
    EXPECT_TRUE(t.show_structure_lines && t.show_surface_contours && t.show_tin_surface &&
                t.show_contours && t.show_symbols && t.show_grid);

    // Only three fields are changed. show_points stays at its default, and since one click below
    // turns it off, that default must be on.
    ViewToggles changed;
    changed.show_contours = false;
    changed.show_point_heights = true;
    changed.show_grid = false;
    w->set_view_toggles(changed);
    EXPECT_FALSE(act("action_contours")->isChecked());
    EXPECT_TRUE(act("action_point_height")->isChecked());
    EXPECT_FALSE(act("action_grid")->isChecked());
    act("action_points")->trigger();  // a click flips it and repaints
    EXPECT_FALSE(w->view_toggles().show_points);
    // Clicking one layer must leave the others alone: the contours switched off above are still
    // off.
    EXPECT_FALSE(w->view_toggles().show_contours);
}

// Puts the canvas into a state that a refresh has to undo, with a filled points cache and the
// interacting flag set, then triggers each view entry and checks that both are gone.
TEST_F(WindowTest, EveryViewToggleRefreshesTheCanvas) {
    build();
    w->document().points.push_back(make_point("1", 100.0, 200.0, 10.0));
    DrawingWidget* canvas = w->drawing_widget();
    for (const char* field :
         {"action_points", "action_point_name", "action_point_height", "action_point_desc",
          "action_structure_lines", "action_surface_contours", "action_tin_surface",
          "action_contours", "action_symbols", "action_grid"}) {
        // The cache has to be filled again in every pass, because the toggle of the previous pass
        // dropped it.
        canvas->_get_points_cache();
        canvas->_interacting = true;
        // Without this check the test could pass for the wrong reason: a cache that was never
        // filled also looks empty after the toggle.
        ASSERT_TRUE(canvas->_layer_caches.points.handle().has_value());
        const bool before = act(field)->isChecked();
        act(field)->trigger();
        EXPECT_NE(act(field)->isChecked(), before) << field;
        EXPECT_FALSE(canvas->_layer_caches.points.handle().has_value()) << field;
        EXPECT_FALSE(canvas->_interacting) << field;
    }
}

// ---- enable rule ---------------------------------------------------------------------------------

TEST_F(WindowTest, EnableRule) {
    build();
    struct Case {
        const char* name;
        const char* folder;  // "" or "set"
        bool points;
        bool open, save_as;
    };
    // The rows spell out two rules. A project is open when it has a folder and a name that is
    // neither empty nor the placeholder, in Russian or English. Save As is enabled when the
    // project is open or there are points, so the last row, with points but no name, allows Save
    // As and nothing else that needs an open project.
    const Case cases[] = {
        {"Новый проект", "", false, false, false},
        {"Новый проект", "", true, false, true},
        {"Новый проект", "set", false, false, false},  // the placeholder is never open
        {"New project", "", false, false, false},
        {"Участок", "set", false, true, true},
        {"Участок", "set", true, true, true},
        {"", "set", true, false, true},
    };
    for (const Case& c : cases) {
        // One window serves all rows, so every pass rewrites the name, the folder and the points;
        // anything left over would leak into the next row.
        ProjectDocument& d = w->document();
        d.properties.project_name = QString::fromUtf8(c.name);
        d.properties.project_folder = QString(c.folder).isEmpty() ? QString() : cwd.path();
        d.points.clear_in_place();
        if (c.points)
            d.points.push_back(make_point("1", 1, 2, 3));
        // Switched off on purpose, so the check at the end shows that update_menu_state() itself
        // enables the import entry, project or not.
        act("load_txt_action")->setEnabled(false);
        w->update_menu_state();
        // Names the failing row in the output, for example "Участок/set/pts".
        const std::string label = std::string(c.name) + "/" + c.folder + "/" + (c.points ? "pts" : "-");
        for (const char* f : {"save_action", "save_dxf_action", "export_action", "close_action"})
            EXPECT_EQ(act(f)->isEnabled(), c.open) << label << " " << f;
        EXPECT_EQ(act("save_as_action")->isEnabled(), c.save_as) << label;
        for (const char* f : {"load_txt_action", "load_dxf_action", "load_geojson_action",
                              "new_action", "open_action", "build_tin_action"})
            EXPECT_TRUE(act(f)->isEnabled()) << label << " " << f;
    }
}

// ---- exit and close ------------------------------------------------------------------------------

TEST_F(WindowTest, ExitQuestionPaths) {
    struct Case {
        const char* name;
        Answer answer;
        bool save_ok;
        bool expect_save, expect_quit;
    };
    // Each row follows one path through the exit question. Only "no" and a successful save lead to
    // the quit; Cancel stops before any save, and a failed save stops after it.
    const Case cases[] = {
        {"cancel", Answer::Cancel, false, false, false},
        {"no", Answer::No, false, false, true},
        {"yes_saved", Answer::Yes, true, true, true},
        // Work that could not be saved keeps the window open.
        {"yes_not_saved", Answer::Yes, false, true, false},
    };
    for (const Case& c : cases) {
        // The file is removed before each window is built. Left from the previous pass, it would
        // make the check for a written file meaningless.
        QFile::remove(cwd.file(settings_file::file_name()));
        build();
        questions.clear();
        saves = quits = 0;
        open_project_with_points(true);
        // Both queues are replaced, not extended, so an unused save result from the Cancel or No
        // row does not reach the next one.
        answers = {c.answer};
        save_results = {c.save_ok};
        w->exit_application();
        ASSERT_EQ(questions.size(), 1u) << c.name;
        EXPECT_EQ(questions[0].title, QString("Сохранить изменения?"));
        EXPECT_EQ(questions[0].text, QString("Сохранить изменения в проекте 'Участок 7' перед выходом?"));
        EXPECT_TRUE(questions[0].with_cancel);
        EXPECT_EQ(questions[0].default_answer, Answer::Yes);
        EXPECT_EQ(saves, c.expect_save ? 1 : 0) << c.name;
        EXPECT_EQ(quits, c.expect_quit ? 1 : 0) << c.name;
        // Settings are written exactly when the application quits. A cancelled exit or a failed
        // save leaves no file behind.
        EXPECT_EQ(settings_written(), c.expect_quit) << c.name;
    }
}

// Sends two close events to one window. The first is answered with Cancel and refused, the second
// with No and accepted.
TEST_F(WindowTest, CloseButtonTakesTheSamePath) {
    build();
    open_project_with_points(true);
    answers = {Answer::Cancel, Answer::No};
    // A Qt event starts out accepted, so finding it not accepted means that the window refused the
    // close.
    QCloseEvent first;
    QApplication::sendEvent(w.get(), &first);
    EXPECT_FALSE(first.isAccepted());
    EXPECT_FALSE(settings_written());
    // A new event is needed because the first one has already been marked as ignored.
    QCloseEvent second;
    QApplication::sendEvent(w.get(), &second);
    EXPECT_TRUE(second.isAccepted());
    EXPECT_TRUE(settings_written());
    EXPECT_EQ(quits, 0);  // the window closes; the application ends with its last window
    EXPECT_EQ(questions.size(), 2u);
}

// A save hook that throws must count as work not saved. The same failure is run through the close
// event and through the exit entry, and the error reaches the crash hook's box both times.
TEST_F(WindowTest, ASaveThatRaisesKeepsTheWindowOpenOnBothPaths) {
    build();
    std::vector<QString> hook_boxes;
    // The box function is shared by the whole process and captures a local list by reference, so
    // it has to be reset before this test returns.
    crash_hook::set_box_function(
        [&](const QString&, const QString& text) { hook_boxes.push_back(text); });
    open_project_with_points(true);
    // Replaces the counting hook from build(), so the saves counter does not move in this test.
    w->hooks.save_project = []() -> bool { throw std::runtime_error("disk gone"); };
    // One answer for the close event and one for the exit entry.
    answers = {Answer::Yes, Answer::Yes};
    QCloseEvent close;
    QApplication::sendEvent(w.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    act("exit_action")->trigger();
    // Reset ahead of the checks: a failing ASSERT leaves the function at once and would otherwise
    // keep a reference to a list that no longer exists.
    crash_hook::reset_box_function();
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(settings_written());
    ASSERT_EQ(hook_boxes.size(), 2u);
    EXPECT_EQ(hook_boxes[0], QString("Необработанная ошибка: disk gone"));
}

TEST_F(WindowTest, NoQuestionWithoutDirtyPointsInAnOpenProject) {
    struct Case {
        bool dirty, points, open;
    };
    // Each row takes away one of the three conditions for the question and keeps the other two: no
    // unsaved changes, no points, no open project.
    for (const Case c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false}}) {
        QFile::remove(cwd.file(settings_file::file_name()));
        build();
        questions.clear();
        quits = 0;
        open_project_with_points(c.dirty);
        if (!c.points)
            w->document().points.clear_in_place();
        // Clearing the folder is enough to make the project count as not open, even though its
        // name is still set.
        if (!c.open)
            w->document().properties.project_folder.clear();
        w->exit_application();
        // Without the question the exit goes straight through, and the settings are still written
        // on the way.
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(quits, 1);
        EXPECT_TRUE(settings_written());
    }
}

TEST_F(WindowTest, ExitQuestionFollowsTheLanguage) {
    build();
    // The setting is changed without refreshing the window, so the question must read the language
    // at the moment it is asked.
    w->settings().language = QStringLiteral("English");
    open_project_with_points(true);
    answers = {Answer::Cancel};
    w->exit_application();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QString("Save changes?"));
    EXPECT_EQ(questions[0].text, QString("Save changes to project 'Участок 7' before exit?"));
}

// Compares the file byte by byte: four-space indents, the order of the keys, Cyrillic written as
// UTF-8 rather than escaped, and no line break at the end. A change to any of these fails here
// even if the file still loads.
TEST_F(WindowTest, SettingsWrittenOnExitAreExact) {
    build();
    w->settings().autosave_path = QStringLiteral("/srv/auto");
    // No project is open, so the exit asks nothing and goes directly to writing the file.
    w->exit_application();
    EXPECT_EQ(cwd.read(settings_file::file_name()),
              QByteArray("{\n    \"application\": {\n        \"dark_theme\": false\n    },\n"
                         "    \"global_settings\": {\n        \"autosave_path\": \"/srv/auto\",\n"
                         "        \"autosave_interval\": 5,\n        \"cursor_size\": 50,\n"
                         "        \"language\": \"Русский\",\n        \"_customized\": true\n"
                         "    }\n}"));
}

// ---- settings at construction ----------------------------------------------------------------------

TEST_F(WindowTest, SettingsAreReadAtConstruction) {
    build();
    // Construction starts the cursor at 15; reading the settings gives 50.
    EXPECT_EQ(w->settings().cross_cursor_size, 50);
    EXPECT_EQ(w->drawing_widget()->cross_cursor_size, 50);
    EXPECT_EQ(w->autosave_timer()->interval(), 5 * 60 * 1000);
    EXPECT_TRUE(w->autosave_timer()->isActive());
    EXPECT_FALSE(w->autosave_timer()->isSingleShot());

    // Both numbers lie below their bounds. The settings keep 0 and 3 as read, while the timer runs
    // at 1 minute, 60000 ms, and the canvas uses a cursor of 5.
    const QByteArray stored =
        "{\"application\": {\"dark_theme\": false}, \"global_settings\": {\"_customized\": true,"
        " \"autosave_interval\": 0, \"cursor_size\": 3, \"language\": \"English\"}}";
    QFile f(cwd.file(settings_file::file_name()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stored);
    f.close();
    // The second window is needed because the file is read during construction; the first one was
    // built before it existed.
    build();
    EXPECT_EQ(w->settings().autosave_interval, 0);  // kept as stored
    EXPECT_EQ(w->autosave_timer()->interval(), 60 * 1000);  // clamped where used
    EXPECT_EQ(w->settings().cross_cursor_size, 3);
    EXPECT_EQ(w->drawing_widget()->cross_cursor_size, 5);
    EXPECT_EQ(w->menu("file_menu")->title(), QString("File"));
    EXPECT_EQ(w->nord_label()->text(), QString("North: 0.000"));
    EXPECT_EQ(cwd.read(settings_file::file_name()), stored);  // not rewritten

    // The upper bound works the same way: 90 minutes are cut to 60, which is 3600000 ms, while 12
    // lies inside the range and gives 720000 ms.
    w->setup_autosave_timer(90);
    EXPECT_EQ(w->autosave_timer()->interval(), 60 * 60 * 1000);
    w->setup_autosave_timer(12);
    EXPECT_EQ(w->autosave_timer()->interval(), 12 * 60 * 1000);
}

// ---- localisation ---------------------------------------------------------------------------------

TEST_F(WindowTest, CycleLanguageThreeStepsBackToRussian) {
    build();
    // The lists begin with the language after the first step, as the window starts in Russian. All
    // four are paired by index.
    const char* languages[] = {"English", "中國人", "Русский"};
    const char* file_titles[] = {"File", "文件", "Файл"};
    const char* by_text[] = {"Delete in contour", "在框內刪除", "Удалить в контуре"};
    const char* norths[] = {"North: 0.000", "北: 0.000", "Север: 0.000"};
    // This entry has no object name, so it is taken by its place as the last one in its menu. The
    // pointer is reused in all three steps, which requires the language change to set new texts on
    // the same action and not to rebuild the menu.
    QAction* delete_in_contour = w->menu("points_menu")->actions().last();
    for (int i = 0; i < 3; ++i) {
        w->cycle_language();
        EXPECT_EQ(w->settings().language, QString::fromUtf8(languages[i]));
        EXPECT_EQ(w->menu("file_menu")->title(), QString::fromUtf8(file_titles[i]));
        EXPECT_EQ(delete_in_contour->text(), QString::fromUtf8(by_text[i]));
        EXPECT_EQ(w->nord_label()->text(), QString::fromUtf8(norths[i]));
        EXPECT_EQ(w->windowTitle(), QString("Mirvel - Velmora v.2.0 Kovra"));
        // The file is rewritten at every step.
        GlobalSettings read;
        // A fresh object filled by the loader shows the language on disk, not the one in memory.
        settings_file::load_settings(read);
        EXPECT_EQ(read.language, QString::fromUtf8(languages[i]));
    }
    EXPECT_FALSE(w->document().project_dirty);  // no project open
}

// The language change counts as a change to an open project, so it needs saving and the next exit
// asks about it.
TEST_F(WindowTest, LanguageChangeWithAnOpenProjectMarksItDirty) {
    build();
    // The project starts without unsaved changes, so the flag checked below can only come from the
    // language change.
    open_project_with_points(false);
    w->cycle_language();
    EXPECT_TRUE(w->document().project_dirty);
    // The helper did not touch the title, so the project name at its end shows that
    // cycle_language() refreshed it.
    EXPECT_EQ(w->windowTitle(), QString("Mirvel - Velmora v.2.0 Kovra - Участок 7"));
    EXPECT_EQ(w->action("edit_edge_action")->statusTip(),
              QString("Change diagonal between two adjacent triangles (Ctrl+E)"));
    // Exit now asks.
    answers = {Answer::Cancel};
    w->exit_application();
    EXPECT_EQ(questions.size(), 1u);
}

TEST_F(WindowTest, UnknownLanguageGivesRussianAndCyclesToEnglish) {
    build();
    // An unknown name written into the settings is shown as Russian. The cycle treats it as
    // Russian as well, so one step leads to English.
    w->settings().language = QStringLiteral("Deutsch");
    w->update_ui_language();
    EXPECT_EQ(w->menu("view_menu")->title(), QString("Вид"));
    EXPECT_EQ(w->_lang_code(), QString("RU"));
    w->cycle_language();
    EXPECT_EQ(w->settings().language, QString("English"));
    // The command name follows the language just set: the Russian name is looked up and its
    // English form returned.
    EXPECT_EQ(w->_localize_command_name(QString("Панорамирование")), QString("pan"));
}

// The name is added to the title only for an open project. The placeholder name gives the bare
// title even with a folder set, and a real name adds " - Карьер". set_window_title() takes its
// text as given.
TEST_F(WindowTest, WindowTitleForms) {
    build();
    w->update_window_title();
    EXPECT_EQ(w->windowTitle(), QString("Mirvel - Velmora v.2.0 Kovra"));
    w->document().properties.project_name = QStringLiteral("Новый проект");
    w->document().properties.project_folder = cwd.path();
    w->update_window_title();
    EXPECT_EQ(w->windowTitle(), QString("Mirvel - Velmora v.2.0 Kovra"));
    w->document().properties.project_name = QStringLiteral("Карьер");
    w->update_window_title();
    EXPECT_EQ(w->windowTitle(), QString("Mirvel - Velmora v.2.0 Kovra - Карьер"));
    w->set_window_title(QStringLiteral("Mirvel - Velmora v.2.01 - Карьер"));
    EXPECT_EQ(w->windowTitle(), QString("Mirvel - Velmora v.2.01 - Карьер"));
}

TEST_F(WindowTest, StatusBarCoordinates) {
    build();
    // Both values are cut to three decimals by rounding: 6543210.12345 shows as 6543210.123 and
    // 432109.8765 as 432109.877.
    w->update_statusbar_coords(6543210.12345, 432109.8765);
    EXPECT_EQ(w->nord_label()->text(), QString("Север: 6543210.123"));
    EXPECT_EQ(w->east_label()->text(), QString("Восток: 432109.877"));
    w->update_statusbar_coords(0.0625, 12.0005);  // an exact tie goes to even; 12.0005 is above it
    EXPECT_EQ(w->nord_label()->text(), QString("Север: 0.062"));
    EXPECT_EQ(w->east_label()->text(), QString("Восток: 12.001"));
    // One missing coordinate resets both labels: north shows 0.000 here although 5.0 was passed
    // for it.
    w->update_statusbar_coords(std::optional<double>(5.0), std::nullopt);
    EXPECT_EQ(w->nord_label()->text(), QString("Север: 0.000"));
    EXPECT_EQ(w->east_label()->text(), QString("Восток: 0.000"));

    w->settings().language = QStringLiteral("中國人");
    w->update_statusbar_coords(1.0, 2.0);
    EXPECT_EQ(w->east_label()->text(), QString("東: 2.000"));
    const QFontMetrics metrics(w->east_label()->font());
    // The east label gets a fixed width from the font: the longest expected text in the current
    // language plus 10 pixels, with the minimum equal to the maximum. The north label keeps a
    // minimum of 140 in Chinese too.
    EXPECT_EQ(w->east_label()->minimumWidth(), metrics.horizontalAdvance("東: 9999999.999") + 10);
    EXPECT_EQ(w->east_label()->maximumWidth(), w->east_label()->minimumWidth());
    EXPECT_EQ(w->nord_label()->minimumWidth(), 140);
    w->set_project_label(QStringLiteral("Карьер"));
    EXPECT_EQ(w->project_label()->text(), QString("Карьер"));
}

// A project name comes from the user or from a project file: markup in it is shown as
// typed, never rendered (an <img> would load a local file).
TEST_F(WindowTest, TheProjectLabelShowsMarkupAsText) {
    build();
    const QString name = QStringLiteral("<b>Карьер</b><img src=\"x.png\">");
    w->set_project_label(name);
    QLabel* label = w->project_label();
    EXPECT_EQ(label->text(), name);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The label asks for at least the width of the raw string, tags included. Rendered markup
    // would need less room, so this also shows that nothing was interpreted.
    EXPECT_GE(label->sizeHint().width(), QFontMetrics(label->font()).horizontalAdvance(name));
}

// ---- handlers ------------------------------------------------------------------------------------

TEST_F(WindowTest, ExportEntryWritesTheChosenFormat) {
    build();
    // Export needs an open project. It is opened without unsaved changes so that the last check
    // can show that exporting sets no dirty flag.
    open_project_with_points(false);
    std::vector<QString> filters;
    QString start;
    w->hooks.save_file_choice = [&](const QString&, const QString& dir, const QString& filter,
                                    const QString&) {
        start = dir;
        filters.push_back(filter);
        // The chosen path has no extension and the filter decides the format, so "plan" with the
        // PDF filter is written as plan.pdf.
        return SaveFileChoice{cwd.file("plan"), QStringLiteral("PDF (*.pdf)")};
    };
    act("export_action")->trigger();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0], QString("OBJ (*.obj);;GeoJSON (*.geojson);;PDF (*.pdf)"));
    // The dialog starts in the project folder with the project name as the proposed file name,
    // without an extension.
    EXPECT_EQ(start, QDir(cwd.path()).filePath(QStringLiteral("Участок 7")));
    const QString pdf = cwd.file("plan.pdf");
    EXPECT_TRUE(QFile::exists(pdf));
    // back() on an empty list is undefined, so the test has to stop here if no box came.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().icon, QMessageBox::Information);
    EXPECT_EQ(boxes.back().title, QString("Экспорт"));
    EXPECT_EQ(boxes.back().text.toStdString(), ("Файл успешно сохранён:\n" + pdf).toStdString());
    EXPECT_EQ(boxes.back().format, Qt::PlainText);
    EXPECT_FALSE(w->document().project_dirty);
}

TEST_F(WindowTest, SaveDxfWritesTheVersionOfTheChosenFilter) {
    build();
    open_project_with_points(false);
    const QString path = cwd.file(QStringLiteral("участок.dxf"));
    QString caption, start;
    w->hooks.save_file_choice = [&](const QString& c, const QString& d, const QString&, const QString&) {
        caption = c;
        start = d;
        // The filter text selects the version of the file, so the one naming 2000 has to lead to a
        // file marked AC1015.
        return SaveFileChoice{path, QStringLiteral("DXF файлы 2000 (*.dxf)")};
    };
    act("save_dxf_action")->trigger();
    EXPECT_EQ(caption, QStringLiteral("Сохранить DXF"));
    // Unlike the general export, the proposed name already ends in .dxf.
    EXPECT_TRUE(start.endsWith(QStringLiteral("/Участок 7.dxf"))) << start.toStdString();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Сохранение DXF"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Файл успешно сохранён:\n") + path);
    EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("DXF сохранён: ") + path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // In a DXF header the variable name is followed by its group code and its value on separate
    // lines. The code is padded to three characters, and the padding is part of the match.
    EXPECT_TRUE(f.readAll().contains("$ACADVER\n  1\nAC1015\n"));
    EXPECT_FALSE(w->document().project_dirty);
}

TEST_F(WindowTest, ProjectPropertiesEntryOpensTheDialog) {
    build();
    act("properties_action")->trigger();
    EXPECT_EQ(properties_dialogs, 1);
    // A direct call passes on the hook's false, the result of a cancelled dialog. The counter
    // shows that the menu entry and the call reach the same dialog.
    EXPECT_FALSE(w->edit_project_properties());
    EXPECT_EQ(properties_dialogs, 2);
}

TEST_F(WindowTest, ErrorInAHandlerIsReportedAndTheWindowGoesOn) {
    build();
    std::vector<QString> hook_boxes;
    // Shared by the whole process and bound to a local list, so it is reset right after the
    // trigger and before any check that can end the test.
    crash_hook::set_box_function(
        [&](const QString& title, const QString& text) { hook_boxes.push_back(title + "|" + text); });
    w->hooks.project_properties = []() -> bool { throw std::runtime_error("поле пусто"); };
    act("properties_action")->trigger();
    crash_hook::reset_box_function();
    ASSERT_EQ(hook_boxes.size(), 1u);
    EXPECT_EQ(hook_boxes[0], QString("Ошибка|Необработанная ошибка: поле пусто"));
    // The log in the temporary folder holds exactly one record, with the exception type and its
    // message, and empty lines around it.
    EXPECT_EQ(cwd.read(debug_log::file_name()),
              QByteArray("\n[UNCAUGHT] std::runtime_error: поле пусто\n\n"));
    // Still usable.
    act("about_help_action")->trigger();
    // One box in the fixture's list: the error went to the crash hook's box function, and only the
    // help text used the window's message hook.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QString("Справка"));
}

TEST_F(WindowTest, AboutBoxes) {
    build();
    act("about_desc_action")->trigger();
    act("about_help_action")->trigger();
    // No refresh of the window follows, so the box has to choose its language when it is opened.
    // The two boxes before it stay Russian.
    w->settings().language = QStringLiteral("English");
    act("about_desc_action")->trigger();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, QString("Описание"));
    // The description is built with markup and asks for rich text, in contrast to the boxes raised
    // through the shell calls, which are plain.
    EXPECT_EQ(boxes[0].format, Qt::RichText);
    EXPECT_TRUE(boxes[0].text.startsWith(
        "<b>Mirvel</b> — инструмент для создания TIN‑поверхностей и оформления плана."));
    // Each section heading is preceded by an empty line, so counting this pattern counts the
    // sections after the introduction: ten.
    EXPECT_EQ(boxes[0].text.count("<br><br><b>"), 10);
    EXPECT_TRUE(boxes[0].text.contains("<b>Редактирование:</b><br>панорамирование"));
    EXPECT_EQ(boxes[1].title, QString("Справка"));
    EXPECT_TRUE(boxes[1].text.contains("Mirvel - Velmora"));
    EXPECT_TRUE(boxes[1].text.contains("Топографический редактор - версия 2.01"));
    EXPECT_TRUE(boxes[1].text.contains("Дата: 07.09.2025"));
    EXPECT_EQ(boxes[2].title, QString("Description"));
    EXPECT_TRUE(boxes[2].text.contains("<b>Extras:</b><br>localization"));
}

TEST_F(WindowTest, ShellBoxesArePlainText) {
    build();
    // The tags are passed through the warning call to see that it asks for plain text, in which
    // case they show as typed. The other two calls differ in their icon only.
    w->show_warning("W", "<b>not bold</b>");
    w->show_information("I", "x");
    w->show_critical("C", "y");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[2].icon, QMessageBox::Critical);
    for (const Box& b : boxes)
        EXPECT_EQ(b.format, Qt::PlainText);
}

// Every entry, triggered with no project open, gives what a user sees: a box (by title), a
// status note, a dialog, the quit, a toggled View layer, or nothing at all (no project or
// no points to act on); no entry blocks.
TEST_F(WindowTest, EveryEntryRunsWithoutBlocking) {
    build();
    int dialogs = 0;
    // One lambda serves the open and the save dialog. It counts the request and returns an empty
    // name, as a cancelled dialog would.
    auto count_dialog = [&](const QString&, const QString&, const QString&) {
        ++dialogs;
        return QString();
    };
    w->hooks.open_file_name = count_dialog;
    w->hooks.save_file_name = count_dialog;
    // The key is the object name, or "#" and the text for the entry without one. The value names
    // the first visible effect, and an empty value means that nothing visible happens.
    const std::map<QString, QString> expected = {
        {"new_action", "properties dialog"},
        {"open_action", "file dialog"},
        {"close_action", ""},
        {"save_action", "box: Сохранение"},
        {"save_as_action", "file dialog"},
        {"save_dxf_action", "box: Проект не открыт"},
        {"export_action", "box: Проект не открыт"},
        {"properties_action", "properties dialog"},
        {"settings_action", "settings dialog"},
        {"exit_action", "quit"},
        {"load_txt_action", "box: Проект не открыт"},
        {"load_dxf_action", "box: Проект не открыт"},
        {"load_geojson_action", "box: Проект не открыт"},
        {"create_point_action", "box: Проект не открыт"},
        {"delete_point_action", "box: Проект не открыт"},
        {"edit_height_action", "box: Проект не открыт"},
        {"#Удалить в контуре", "box: Проект не открыт"},
        {"create_structural_action", "box: Проект не открыт"},
        {"delete_structural_action", "box: Проект не открыт"},
        {"create_contour_manual_action", "box: Проект не открыт"},
        {"create_contour_auto_action", "box: Проект не открыт"},
        {"delete_contour_action", "box: Проект не открыт"},
        {"build_tin_action", "box: Проект не открыт"},
        {"delete_tin_action", "box: Проект не открыт"},
        {"edit_edge_action", "box: Проект не открыт"},
        {"forest_action", "box: Проект не открыт"},
        {"grass_action", "box: Проект не открыт"},
        {"bushes_action", "box: Проект не открыт"},
        {"lawn_action", "box: Проект не открыт"},
        {"cliff_action", "box: Проект не открыт"},
        {"rock_action", "box: Проект не открыт"},
        {"slope_unfort_action", "box: Проект не открыт"},
        {"slope_fort_action", "box: Проект не открыт"},
        {"stones_action", "box: Проект не открыт"},
        {"delete_symbol_action", "box: Проект не открыт"},
        {"zoom_in_action", ""},
        {"zoom_out_action", ""},
        {"zoom_window_action", "status: Выберите первый угол прямоугольника"},
        {"fit_view_action_menu", ""},
        {"action_points", "toggled"},
        {"action_point_name", "toggled"},
        {"action_point_height", "toggled"},
        {"action_point_desc", "toggled"},
        {"action_structure_lines", "toggled"},
        {"action_surface_contours", "toggled"},
        {"action_tin_surface", "toggled"},
        {"action_contours", "toggled"},
        {"action_symbols", "toggled"},
        {"action_grid", "toggled"},
        {"about_desc_action", "box: Описание"},
        {"about_help_action", "box: Справка"},
    };
    std::size_t seen = 0;
    for (QAction* menu_action : w->menuBar()->actions())
        for (QAction* a : menu_action->menu()->actions()) {
            if (a->isSeparator())
                continue;
            // Boxes and counters add up over the whole loop, so each entry is judged by the
            // difference from the values taken just before it is triggered.
            const std::size_t boxes_before = boxes.size();
            const int dialogs_before = dialogs, props_before = properties_dialogs,
                      settings_before = settings_dialogs, quits_before = quits;
            const bool checked_before = a->isChecked();
            // A message left by the previous entry would otherwise be taken for the effect of this
            // one.
            w->statusBar()->clearMessage();
            a->trigger();
            QString effect;
            // The order of the tests matters: the first match names the effect, so an entry that
            // shows a box and also sets a status note is recorded as a box.
            if (boxes.size() > boxes_before)
                effect = "box: " + boxes.back().title;
            else if (!w->statusBar()->currentMessage().isEmpty())
                effect = "status: " + w->statusBar()->currentMessage();
            else if (dialogs > dialogs_before)
                effect = "file dialog";
            else if (properties_dialogs > props_before)
                effect = "properties dialog";
            else if (settings_dialogs > settings_before)
                effect = "settings dialog";
            else if (quits > quits_before)
                effect = "quit";
            else if (a->isCheckable() && a->isChecked() != checked_before)
                effect = "toggled";
            const QString key = a->objectName().isEmpty() ? "#" + a->text() : a->objectName();
            const auto it = expected.find(key);
            // An entry missing from the table ends the test here, before the iterator is
            // dereferenced.
            ASSERT_NE(it, expected.end()) << key.toStdString();
            EXPECT_EQ(effect, it->second) << key.toStdString();
            ++seen;
        }
    // Every visited entry was found in the table, so equal counts show that no table row lacks its
    // menu entry.
    EXPECT_EQ(seen, expected.size());
}

TEST_F(WindowTest, CtrlEReachesEditEdgeFromTheCanvas) {
    build();
    w->show();
    w->activateWindow();
    // A shortcut is delivered only in an active window. Where the platform never activates one,
    // the test is skipped instead of failing.
    if (!QTest::qWaitForWindowActive(w.get()))
        GTEST_SKIP() << "no active window on this platform";
    // The key press goes to the canvas, so the canvas must have the focus and must not swallow
    // Ctrl+E.
    w->drawing_widget()->setFocus();
    int triggered = 0;
    // The counter is connected beside the window's own handler, which still runs; the box it shows
    // without a project goes to the recording hook and does not block.
    QObject::connect(w->action("edit_edge_action"), &QAction::triggered, [&] { ++triggered; });
    QTest::keyClick(w->drawing_widget(), Qt::Key_E, Qt::ControlModifier);
    // Exactly one trigger for one key press, so the action may not fire twice although it belongs
    // to both the menu and the window.
    EXPECT_EQ(triggered, 1);
}

}  // namespace
