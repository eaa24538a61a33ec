// The settings dialog (its layout, values and OK checks, without exec) and File > Settings
// on the main window with the dialog run through its hook.
#include "canvas/drawing_widget.h"
#include "gui/dialogs/settings_dialog.h"
#include "gui/main_window.h"
#include "gui/settings_file.h"
#include "support/fake_shell.h"
#include "support/temp_cwd.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

using Answer = ShellPort::Answer;

// Members are built in this order and destroyed in reverse, so the temporary folder exists before
// the shell and outlives it. A loop that makes a new fixture in each pass starts again with no
// recorded boxes and with default settings.
struct DialogFixture {
    TempCwd cwd;
    FakeShell shell;
};

// Builds one dialog per language value and compares its caption, labels, buttons and ranges. The
// last two rows hold values outside the three names in the combo box: "english" gives the Russian
// texts, "Китайский" the Chinese ones.
TEST(SettingsDialog, LayoutInThreeLanguages) {
    struct Case {
        const char* language;
        const char* title;
        // Row order is path, interval, cursor, language. The index pairs each label with the entry
        // of controls[] in the loop, so the two lists have to be reordered together.
        const char* labels[4];
        const char* browse;
        const char* cancel;
    };
    const Case cases[] = {
        {"Русский", "Настройки",
         {"Путь к папке автосохранения:", "Частота автосохранения, мин:", "Размер перекрестия курсора, px:", "Язык:"},
         "Обзор...", "Отмена"},
        {"English", "Settings",
         {"Autosave folder:", "Autosave interval, min:", "Crosshair cursor size, px:", "Language:"},
         "Browse...", "Cancel"},
        {"中國人", "設置", {"自動保存資料夾:", "自動保存間隔 (分鐘):", "十字準星大小 (px):", "語言:"}, "瀏覽...", "取消"},
        // The dialogs' own rule is case-sensitive: lower-case english is Russian here.
        {"english", "Настройки",
         {"Путь к папке автосохранения:", "Частота автосохранения, мин:", "Размер перекрестия курсора, px:", "Язык:"},
         "Обзор...", "Отмена"},
        {"Китайский", "設置", {"自動保存資料夾:", "自動保存間隔 (分鐘):", "十字準星大小 (px):", "語言:"}, "瀏覽...", "取消"},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        // The language goes into the shell before the dialog is constructed, because the checks
        // run straight after construction with no call that would refresh the texts.
        f.shell.global_settings.language = QString::fromUtf8(c.language);
        SettingsDialog dialog(f.shell);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title)) << c.language;
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.size(), QSize(500, 300));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog, so the 500 x 300
        // size has to hold the texts of all three languages.
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
        EXPECT_EQ(dialog.font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(dialog.font().pointSize(), 9);
        QWidget* controls[] = {dialog.path_input, dialog.interval_input, dialog.cursor_input,
                               dialog.language_combo};
        // Labels are looked up by their text rather than by position, so the check does not depend
        // on the order in which the dialog creates them.
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        for (int row = 0; row < 4; ++row) {
            const QLabel* found = nullptr;
            for (const QLabel* l : labels)
                if (l->text() == QString::fromUtf8(c.labels[row]))
                    found = l;
            // A hard stop here, since the next line dereferences the pointer and a missing label
            // would crash the run instead of failing it.
            ASSERT_NE(found, nullptr) << c.language << " row " << row;
            // The buddy link is what ties a label to its input field for keyboard focus, so a
            // label beside the wrong field fails even when its text is right.
            EXPECT_EQ(found->buddy(), controls[row]) << c.language << " row " << row;
        }
        EXPECT_EQ(dialog.path_button->text(), QString::fromUtf8(c.browse));
        EXPECT_EQ(dialog.cancel_button->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(dialog.interval_input->minimum(), 1);
        EXPECT_EQ(dialog.interval_input->maximum(), 60);
        EXPECT_EQ(dialog.cursor_input->minimum(), 5);
        EXPECT_EQ(dialog.cursor_input->maximum(), 10000);
        // The count is required before item 2 is read: with three items the indexes are 0 to 2,
        // and the Chinese name is the last.
        ASSERT_EQ(dialog.language_combo->count(), 3);
        EXPECT_EQ(dialog.language_combo->itemText(2), QStringLiteral("中國人"));
        // QLabel derives from QFrame, so this search also returns the labels. The flag is or-ed
        // over all results, and one horizontal sunken line is enough.
        bool sunken_line = false;
        for (const QFrame* frame : dialog.findChildren<QFrame*>())
            sunken_line |= frame->frameShape() == QFrame::HLine && frame->frameShadow() == QFrame::Sunken;
        EXPECT_TRUE(sunken_line);
    }
}

