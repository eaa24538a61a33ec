// The toolbar's three property fields: edits write the properties, the window's values
// come back into the fields, and the labels are the fields' buddies.
#include "actions/app_context.h"
#include "gui/toolbar/property_fields.h"
#include "support/fake_shell.h"

#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Member order matters: the context is built from the document, shell and canvas, and the toolbar
// from the window, so these must be declared first.
struct Fixture {
    ProjectDocument doc;
    FakeShell shell;
    FakeCanvas canvas;
    AppContext ctx{doc, shell, canvas};
    QMainWindow window;
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Main Toolbar"));
    PropertyFields::Set set;

    // Kept apart from construction, so a test can set properties, language and theme beforehand;
    // the fields take them over when they are added. Each call to add() fills in its own part of
    // the set.
    void install() {
        for (auto field : {PropertyFields::Field::Scale, PropertyFields::Field::Height,
                           PropertyFields::Field::Step})
            PropertyFields::add(toolbar, ctx, field, set);
    }
};

}  // namespace

TEST(PropertyFieldsOnToolbar, EditsWriteThePropertiesAndSyncShowsThem) {
    Fixture f;
    f.doc.properties.survey_scale = QStringLiteral("500");
    f.install();
    QLineEdit* scale = f.set.scale_input;
    QLineEdit* height = f.set.height_input;
    QLineEdit* step = f.set.step_input;
    // Stops the test here if a field was not created, before the pointers are used.
    ASSERT_TRUE(scale && height && step);
    EXPECT_EQ(scale->text(), QStringLiteral("500"));
    EXPECT_EQ(scale->width(), 50);
    EXPECT_EQ(f.set.scale_label->text(), QStringLiteral(" М 1:"));
    EXPECT_EQ(f.set.scale_label->buddy(), scale);
    EXPECT_EQ(f.set.step_label->buddy(), step);
    EXPECT_EQ(height->toolTip(), QStringLiteral("Высота сечения рельефа, м"));
    EXPECT_TRUE(f.toolbar->isAncestorOf(scale));

    // cleared: the last non-empty text stays; letters are stored as typed
    scale->clear();
    EXPECT_EQ(f.doc.properties.survey_scale, QStringLiteral("500"));
    // Types character by character into the emptied field. The blanks around the number are
    // dropped on the way to the properties, so " 2000 " is stored as "2000".
    QTest::keyClicks(scale, QStringLiteral(" 2000 "));
    EXPECT_EQ(f.doc.properties.survey_scale, QStringLiteral("2000"));
    // setText() emits textChanged but not textEdited, so a change made by code is written to the
    // properties too, and no check for a number stops it.
    height->setText(QStringLiteral("abc"));
    EXPECT_EQ(f.doc.properties.contour_height, QStringLiteral("abc"));

    ProjectProperties p;
    p.thick_contour_step = QStringLiteral("10");
    // Sync sets the three fields, and each changed text is written on to the document. That is why
    // the contour height goes from "abc" back to the default "0.5", although only the step was set
    // in p.
    PropertyFields::sync(f.set, p);
    EXPECT_EQ(step->text(), QStringLiteral("10"));
    EXPECT_EQ(f.doc.properties.thick_contour_step, QStringLiteral("10"));
    EXPECT_EQ(f.doc.properties.contour_height, QStringLiteral("0.5"));

    // the properties dialog's first step takes the fields' texts, blanks aside
    ProjectProperties q;
    step->setText(QStringLiteral("  "));
    // The step field holds only blanks, so q keeps its default "5". The scale field was set to
    // "1000" by the sync above.
    PropertyFields::store_into(f.set, q);
    EXPECT_EQ(q.survey_scale, QStringLiteral("1000"));
    EXPECT_EQ(q.thick_contour_step, QStringLiteral("5"));
}

TEST(PropertyFieldsOnToolbar, TextsFollowTheLanguageAndFieldsStayLight) {
    const char* languages[] = {"Русский", "English", "中國人"};
    const char* labels[][3] = {{" М 1:", " Выс. сеч., м:", " Утолщ., м:"},
                               {" Scale 1:", " Contour, m:", " Index, m:"},
                               {" 比例 1:", " 等高距, 米:", " 加粗, 米:"}};
    const char* tips[][3] = {
        {"Масштаб чертежа (например, 1000)", "Высота сечения рельефа, м", "Шаг утолщённых горизонталей, м"},
        {"Drawing scale (e.g., 1000)", "Contour interval, m", "Index contour step, m"},
        {"圖紙比例 (例如 1000)", "等高距 (米)", "加粗等高線步距 (米)"}};
    for (int l = 0; l < 3; ++l) {
        // A new fixture for each language, with the settings made before install(), since texts
        // and colours are chosen when the fields are added.
        Fixture f;
        f.shell.global_settings.language = QString::fromUtf8(languages[l]);
        f.shell.global_settings.is_dark_theme = (l == 2);
        f.install();
        // Same order as the table columns: scale, height, step.
        const QLabel* label[] = {f.set.scale_label, f.set.height_label, f.set.step_label};
        const QLineEdit* input[] = {f.set.scale_input, f.set.height_input, f.set.step_input};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(label[i]->text(), QString::fromUtf8(labels[l][i])) << languages[l];
            EXPECT_EQ(input[i]->toolTip(), QString::fromUtf8(tips[l][i])) << languages[l];
            // One expected style for the three rounds, the dark one included; only the label
            // colour below depends on the theme.
            EXPECT_EQ(input[i]->styleSheet(),
                      QStringLiteral("font-size: 9pt; color: #000000; background-color: #FFFFFF; "
                                     "border: 1px solid #CCCCCC; padding: 2px;"));
            EXPECT_EQ(label[i]->styleSheet(), l == 2 ? QStringLiteral("font-size: 9pt; color: #FFFFFF;")
                                                     : QStringLiteral("font-size: 9pt; color: #000000;"));
        }
    }
}
