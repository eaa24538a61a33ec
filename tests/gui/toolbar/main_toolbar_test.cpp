// The main window's toolbar: its entries in three languages, its icons, the rebuilds of
// the language and theme buttons, and what each button runs.
#include "canvas/drawing_widget.h"
#include "core/commands/command.h"
#include "core/models/point.h"
#include "gui/dialogs/settings_dialog.h"
#include "gui/dialogs/shell_dialogs.h"
#include "gui/main_window.h"
#include "gui/settings_file.h"
#include "gui/toolbar/toolbar_icons.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

using Answer = ShellPort::Answer;

// The 25 icon names of the toolbar (the theme button has two).
const char* const kIconNames[] = {
    "new_file",  "open_file", "save_file",   "import_txt", "import_dxf",  "new_point", "edit_point_height",
    "auto_contour", "structural_line", "create_tin", "edit_tin_edge", "forest", "grass", "bushes",
    "cliff",     "slope",     "undo",        "redo",       "zoom_in",     "zoom_out",  "zoom_in_box",
    "zoom_fit",  "language",  "theme",       "theme_dark"};

// Copies only the plain files of a folder, not its subfolders. QFile::copy does not overwrite an
// existing target, so the destination should be new; each test has its own TempCwd to copy into.
void copy_folder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

// deleteLater() only posts an event, and the tests trigger actions directly without running a full
// event loop, so replaced objects would stay alive. The null receiver means the pending delete
// events are delivered whichever object they are for; after this call a test can check what is
// really gone.
void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A window in a working directory with the program's icons; boxes, questions and
// dialogs are scripted.
struct ToolbarTest : ::testing::Test {
    // Declared before the window, so it is constructed first and destroyed last. Icon paths such
    // as "icons/forest.svg" are relative and are looked up from here.
    TempCwd cwd;
    std::unique_ptr<MainWindow> w;
    QStringList boxes;  // "kind|title|text"
    int file_dialogs = 0, properties_dialogs = 0;

    // Some tests delete or overwrite icon files, so each test works on its own copies and the
    // source tree stays as it is.
    void SetUp() override {
        copy_folder(QStringLiteral(MIRVEL_SOURCE_DIR "/icons"), cwd.file("icons"));
        copy_folder(QStringLiteral(MIRVEL_SOURCE_DIR "/icons_dark"), cwd.file("icons_dark"));
    }
    // The window goes first, then whatever it left for deferred deletion. Otherwise widgets of one
    // test could still be counted by QApplication::allWidgets() in the next.
    void TearDown() override {
        w.reset();
        run_deferred_deletes();
    }

    // Creates the window and then scripts its hooks, so the hooks are not yet in place while the
    // constructor runs. Settings and icon files must be prepared before the call, because the
    // toolbar is built from them. A second call builds the new window before the old one is
    // destroyed, and pointers into the old one are then invalid.
    void build() {
        w = std::make_unique<MainWindow>();
        MainWindow::ModalHooks& h = w->hooks;
        h.message = [this](QMessageBox::Icon icon, const QString& t, const QString& x, Qt::TextFormat) {
            const char* kind = icon == QMessageBox::Warning    ? "warning"
                               : icon == QMessageBox::Critical ? "critical"
                                                               : "information";
            boxes << QString::fromLatin1(kind) + "|" + t + "|" + x;
        };
        // Each question is answered with the default the caller passed in, so no test waits for a
        // user.
        h.question = [](const QString&, const QString&, bool, Answer d) { return d; };
        // One lambda serves both the open and the save dialog, so the counter tells that a file
        // dialog was asked for but not which one. The empty string it returns stands for a dialog
        // closed without a choice.
        auto count = [this](const QString&, const QString&, const QString&) {
            ++file_dialogs;
            return QString();
        };
        h.open_file_name = count;
        h.save_file_name = count;
        h.existing_directory = [](const QString&, const QString&) { return QString(); };
        h.project_properties = [this] {
            ++properties_dialogs;
            return false;
        };
        h.settings_dialog = [](SettingsDialog&) { return false; };
        h.save_project = [] { return false; };
        // Replaced by nothing, so that a quit request does not end the test program.
        h.quit = [] {};
    }