// The style sheet is checked on two dialogs made from the same shell. The theme flag is switched
// between the constructions, so the second dialog has to pick it up when it is built.
TEST(SettingsDialog, ThemeStyleSheets) {
    DialogFixture f;
    SettingsDialog light(f.shell);
    // The match covers only the start of the rule, up to the text colour, so later properties may
    // change freely. Spaces and the case of the colour codes are part of the match.
    EXPECT_TRUE(light.styleSheet().contains("QPushButton { background-color: #E1E1E1; color: #000000;"));
    EXPECT_TRUE(light.styleSheet().contains("QLineEdit, QSpinBox, QComboBox"));
    f.shell.global_settings.is_dark_theme = true;
    SettingsDialog dark(f.shell);
    EXPECT_TRUE(dark.styleSheet().contains("QPushButton { background-color: #404040; color: #FFFFFF;"));
    EXPECT_TRUE(dark.styleSheet().contains("QPushButton:pressed { background-color: #606060; }"));
    EXPECT_TRUE(dark.styleSheet().contains("background-color: #3E3E42"));
}

// Values outside the spin boxes' ranges show at the nearest bound and OK stores what is
// shown; an unknown language shows (and stores) the first item.
TEST(SettingsDialog, ShownValuesAreTheAcceptedOnes) {
    // The first three fields are what set_settings receives, the last three what the dialog must
    // show and return. For example 90 minutes becomes 60 and a cursor of 20000 becomes 10000,
    // while 12 and 75 lie within the ranges and pass unchanged.
    struct Case {
        int interval, cursor;
        const char* language;
        int shown_interval, shown_cursor;
        const char* shown_language;
    };
    const Case cases[] = {
        {0, 3, "Deutsch", 1, 5, "Русский"},
        {90, 20000, "English", 60, 10000, "English"},
        {12, 75, "中國人", 12, 75, "中國人"},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        SettingsDialog dialog(f.shell);
        // The path has two blanks before it and one after, so the comparison with the bare path
        // further down fails unless the dialog trims it.
        dialog.set_settings({"  " + f.cwd.path() + " ", c.interval, c.cursor, QString::fromUtf8(c.language)});
        EXPECT_EQ(dialog.interval_input->value(), c.shown_interval);
        EXPECT_EQ(dialog.cursor_input->value(), c.shown_cursor);
        EXPECT_EQ(dialog.language_combo->currentText(), QString::fromUtf8(c.shown_language));
        QTest::mouseClick(dialog.ok_button, Qt::LeftButton);
        // Accepted is required before the values are read, as they are the result of a successful
        // OK. result() returns an int, hence the cast.
        ASSERT_EQ(dialog.result(), int(QDialog::Accepted)) << c.language;
        const SettingsValues v = dialog.get_settings();
        EXPECT_EQ(v.autosave_path, f.cwd.path());  // trimmed
        EXPECT_EQ(v.autosave_interval, c.shown_interval);
        EXPECT_EQ(v.cursor_size, c.shown_cursor);
        EXPECT_EQ(v.language, QString::fromUtf8(c.shown_language));
        // The folder exists, so OK asks nothing, and the numbers moved to their bounds are not
        // reported to the user either.
        EXPECT_TRUE(f.shell.boxes.empty());
    }
}

