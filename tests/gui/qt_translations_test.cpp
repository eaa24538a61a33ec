// Qt's own texts follow the interface language: standard buttons and file dialogs.
#include "gui/main_window.h"
#include "gui/qt_translations.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The box is built anew on each call, so its text comes from the translation in force at that
// moment. The mnemonic mark is removed, so "&Yes" compares as "Yes".
QString yes_button_text() {
    QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&'));
}

// Only Qt's own widget dialog has QLabel children to search, hence DontUseNativeDialog. A partial
// match is enough, so a trailing colon in a label does no harm.
bool file_dialog_shows(const QString& text) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().remove(QLatin1Char('&')).contains(text))
            return true;
    return false;
}

TEST(QtTranslations, CatalogueByTheMenusRule) {
    EXPECT_EQ(qt_translations::catalogue_name("Русский"), QString("qtbase_ru"));
    EXPECT_EQ(qt_translations::catalogue_name("English"), QString());
    EXPECT_EQ(qt_translations::catalogue_name("  english "), QString());
    EXPECT_EQ(qt_translations::catalogue_name("中國人"), QString("qtbase_zh_TW"));
    // A name outside the known languages gets the Russian catalogue, not an empty name.
    EXPECT_EQ(qt_translations::catalogue_name("Deutsch"), QString("qtbase_ru"));
}

TEST(QtTranslations, StandardButtonsAndFileDialogsSpeakTheLanguage) {
    ASSERT_TRUE(qt_translations::apply("Русский"));
    EXPECT_EQ(yes_button_text(), QString("Да"));
    EXPECT_TRUE(file_dialog_shows("Имя файла"));
    ASSERT_TRUE(qt_translations::apply("中國人"));
    EXPECT_EQ(yes_button_text(), QString("是(Y)"));
    // English has no catalogue, so "Yes" comes back only if apply() also drops the Chinese one
    // loaded before.
    ASSERT_TRUE(qt_translations::apply("English"));
    EXPECT_EQ(yes_button_text(), QString("Yes"));
    EXPECT_TRUE(file_dialog_shows("File name"));
}

TEST(QtTranslations, TheWindowLoadsThemAtStartAndAtEveryLanguageChange) {
    TempCwd cwd;
    // Starting from English proves that the "Да" below comes from the window's constructor, not
    // from an earlier test.
    qt_translations::apply("English");
    MainWindow w;
    EXPECT_EQ(yes_button_text(), QString("Да"));  // the default language
    w.cycle_language();
    EXPECT_EQ(yes_button_text(), QString("Yes"));
    w.cycle_language();
    EXPECT_EQ(yes_button_text(), QString("是(Y)"));
    w.cycle_language();
    EXPECT_EQ(yes_button_text(), QString("Да"));
}

}  // namespace