    const MainToolbar& bar() const { return *w->main_toolbar(); }
    // The button whose text (in the current language) is text.
    QAction* button(const QString& text) const {
        // Widget actions and separators are skipped, so only real buttons can match. The result is
        // nullptr if no text matches, for example after a language change, and a found pointer
        // does not outlive a rebuild of that button.
        for (QAction* a : w->toolbar()->actions())
            if (!qobject_cast<QWidgetAction*>(a) && !a->isSeparator() && a->text() == text)
                return a;
        return nullptr;
    }
    // Call it before build(), which is when the window picks up theme and language. The ASSERT
    // leaves only this helper on failure; the calling test goes on.
    void write_settings_file(bool dark, const char* language) {
        GlobalSettings s = settings_file::defaults();
        s.is_dark_theme = dark;
        s.language = QString::fromUtf8(language);
        ASSERT_TRUE(settings_file::save_settings(s));
    }
};

// ---- the entries -------------------------------------------------------------------------

struct ExpectedEntry {
    // A row is not the same as an action: an 'L' row covers two neighbouring toolbar actions, the
    // label and then its field. The 34 rows of the table therefore describe 37 actions.
    char kind;          // 'B' button, '-' separator, 'L' property label and field, 'C' code
    const char* icon;   // buttons
    // Indexed by language in the order Russian, English, Chinese. Separator rows leave these
    // pointers null, so they must not be read for '-'.
    const char* text[3];
    // For an 'L' row the tooltip belongs to the field, not to the label. The 'C' row has none, and
    // the test does not check one there.
    const char* tip[3];
};

// The toolbar left to right, texts and tooltips in Russian, English and Chinese.
const ExpectedEntry kExpected[] = {
    {'B', "new_file", {"Новый", "New", "新的"}, {"Создать новый файл", "Create a new file", "新建文件"}},
    {'B', "open_file", {"Открыть", "Open", "打開"}, {"Открыть существующий файл", "Open an existing file", "打開現有文件"}},
    {'B', "save_file", {"Сохранить", "Save", "保存"}, {"Сохранить текущий файл", "Save the current file", "保存當前文件"}},
    {'-', nullptr, {}, {}},
    {'L', nullptr, {" М 1:", " Scale 1:", " 比例 1:"},
     {"Масштаб чертежа (например, 1000)", "Drawing scale (e.g., 1000)", "圖紙比例 (例如 1000)"}},
    {'L', nullptr, {" Выс. сеч., м:", " Contour, m:", " 等高距, 米:"},
     {"Высота сечения рельефа, м", "Contour interval, m", "等高距 (米)"}},
    {'L', nullptr, {" Утолщ., м:", " Index, m:", " 加粗, 米:"},
     {"Шаг утолщённых горизонталей, м", "Index contour step, m", "加粗等高線步距 (米)"}},
    {'-', nullptr, {}, {}},
    {'B', "import_txt", {"Загрузить TXT", "Import TXT", "導入 TXT"}, {"Импорт данных из TXT", "Import data from TXT file", "從 TXT 導入數據"}},
    {'B', "import_dxf", {"Загрузить DXF", "Import DXF", "導入 DXF"}, {"Импорт данных из DXF", "Import data from DXF file", "從 DXF 導入數據"}},
    {'-', nullptr, {}, {}},
    {'B', "new_point", {"Новая точка", "New Point", "新點"}, {"Создать новую точку", "Create a new point", "創建新點"}},
    {'B', "edit_point_height", {"Изменить высоту точки", "Edit Point Height", "編輯點高程"},
     {"Изменить высоту точки", "Edit the height of a point", "編輯點高程"}},
    {'B', "auto_contour", {"Автоконтур", "Auto Contour", "自動等高線"},
     {"Создать контур автоматически", "Create contour automatically", "自動創建等高線"}},
    {'B', "structural_line", {"Структурная линия", "Structural Line", "結構線"},
     {"Создать структурную линию", "Create a structural line", "創建結構線"}},
    {'B', "create_tin", {"Создать TIN", "Create TIN", "創建 TIN"}, {"Построить TIN-поверхность", "Create a TIN surface", "創建 TIN 表面"}},
    {'B', "edit_tin_edge", {"Изменить ребро TIN", "Edit TIN Edge", "編輯 TIN 邊"}, {"Изменить ребро TIN", "Edit TIN edge", "編輯 TIN 邊"}},
    {'-', nullptr, {}, {}},
    {'B', "forest", {"Лес", "Forest", "森林"}, {"Добавить знак леса", "Add forest symbol", "添加森林符號"}},
    {'B', "grass", {"Трава", "Grass", "草地"}, {"Добавить знак травы", "Add grass symbol", "添加草地符號"}},
    {'B', "bushes", {"Кусты", "Bushes", "灌木"}, {"Добавить знак кустов", "Add bushes symbol", "添加灌木符號"}},
    {'B', "cliff", {"Обрыв", "Cliff", "懸崖"}, {"Добавить знак обрыва", "Add cliff symbol", "添加懸崖符號"}},
    {'B', "slope", {"Откос", "Slope", "坡面"}, {"Добавить знак откоса", "Add slope symbol", "添加坡面符號"}},
    {'-', nullptr, {}, {}},
    {'B', "undo", {"Отменить", "Undo", "撤銷"}, {"Отменить последнее действие", "Undo the last action", "撤銷上一步"}},
    {'B', "redo", {"Повторить", "Redo", "重做"}, {"Повторить действие", "Redo the last action", "重做上一步"}},
    {'B', "zoom_in", {"Увеличить", "Zoom In", "放大"}, {"Увеличить масштаб", "Increase zoom level", "放大視圖"}},
    {'B', "zoom_out", {"Уменьшить", "Zoom Out", "縮小"}, {"Уменьшить масштаб", "Decrease zoom level", "縮小視圖"}},
    {'B', "zoom_in_box", {"Показать в рамке", "Zoom Window", "框選縮放"},
     {"Показать область в рамке", "Zoom to window selection", "框選縮放"}},
    {'B', "zoom_fit", {"Показать всё", "Fit View", "適配視圖"}, {"Показать всё", "Fit view to screen", "適配到視窗"}},
    {'-', nullptr, {}, {}},
    {'B', "language", {"Язык", "Language", "語言"}, {"Изменить язык", "Change language", "更改語言"}},
    {'C', nullptr, {"RU", "EN", "ZH"}, {}},
    {'B', "theme", {"Тема", "Theme", "主題"}, {"Переключить тему", "Toggle light/dark theme", "切換主題"}},
};