// Presses OK with four kinds of folder and compares the outcome in four places: the dialog's
// result, its visibility, the boxes shown in order and the folder on disk.
TEST(SettingsDialog, OkChecksTheFolder) {
    struct Case {
        const char* name;
        const char* folder;  // below the temporary folder; "" for blanks
        std::vector<Answer> answers;
        bool accepted;
        // The real path differs from run to run, so the expected texts carry {} and the full
        // folder path is put in just before the comparison.
        std::vector<const char*> boxes;  // "kind|title|text" with the path as {}
        bool folder_exists_after;
    };
    const Case cases[] = {
        {"blank", "", {}, false, {"warning|Предупреждение|Выберите папку для автосохранения"}, false},
        {"missing, no", "auto/save", {Answer::No},
         false, {"question|Создать папку?|Папка '{}' не существует.\nСоздать новую папку?"}, false},
        {"missing, yes", "auto/save", {Answer::Yes},
         true, {"question|Создать папку?|Папка '{}' не существует.\nСоздать новую папку?"}, true},
        {"under a file", "plain.txt/save", {Answer::Yes},
         false,
         {"question|Создать папку?|Папка '{}' не существует.\nСоздать новую папку?",
          "critical|Ошибка|Не удалось создать папку:\ncannot create the folder '{}'"},
         false},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        // An empty regular file is made in every case but matters only to the last one.
        // "plain.txt/save" needs a folder where this file stands, so creating it fails even after
        // the user answers Yes.
        QFile plain(f.cwd.file("plain.txt"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString folder = *c.folder ? f.cwd.file(QString::fromLatin1(c.folder)) : QString();
        // Answers have to be in place before OK is clicked, because the question is asked during
        // the click. The blank case needs none: it ends with the warning and never reaches the
        // question.
        f.shell.answers.assign(c.answers.begin(), c.answers.end());
        SettingsDialog dialog(f.shell);
        // Three blanks rather than an empty field, so the case also shows that a path made only of
        // spaces counts as no path.
        dialog.set_settings({*c.folder ? folder : QStringLiteral("   "), 5, 50, QStringLiteral("Русский")});
        // The dialog is shown without exec, since the visibility check below would mean nothing
        // for a dialog that was never on screen.
        dialog.show();
        QTest::mouseClick(dialog.ok_button, Qt::LeftButton);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.name;
        EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.name;  // a refusal keeps it open
        // The sizes must agree before the loop, which indexes the recorded boxes by the length of
        // the expected list.
        ASSERT_EQ(f.shell.boxes.size(), c.boxes.size()) << c.name;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            const FakeShell::Box& b = f.shell.boxes[i];
            EXPECT_EQ(b.kind + "|" + b.title + "|" + b.text, QString::fromUtf8(c.boxes[i]).replace("{}", folder))
                << c.name;
        }
        // "auto/save" is two levels deep and neither level exists at the start, so the Yes case
        // passes only if the parent folder is created as well.
        EXPECT_EQ(QFileInfo(folder).isDir(), c.folder_exists_after) << c.name;
        dialog.hide();
    }
}

// Clicks Browse twice with two scripted results taken in order: the first is a cancelled dialog,
// the second a chosen folder.
TEST(SettingsDialog, BrowseStartsAtTheFieldAndKeepsItOnCancel) {
    DialogFixture f;
    f.shell.global_settings.language = QStringLiteral("English");
    SettingsDialog dialog(f.shell);
    dialog.set_settings({QStringLiteral("/srv/auto"), 5, 50, QStringLiteral("English")});
    // An empty string is how Qt's folder dialog reports a cancel. The field must then keep
    // /srv/auto instead of being emptied.
    f.shell.directories = {QString(), QStringLiteral("/srv/chosen")};
    QTest::mouseClick(dialog.path_button, Qt::LeftButton);
    EXPECT_EQ(dialog.path_input->text(), QStringLiteral("/srv/auto"));
    QTest::mouseClick(dialog.path_button, Qt::LeftButton);
    EXPECT_EQ(dialog.path_input->text(), QStringLiteral("/srv/chosen"));
    // Two entries prove that both clicks opened a folder dialog, and the first one started at the
    // path in the field.
    ASSERT_EQ(f.shell.dialog_directories.size(), 2u);
    EXPECT_EQ(f.shell.dialog_directories[0], QStringLiteral("/srv/auto"));
}

// ---- File > Settings on the main window ---------------------------------------------------------

struct OpenSettingsTest : ::testing::Test {
    // Declared before the window so that it is destroyed after it: the folder is still there while
    // the window goes away.
    TempCwd cwd;
    std::unique_ptr<MainWindow> w;
    QStringList boxes;
    // Plays the user inside the settings dialog and returns whether it was accepted. Set it before
    // open_settings(), as calling an empty std::function throws.
    std::function<bool(SettingsDialog&)> dialog_script;

    // Makes a new window and puts its hooks in place, so nothing opens a modal loop. Hooks belong
    // to the window, which is why a second call has to install them again; the boxes list belongs
    // to the fixture and keeps its content.
    void build() {
        w = std::make_unique<MainWindow>();
        w->hooks.message = [this](QMessageBox::Icon icon, const QString& t, const QString& x, Qt::TextFormat) {
            boxes << QString(icon == QMessageBox::Warning ? "warning" : "information") + "|" + t + "|" + x;
        };
        // Any question gets its default answer and is not recorded.
        w->hooks.question = [](const QString&, const QString&, bool, Answer d) { return d; };
        w->hooks.settings_dialog = [this](SettingsDialog& d) { return dialog_script(d); };
    }
    // Fills the dialog as a user would and presses OK.
    static bool choose(SettingsDialog& d, const QString& path, int interval, int cursor, const QString& language) {
        d.path_input->setText(path);
        d.interval_input->setValue(interval);
        d.cursor_input->setValue(cursor);
        d.language_combo->setCurrentText(language);
        // A real click on OK runs the dialog's own folder check, so the path passed in should be
        // an existing folder if the choice is meant to go straight through.
        QTest::mouseClick(d.ok_button, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    }
};

// Follows one accepted change through every place it has to reach: the settings in memory, the
// canvas, the timer, the file, the report box, the menus and the toolbar.
TEST_F(OpenSettingsTest, OkAppliesWritesAndReportsInTheNewLanguage) {
    build();
    SettingsValues shown;
    dialog_script = [&](SettingsDialog& d) {
        // The values are copied before choose() overwrites the fields, so they are what the window
        // filled in, not what the user typed.
        shown = {d.path_input->text(), d.interval_input->value(), d.cursor_input->value(),
                 d.language_combo->currentText()};
        return choose(d, cwd.path(), 12, 80, QStringLiteral("English"));
    };
    w->open_settings();
    // Filled from the current values.
    EXPECT_EQ(shown.autosave_path, settings_file::defaults().autosave_path);
    EXPECT_EQ(shown.autosave_interval, 5);
    EXPECT_EQ(shown.cursor_size, 50);
    EXPECT_EQ(shown.language, QStringLiteral("Русский"));

    EXPECT_EQ(w->settings().cross_cursor_size, 80);
    EXPECT_EQ(w->drawing_widget()->cross_cursor_size, 80);
    // The timer counts in milliseconds: 12 minutes are 720000.
    EXPECT_EQ(w->autosave_timer()->interval(), 12 * 60 * 1000);
    EXPECT_TRUE(w->autosave_timer()->isActive());
    // Reading into a fresh object through the loader proves that the values are on disk and not
    // only in the window.
    GlobalSettings stored;
    settings_file::load_settings(stored);
    EXPECT_EQ(stored.autosave_path, cwd.path());
    EXPECT_EQ(stored.autosave_interval, 12);
    EXPECT_EQ(stored.cross_cursor_size, 80);
    EXPECT_EQ(stored.language, QStringLiteral("English"));
    // The dialog opened in Russian, yet the single box is in English, so the new language has to
    // be applied before the result is reported.
    EXPECT_EQ(boxes, QStringList{"information|Settings|Settings saved"});
    // Menus and toolbar in the new language; the title as it was.
    EXPECT_EQ(w->menu("file_menu")->title(), QStringLiteral("File"));
    EXPECT_EQ(w->main_toolbar()->fields().scale_label->text(), QStringLiteral(" Scale 1:"));
    EXPECT_EQ(w->main_toolbar()->lang_code_label()->text(), QStringLiteral("EN"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mirvel - Velmora v.2.0 Kovra"));
}

// The cursor field is edited before Cancel, so there is a changed value to throw away. 500 lies
// inside the 5 to 10000 range and would have been stored by OK.
TEST_F(OpenSettingsTest, CancelChangesNothing) {
    build();
    dialog_script = [](SettingsDialog& d) {
        d.cursor_input->setValue(500);
        QTest::mouseClick(d.cancel_button, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    };
    w->open_settings();
    EXPECT_EQ(w->settings().cross_cursor_size, 50);
    EXPECT_TRUE(boxes.isEmpty());
    // No file at all: neither building the window nor a cancelled dialog writes the settings.
    EXPECT_FALSE(QFile::exists(cwd.file(settings_file::file_name())));
}

// A settings file that cannot be written is reported instead of "saved"; the values apply.
TEST_F(OpenSettingsTest, FailedWriteShowsTheWarning) {
    // languages and texts are paired by index. Each text is only the start of the box; the cause
    // of the failure comes after the line break.
    const char* languages[] = {"Русский", "English", "中國人"};
    const char* texts[] = {"warning|Предупреждение|Не удалось сохранить настройки:\n",
                           "warning|Warning|Failed to save settings:\n", "warning|警告|無法保存設置：\n"};
    // A folder where the file should be: no file can be written there.
    ASSERT_TRUE(QDir().mkpath(cwd.file(settings_file::file_name())));
    // Each pass builds a new window, so the language chosen in the previous pass is not carried
    // over in memory. The boxes have to be cleared by hand because they live in the fixture.
    for (int l = 0; l < 3; ++l) {
        build();
        boxes.clear();
        dialog_script = [&](SettingsDialog& d) {
            return choose(d, cwd.path(), 7, 33, QString::fromUtf8(languages[l]));
        };
        w->open_settings();
        // Exactly one box: the warning replaces the "saved" message and does not come in addition
        // to it. The check also guards the boxes[0] reads below.
        ASSERT_EQ(boxes.size(), 1) << languages[l];
        EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8(texts[l]))) << boxes[0].toStdString();
        EXPECT_GT(boxes[0].size(), QString::fromUtf8(texts[l]).size());  // the reason follows
        EXPECT_EQ(w->settings().cross_cursor_size, 33);
        EXPECT_EQ(w->drawing_widget()->cross_cursor_size, 33);
        // 7 minutes are 420000 ms. The timer, the cursor and the toolbar language follow the
        // choice although nothing reached the disk.
        EXPECT_EQ(w->autosave_timer()->interval(), 7 * 60 * 1000);
        EXPECT_EQ(w->main_toolbar()->lang_code_label()->text(),
                  QString::fromLatin1(l == 0 ? "RU" : l == 1 ? "EN" : "ZH"));
    }
}

}  // namespace