// QIcon has no equality operator, so icons are compared by the pixels they draw at 24 by 24.
QImage icon_image(const QIcon& icon) { return icon.pixmap(24, 24).toImage(); }

// Walks the toolbar's actions and the expected table side by side, once per language, with a new
// window each time. Row order matters, so an inserted, dropped or swapped entry fails at its
// position.
TEST_F(ToolbarTest, EntriesKindsAndTextsInThreeLanguages) {
    const char* languages[] = {"Русский", "English", "中國人"};
    for (int l = 0; l < 3; ++l) {
        // Only the third round is dark, so the loop covers the light theme with Russian and
        // English and the dark one with Chinese.
        write_settings_file(l == 2, languages[l]);
        build();
        const bool dark = l == 2;
        const QList<QAction*> actions = w->toolbar()->actions();
        // Runs over the actions separately from the table row, because an 'L' row advances it
        // twice.
        int a = 0;
        for (const ExpectedEntry& e : kExpected) {
            ASSERT_LT(a, actions.size()) << languages[l];
            QAction* action = actions[a++];
            // Built after the increment, so the position in a failure message counts from 1: the
            // first button is reported as entry 1.
            const std::string where = std::string(languages[l]) + " entry " + std::to_string(a);
            auto* widget_action = qobject_cast<QWidgetAction*>(action);
            switch (e.kind) {
            case '-':
                EXPECT_TRUE(action->isSeparator()) << where;
                break;
            case 'B': {
                ASSERT_EQ(widget_action, nullptr) << where;
                EXPECT_EQ(action->text(), QString::fromUtf8(e.text[l])) << where;
                EXPECT_EQ(action->toolTip(), QString::fromUtf8(e.tip[l])) << where;
                EXPECT_EQ(action->parent(), w.get()) << where;
                // The table names the theme button's icon "theme", which is what the dark theme
                // shows. In the light theme the button carries "theme_dark" instead, so the
                // expected name is swapped here.
                const QString icon = QString::fromLatin1(e.icon) ==
                                             QLatin1String("theme") && !dark
                                         ? QStringLiteral("theme_dark")
                                         : QString::fromLatin1(e.icon);
                ASSERT_FALSE(action->icon().isNull()) << where;
                EXPECT_EQ(icon_image(action->icon()), icon_image(toolbar_icons::load_icon(icon, dark)))
                    << where << " " << e.icon;
                // The toolbar creates its own tool button for a plain action. The accessible name
                // sits on that widget and not on the action, so it has to be fetched and checked
                // separately.
                QWidget* tool_button = w->toolbar()->widgetForAction(action);
                ASSERT_NE(tool_button, nullptr) << where;
                EXPECT_EQ(tool_button->accessibleName(), action->text()) << where;
                break;
            }
            case 'L': {
                ASSERT_NE(widget_action, nullptr) << where;
                auto* label = qobject_cast<QLabel*>(widget_action->defaultWidget());
                ASSERT_NE(label, nullptr) << where;
                EXPECT_EQ(label->text(), QString::fromUtf8(e.text[l])) << where;
                // The field must directly follow its label. The bound is checked again because
                // this second step is not covered by the check at the top of the loop.
                ASSERT_LT(a, actions.size());
                auto* field_action = qobject_cast<QWidgetAction*>(actions[a++]);
                ASSERT_NE(field_action, nullptr) << where;
                auto* field = qobject_cast<QLineEdit*>(field_action->defaultWidget());
                ASSERT_NE(field, nullptr) << where;
                EXPECT_EQ(field->toolTip(), QString::fromUtf8(e.tip[l])) << where;
                // The buddy link ties the label to its field for keyboard focus and must point at
                // this very widget, not at one from an earlier build.
                EXPECT_EQ(label->buddy(), field) << where;
                EXPECT_EQ(field->width(), 50);
                break;
            }
            case 'C': {
                ASSERT_NE(widget_action, nullptr) << where;
                auto* label = qobject_cast<QLabel*>(widget_action->defaultWidget());
                ASSERT_NE(label, nullptr) << where;
                EXPECT_EQ(label->text(), QString::fromUtf8(e.text[l])) << where;
                // Compares pointers: the label the toolbar object hands out must be the one
                // actually placed on the bar.
                EXPECT_EQ(label, bar().lang_code_label());
                EXPECT_EQ(label->styleSheet(),
                          QStringLiteral("font-size: 9pt; font-weight: bold; padding: 0 6px;"));
                break;
            }
            }
        }
        // The loop alone would not notice surplus actions at the end. With the table as it stands
        // the index finishes at 37.
        EXPECT_EQ(a, actions.size()) << languages[l];
        // Row 16 is the "Edit TIN Edge" button. The index counts table rows from 0, separators
        // included, so inserting a row above it means changing this number.
        EXPECT_EQ(bar().edit_tin_edge_btn(), button(QString::fromUtf8(kExpected[16].text[l])));
        EXPECT_EQ(bar().theme_action(), actions.last());
        // No project has been loaded, so the fields show the default properties, the same in the
        // three languages.
        EXPECT_EQ(bar().fields().scale_input->text(), QStringLiteral("1000"));
        EXPECT_EQ(bar().fields().height_input->text(), QStringLiteral("0.5"));
        EXPECT_EQ(bar().fields().step_input->text(), QStringLiteral("5"));
    }
}

// ---- icons ---------------------------------------------------------------------------------------

TEST_F(ToolbarTest, EveryIconIsA24PixelDrawingInBothFolders) {
    for (const char* folder : {"icons", "icons_dark"})
        for (const char* name : kIconNames) {
            // A relative path, so it reads the copies in the test's working directory. 25 names in
            // two folders make 50 drawings.
            const QString file = QStringLiteral("%1/%2.svg").arg(QLatin1String(folder), QLatin1String(name));
            const QPixmap pixmap = toolbar_icons::render_svg(file, QSize(24, 24));
            ASSERT_FALSE(pixmap.isNull()) << file.toStdString();
            // Something is drawn, and not everywhere.
            const QImage image = pixmap.toImage();
            // Counts pixels more than half opaque; the comparison adds 0 or 1. Of the 576 pixels
            // of a 24 by 24 image, 21 to 399 must be painted, which rules out both an empty
            // drawing and a filled square.
            int painted = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    painted += qAlpha(image.pixel(x, y)) > 128;
            EXPECT_GT(painted, 20) << file.toStdString();
            EXPECT_LT(painted, 400) << file.toStdString();
            QFile svg(file);
            ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
            // The attributes are matched as raw bytes, so the exact spelling counts: single quotes
            // or extra spaces would fail even though the SVG would draw the same.
            const QByteArray text = svg.readAll();
            EXPECT_TRUE(text.contains("viewBox=\"0 0 24 24\"")) << file.toStdString();
            EXPECT_TRUE(text.contains("stroke-width=\"2\"")) << file.toStdString();
            EXPECT_TRUE(text.contains("stroke-linecap=\"round\"")) << file.toStdString();
        }
}

TEST_F(ToolbarTest, IconFilesByThemeWithFallbackToTheLightFolder) {
    using toolbar_icons::icon_file;
    EXPECT_EQ(icon_file("forest", false), QString("icons/forest.svg"));
    EXPECT_EQ(icon_file("forest", true), QString("icons_dark/forest.svg"));
    // The dark file exists until here, so the same call gives a different answer before and after.
    // The choice depends on the files found at the time of the call.
    QFile::remove(cwd.file("icons_dark/forest.svg"));
    EXPECT_EQ(icon_file("forest", true), QString("icons/forest.svg"));
    // The name is that of the theme the button leads to: in the light theme it is the dark one's
    // icon, and the reverse.
    EXPECT_EQ(toolbar_icons::themed_name("theme", false), QString("theme_dark"));
    EXPECT_EQ(toolbar_icons::themed_name("theme", true), QString("theme"));

    // The dark theme without its own forest: the light drawing.
    write_settings_file(true, "Русский");
    build();
    EXPECT_EQ(icon_image(button("Лес")->icon()),
              QImage(toolbar_icons::render_svg("icons/forest.svg", QSize(24, 24)).toImage()));
    // Grass still comes from the dark folder although forest does not: the fallback works per
    // icon, not for the whole folder.
    EXPECT_EQ(icon_image(button("Трава")->icon()),
              QImage(toolbar_icons::render_svg("icons_dark/grass.svg", QSize(24, 24)).toImage()));
}

TEST_F(ToolbarTest, ThemeButtonShowsTheThemeItSwitchesTo) {
    build();
    const auto image_of = [](const char* file) {
        return toolbar_icons::render_svg(QString::fromLatin1(file), QSize(24, 24)).toImage();
    };
    // No settings file was written, so the window starts with the light theme and the button shows
    // the icon for dark.
    EXPECT_EQ(icon_image(bar().theme_action()->icon()), image_of("icons/theme_dark.svg"));
    bar().theme_action()->trigger();
    run_deferred_deletes();
    EXPECT_TRUE(w->settings().is_dark_theme);
    // The action is asked for again from the toolbar rather than kept from before the click, since
    // a toggle may replace it.
    EXPECT_EQ(icon_image(bar().theme_action()->icon()), image_of("icons_dark/theme.svg"));
    // Called again with the theme unchanged, it must leave the icon alone: it follows the setting
    // and does not flip it.
    w->update_theme_icon();
    EXPECT_EQ(icon_image(bar().theme_action()->icon()), image_of("icons_dark/theme.svg"));
}

TEST_F(ToolbarTest, MissingOrBrokenIconGivesAnEmptyIconAndAWorkingButton) {
    // Two ways for an icon to fail: this file exists but holds no valid SVG, the other is removed.
    // Both are prepared before build() and in the light folder, which the default theme reads.
    QFile broken(cwd.file("icons/zoom_fit.svg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("<svg not really");
    broken.close();
    QFile::remove(cwd.file("icons/new_file.svg"));
    build();
    QAction* fit = button("Показать всё");
    ASSERT_NE(fit, nullptr);
    EXPECT_TRUE(fit->icon().isNull());
    QAction* fresh = button("Новый");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->icon().isNull());
    // The button without an icon must still be connected to its work, so it is clicked and the
    // scripted properties dialog is counted.
    fresh->trigger();
    EXPECT_EQ(properties_dialogs, 1);  // New still runs
    // Neither the icon nor the texts are known. The call must still give a usable action, with the
    // passed strings shown untranslated, placed after the theme button at the end.
    QAction* extra = w->add_action("no_such_icon", "Not In The Table", "Nor this");
    EXPECT_TRUE(extra->icon().isNull());
    EXPECT_EQ(extra->text(), QString("Not In The Table"));  // the key itself
    EXPECT_EQ(extra->toolTip(), QString("Nor this"));
    EXPECT_EQ(w->toolbar()->actions().last(), extra);
}

// ---- rebuilds ---------------------------------------------------------------------------------------

TEST_F(ToolbarTest, TenLanguageClicksCycleAndLeaveNothingBehind) {
    build();
    // A value other than the default "1000", put into the fields before the first click. If a
    // rebuild filled them with defaults, the check for "2000" below would fail.
    w->document().properties.survey_scale = QStringLiteral("2000");
    w->sync_property_fields();
    // These three arrays are indexed by the language after the click, so they begin with English:
    // the first click leaves Russian.
    const char* codes[] = {"EN", "ZH", "RU"};
    const char* scale_labels[] = {" Scale 1:", " 比例 1:", " М 1:"};
    const char* scale_tips[] = {"Drawing scale (e.g., 1000)", "圖紙比例 (例如 1000)",
                                "Масштаб чертежа (например, 1000)"};
    // A QPointer turns null when its object is destroyed, so it can tell whether the first build's
    // widgets were deleted or merely taken off the bar.
    QPointer<QLineEdit> first_field = bar().fields().scale_input;
    QPointer<QAction> first_button = bar().theme_action();
    int widgets_after_one = -1, actions_after_one = -1, toolbar_actions = -1;
    for (int click = 0; click < 10; ++click) {
        // Finds the button by its text before the click, hence the table's own order. Click 0
        // looks for "Язык" and leads to EN, click 1 for "Language" and leads to ZH, click 2 for
        // "語言" and back to RU.
        QAction* language = button(QString::fromUtf8(kExpected[31].text[(click) % 3]));
        ASSERT_NE(language, nullptr) << click;
        language->trigger();
        // Still alive while its own signal runs; gone only after the deferred deletes.
        EXPECT_FALSE(language->parent() == nullptr);
        // Done after each click, so the replaced widgets are gone before the counts are taken and
        // before the next search by text.
        run_deferred_deletes();
        const int k = click % 3;
        EXPECT_EQ(bar().lang_code_label()->text(), QString::fromLatin1(codes[k])) << click;
        EXPECT_EQ(bar().fields().scale_label->text(), QString::fromUtf8(scale_labels[k])) << click;
        EXPECT_EQ(bar().fields().scale_input->toolTip(), QString::fromUtf8(scale_tips[k])) << click;
        EXPECT_EQ(bar().fields().scale_input->text(), QStringLiteral("2000")) << click;
        // The reference is taken after one complete rebuild with its deletions. The nine clicks
        // that follow must not raise or lower these numbers.
        if (click == 0) {
            widgets_after_one = QApplication::allWidgets().size();
            actions_after_one = w->findChildren<QAction*>().size();
            toolbar_actions = w->toolbar()->actions().size();
        }
    }
    EXPECT_EQ(QApplication::allWidgets().size(), widgets_after_one);
    EXPECT_EQ(w->findChildren<QAction*>().size(), actions_after_one);
    EXPECT_EQ(w->toolbar()->actions().size(), toolbar_actions);
    EXPECT_TRUE(first_field.isNull());
    EXPECT_TRUE(first_button.isNull());
    // The cycle has three languages, so ten clicks are three full rounds and one step more.
    EXPECT_EQ(w->settings().language, QStringLiteral("English"));  // ten steps from Russian
    // The fields of the current build are the ones on the bar, and edits reach the project.
    bar().fields().step_input->setText(QStringLiteral("2.5"));
    EXPECT_EQ(w->document().properties.thick_contour_step, QStringLiteral("2.5"));
    EXPECT_TRUE(w->toolbar()->isAncestorOf(bar().fields().step_input));
}

TEST_F(ToolbarTest, ThemeToggleRestylesAndIsRemembered) {
    build();
    // Gives the canvas's points cache something to hold.
    w->document().points.push_back(make_point("1", 100.0, 200.0, 10.0));
    DrawingWidget* canvas = w->drawing_widget();
    // A widget takes the font of its style sheet only when it is polished, so this has to come
    // before reading font().
    w->nord_label()->ensurePolished();
    // The monospace family of construction, until a toggle.
    EXPECT_NE(w->nord_label()->font().family(), QApplication::font().family());
    // The window starts light, so the first toggle goes to dark and the second back to light. The
    // light round also shows that the state after a toggle is not that of construction.
    for (bool dark : {true, false}) {
        // Fills the cache again in each round, and the next line makes sure of it. Without that,
        // the later check for an empty cache would pass even if the toggle did nothing to it.
        canvas->_get_points_cache();
        ASSERT_TRUE(canvas->_layer_caches.points.handle().has_value());
        bar().theme_action()->trigger();
        run_deferred_deletes();
        const std::string where = dark ? "dark" : "light";
        EXPECT_EQ(w->settings().is_dark_theme, dark) << where;
        // Read back from the settings file, not from the window, to show that the toggle was saved
        // at once.
        GlobalSettings stored;
        settings_file::load_settings(stored);
        EXPECT_EQ(stored.is_dark_theme, dark) << where;
        EXPECT_FALSE(canvas->_layer_caches.points.handle().has_value()) << where;  // refreshed
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  dark ? QColor(45, 45, 48) : QColor(240, 240, 240)) << where;
        const QString label_style = dark ? QStringLiteral("font-size: 9pt; color: #FFFFFF;")
                                         : QStringLiteral("font-size: 9pt; color: #000000;");
        // The status labels lose their monospace rule.
        EXPECT_EQ(w->nord_label()->styleSheet(), label_style) << where;
        EXPECT_EQ(w->east_label()->styleSheet(), label_style) << where;
        EXPECT_EQ(w->project_label()->styleSheet(), label_style) << where;
        w->nord_label()->ensurePolished();
        EXPECT_EQ(w->nord_label()->font().family(), QApplication::font().family()) << where;
        EXPECT_EQ(w->nord_label()->font().pointSize(), 9) << where;
        EXPECT_EQ(bar().fields().scale_label->styleSheet(), label_style) << where;
        // Holds in both rounds: the fields keep a white background whichever theme is on.
        EXPECT_TRUE(bar().fields().scale_input->styleSheet().contains("background-color: #FFFFFF;"));
        EXPECT_TRUE(w->styleSheet().contains(dark ? "QMainWindow { background-color: #1E1E1E; }"
                                                  : "QMainWindow { background-color: #F0F0F0; }"));
        EXPECT_TRUE(w->toolbar()->styleSheet().contains(dark ? "background-color: #2D2D30"
                                                             : "background-color: #E1E1E1"));
        // The window's style sheet has rules for message boxes only in the dark theme, where boxes
        // would otherwise take over the dark look of their parent.
        EXPECT_EQ(w->styleSheet().contains("QMessageBox"), dark);
    }
}

// Pixels of what the user sees in the dark theme: the window's bars dark, the property
// fields, message boxes and menus light.
TEST_F(ToolbarTest, DarkThemeKeepsBoxesAndFieldsLight) {
    write_settings_file(true, "English");
    build();
    // Size, show and event processing come before the picture, so that the layout is settled and
    // the geometries used below are real.
    w->resize(1200, 700);
    w->show();
    QApplication::processEvents();
    // Lightness runs from 0 for black to 255 for white. Widget coordinates are used directly as
    // image pixels, which holds for a device pixel ratio of 1.
    auto lightness = [](const QImage& image, QPoint p) { return QColor(image.pixel(p)).lightness(); };

    const QImage window = w->grab().toImage();
    EXPECT_LT(lightness(window, w->toolbar()->geometry().topLeft() + QPoint(2, 2)), 80);
    EXPECT_LT(lightness(window, w->statusBar()->geometry().topLeft() + QPoint(2, 2)), 80);
    QLineEdit* field = bar().fields().scale_input;
    // The point is taken near the right end at half height, clear of the border and of the short
    // text on the left; at a width of 50 that is x = 46. mapTo turns it into window coordinates,
    // as the picture is of the whole window.
    const QPoint inside = field->mapTo(w.get(), QPoint(field->width() - 4, field->height() / 2));
    EXPECT_GT(lightness(window, inside), 230);
    QLabel* label = bar().fields().scale_label;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));

    // The window is the parent on purpose: a child dialog inherits its style sheet, and that is
    // what could darken it. show() is used instead of exec(), which would block the test.
    QMessageBox box(QMessageBox::Information, "Settings", "Settings saved", QMessageBox::Ok, w.get());
    box.show();
    QApplication::processEvents();
    const QImage boxed = box.grab().toImage();
    EXPECT_GT(lightness(boxed, QPoint(3, 3)), 220);
    // The opposite corner, near the buttons, is checked too, since that area could be styled apart
    // from the rest.
    EXPECT_GT(lightness(boxed, QPoint(boxed.width() - 4, boxed.height() - 4)), 200);
    box.hide();

    NumberInputDialog input({"Height", "New height, m:", 101.5, -1000.0, 9000.0, 3, {}}, w.get());
    input.show();
    QApplication::processEvents();
    const QImage asked = input.grab().toImage();
    EXPECT_GT(lightness(asked, QPoint(3, 3)), 220);
    // The number field is sampled on its own, with a stricter limit than the dialog's background.
    const QPoint in_field = input.field()->mapTo(&input, QPoint(6, input.field()->height() / 2));
    EXPECT_GT(lightness(asked, in_field), 240);
    input.hide();

    QMenu* file_menu = w->menu("file_menu");
    // popup() returns at once, unlike exec(), so the open menu can be pictured.
    file_menu->popup(QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_GT(lightness(file_menu->grab().toImage(), QPoint(file_menu->width() - 4, 4)), 240);
    file_menu->hide();
}

// ---- what the buttons run --------------------------------------------------------------------------

// Each button runs what its menu entry runs: the same box, status, dialog or view change.
TEST_F(ToolbarTest, ButtonsRunTheirMenuEntries) {
    // Russian button text and the name of the menu action it must match. Undo and redo have their
    // own test below; the language and theme buttons are covered by the rebuild tests.
    const std::pair<const char*, const char*> pairs[] = {
        {"Новый", "new_action"},
        {"Открыть", "open_action"},
        {"Сохранить", "save_action"},
        {"Загрузить TXT", "load_txt_action"},
        {"Загрузить DXF", "load_dxf_action"},
        {"Новая точка", "create_point_action"},
        {"Изменить высоту точки", "edit_height_action"},
        {"Автоконтур", "create_contour_auto_action"},
        {"Структурная линия", "create_structural_action"},
        {"Создать TIN", "build_tin_action"},
        {"Изменить ребро TIN", "edit_edge_action"},
        {"Лес", "forest_action"},
        {"Трава", "grass_action"},
        {"Кусты", "bushes_action"},
        {"Обрыв", "cliff_action"},
        {"Откос", "slope_unfort_action"},
        {"Увеличить", "zoom_in_action"},
        {"Уменьшить", "zoom_out_action"},
        {"Показать в рамке", "zoom_window_action"},
        {"Показать всё", "fit_view_action_menu"},
    };
    for (const auto& [text, field] : pairs) {
        QString effects[2];
        for (int run = 0; run < 2; ++run) {
            // A new window for each run, so that what the menu entry changed in run 0 cannot
            // influence the button in run 1.
            build();
            w->document().points.push_back(make_point("1", 100.0, 200.0, 10.0));
            w->document().points.push_back(make_point("2", 150.0, 260.0, 12.0));
            w->drawing_widget()->resize(800, 600);
            // A fixed canvas size and view make the zoom results of the two runs comparable, and
            // the 2 is the zoom part of the idle result below.
            w->drawing_widget()->set_view(2.0, 0.0, 0.0);
            // The records belong to the fixture and outlive the window, so they are cleared by
            // hand, together with the status text, just before the click.
            boxes.clear();
            file_dialogs = properties_dialogs = 0;
            w->statusBar()->clearMessage();
            QAction* a = run == 0 ? w->action(QLatin1String(field)) : button(QString::fromUtf8(text));
            ASSERT_NE(a, nullptr) << text;
            a->trigger();
            // Boxes, status text, the two dialog counters and the zoom factor, joined by "#". A
            // click without effect gives "##00#2"; one that only opened a file dialog would give
            // "##10#2".
            effects[run] = boxes.join(";") + "#" + w->statusBar()->currentMessage() + "#" +
                           QString::number(file_dialogs) + QString::number(properties_dialogs) + "#" +
                           QString::number(w->drawing_widget()->zoom_factor());
        }
        EXPECT_EQ(effects[1], effects[0]) << text;
        // Equal results prove little if both runs did nothing, so the menu entry's result must
        // also differ from the idle string.
        EXPECT_NE(effects[0], QString("##00#2")) << text << ": the entry visibly does something";
    }
}

// A command that counts its steps.
struct CountingCommand : Command {
    // Separate counters tell an undo from a repeated execute, which is what redo calls.
    int executes = 0, undos = 0;
    CountingCommand() : Command(QStringLiteral("Счётчик")) {}
    void execute() override { ++executes; }
    void undo() override { ++undos; }
};

TEST_F(ToolbarTest, UndoAndRedoButtonsStepTheStacks) {
    build();
    auto command = std::make_shared<CountingCommand>();
    // Put on the stack directly without being executed, so the execute count is still 0 and the
    // later 1 comes from the redo alone. The test keeps its own shared pointer to read the
    // counters while the command moves between the stacks.
    w->document().undo_stack.push_back(command);
    button("Отменить")->trigger();
    EXPECT_EQ(command->undos, 1);
    EXPECT_TRUE(w->document().undo_stack.empty());
    ASSERT_EQ(w->document().redo_stack.size(), 1u);
    EXPECT_TRUE(w->document().project_dirty);
    button("Повторить")->trigger();
    EXPECT_EQ(command->executes, 1);
    EXPECT_EQ(w->document().undo_stack.size(), 1u);
    EXPECT_TRUE(w->document().redo_stack.empty());
    // The redo stack is empty now, so the click must change nothing and the count stays at 1.
    button("Повторить")->trigger();  // nothing to redo
    EXPECT_EQ(command->executes, 1);
}

}  // namespace
