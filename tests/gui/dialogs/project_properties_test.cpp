// The project properties dialog: its checks, its result and its fields, without exec.
#include "actions/app_context.h"
#include "core/support/local_clock.h"
#include "gui/dialogs/project_properties_dialog.h"
#include "support/fake_shell.h"
#include "support/temp_cwd.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Answer = ShellPort::Answer;

// ctx refers to doc, shell and canvas, so it must be declared after them. Changes made through ctx
// can then be read directly from those members.
struct Fixture {
    TempCwd cwd;
    ProjectDocument doc;
    FakeShell shell;
    FakeCanvas canvas;
    AppContext ctx{doc, shell, canvas};

    // Passes every check: the folder exists, so no question is asked. The blanks around the name
    // and the scale are there to show trimming.
    ProjectPropertiesValues valid() const {
        return {QStringLiteral("  Участок 5 "), cwd.path(), QStringLiteral(" 500 "), QStringLiteral("0.25"),
                QStringLiteral("1")};
    }
};

}  // namespace

TEST(ProjectPropertiesChecks, RefusalsInOrder) {
    struct Case {
        // Because empty means "keep the valid value", a truly empty field cannot be expressed
        // here; the rows use blanks instead.
        ProjectPropertiesValues change;  // fields that are non-empty replace the valid ones
        const char* text;
    };
    // Each row breaks a single field, so the text of the box identifies the check that refused it.
    // Names with a slash or backslash, the names "." and "..", and a name containing a null
    // character are all refused alike. For numbers, "inf" and "nan" are refused although they can
    // be parsed as doubles, "0,5" because of its comma, and "1e999" because it overflows. Only the
    // start of each message is given.
    const Case cases[] = {
        {{QStringLiteral("   "), {}, {}, {}, {}}, "Введите имя проекта"},
        {{QStringLiteral("a/b"), {}, {}, {}, {}}, "Имя проекта не может"},
        {{QStringLiteral("a\\b"), {}, {}, {}, {}}, "Имя проекта не может"},
        {{QStringLiteral(".."), {}, {}, {}, {}}, "Имя проекта не может"},
        {{QStringLiteral("."), {}, {}, {}, {}}, "Имя проекта не может"},
        {{QStringLiteral("x") + QChar(0), {}, {}, {}, {}}, "Имя проекта не может"},
        {{{}, QStringLiteral("  "), {}, {}, {}}, "Выберите папку проекта"},
        {{{}, {}, QStringLiteral("1:500"), {}, {}}, "Масштаб съемки должен быть числом"},
        {{{}, {}, QStringLiteral("inf"), {}, {}}, "Масштаб съемки должен быть числом"},
        {{{}, {}, {}, QStringLiteral("nan"), {}}, "Высота сечения должна быть числом"},
        {{{}, {}, {}, QStringLiteral("0,5"), {}}, "Высота сечения должна быть числом"},
        {{{}, {}, {}, {}, QStringLiteral("1e999")}, "Шаг утолщенных горизонталей должен быть числом"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each row keeps the box count exact: one refusal shows one box.
        Fixture f;
        ProjectPropertiesValues v = f.valid();
        if (!c.change.name.isEmpty()) v.name = c.change.name;
        if (!c.change.folder.isEmpty()) v.folder = c.change.folder;
        if (!c.change.scale.isEmpty()) v.scale = c.change.scale;
        if (!c.change.contour_height.isEmpty()) v.contour_height = c.change.contour_height;
        if (!c.change.thick_contour_step.isEmpty()) v.thick_contour_step = c.change.thick_contour_step;
        EXPECT_FALSE(validate_project_properties(v, f.shell, DialogLanguage::Russian)) << c.text;
        ASSERT_EQ(f.shell.boxes.size(), 1u) << c.text;
        EXPECT_EQ(f.shell.boxes[0].kind, QStringLiteral("warning"));
        EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("Предупреждение"));
        EXPECT_TRUE(f.shell.boxes[0].text.startsWith(QString::fromUtf8(c.text))) << f.shell.boxes[0].text.toStdString();
    }
    // the refused-name warning exists in all three languages
    for (DialogLanguage lang : {DialogLanguage::English, DialogLanguage::Chinese}) {
        Fixture f;
        ProjectPropertiesValues v = f.valid();
        // Holds both dots and a slash, so it is refused in any language; only the wording of the
        // warning differs.
        v.name = QStringLiteral("../x");
        EXPECT_FALSE(validate_project_properties(v, f.shell, lang));
        ASSERT_EQ(f.shell.boxes.size(), 1u);
        EXPECT_TRUE(f.shell.boxes[0].text.startsWith(lang == DialogLanguage::English
                                                         ? QStringLiteral("The project name must not")
                                                         : QStringLiteral("項目名稱不能")));
    }
}

TEST(ProjectPropertiesChecks, AcceptedValuesAreTrimmedAndZeroPasses) {
    Fixture f;
    ProjectPropertiesValues v = f.valid();
    // Numbers are checked but handed on as trimmed text, not reformatted: " -0 " comes back as
    // "-0", and zero counts as a valid height.
    v.contour_height = QStringLiteral(" -0 ");
    const auto r = validate_project_properties(v, f.shell, DialogLanguage::Russian);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, QStringLiteral("Участок 5"));
    EXPECT_EQ(r->scale, QStringLiteral("500"));
    EXPECT_EQ(r->contour_height, QStringLiteral("-0"));
    EXPECT_TRUE(f.shell.boxes.empty());
}

TEST(ProjectPropertiesChecks, MissingFolder) {
    Fixture f;
    ProjectPropertiesValues v = f.valid();
    // Two levels are missing, so creating the folder must create its parent as well.
    v.folder = f.cwd.file(QStringLiteral("новая/папка"));
    // No: the dialog stays open, nothing is made
    f.shell.answers.push_back(Answer::No);
    EXPECT_FALSE(validate_project_properties(v, f.shell, DialogLanguage::English));
    // The question is recorded in boxes like a warning, so a single entry means that no error box
    // followed the No.
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("Create folder?"));
    EXPECT_EQ(f.shell.boxes[0].text,
              QStringLiteral("Folder '") + v.folder + QStringLiteral("' does not exist.\nCreate a new folder?"));
    EXPECT_FALSE(QFileInfo::exists(v.folder));

    // Yes: made with its parents before the numbers are checked, so it stays made
    f.shell.boxes.clear();
    // The answer must be queued before the call, since the question is asked inside it. The bad
    // scale then makes validation fail after the folder step has already taken effect.
    f.shell.answers.push_back(Answer::Yes);
    v.scale = QStringLiteral("abc");
    EXPECT_FALSE(validate_project_properties(v, f.shell, DialogLanguage::English));
    EXPECT_TRUE(QFileInfo(v.folder).isDir());
    // The question comes first in the list, so the refusal of the number is the last entry.
    EXPECT_EQ(f.shell.boxes.back().text, QStringLiteral("Survey scale must be a number"));

    // a folder that cannot be made
    f.shell.boxes.clear();
    // A plain file cannot have children, so creating "file/sub" fails whatever the user's
    // permissions are.
    QFile blocker(f.cwd.file(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    v.folder = f.cwd.file(QStringLiteral("file/sub"));
    v.scale = QStringLiteral("500");
    f.shell.answers.push_back(Answer::Yes);
    EXPECT_FALSE(validate_project_properties(v, f.shell, DialogLanguage::English));
    EXPECT_EQ(f.shell.boxes.back().kind, QStringLiteral("critical"));
    EXPECT_TRUE(f.shell.boxes.back().text.startsWith(QStringLiteral("Failed to create folder:\n")));
}

TEST(ProjectPropertiesApply, WritesThePropertiesAndTheWindow) {
    Fixture f;
    // The values go straight to the apply step, without validation, and arrive in the document
    // unchanged.
    apply_project_properties(f.ctx, {QStringLiteral("Участок"), QStringLiteral("/srv/p"), QStringLiteral("500"),
                                     QStringLiteral("0.25"), QStringLiteral("1")});
    EXPECT_EQ(f.doc.properties.project_name, QStringLiteral("Участок"));
    EXPECT_EQ(f.doc.properties.project_folder, QStringLiteral("/srv/p"));
    EXPECT_EQ(f.doc.properties.survey_scale, QStringLiteral("500"));
    EXPECT_EQ(f.doc.properties.contour_height, QStringLiteral("0.25"));
    EXPECT_EQ(f.doc.properties.thick_contour_step, QStringLiteral("1"));
    EXPECT_EQ(f.shell.titles.last(), QStringLiteral("Mirvel - Velmora v.2.01 - Участок"));
    EXPECT_EQ(f.shell.project_labels.last(), QStringLiteral("Участок"));
    // Each part of the window is updated exactly once. Applying properties does not mark the
    // project as changed and does not redraw the canvas.
    EXPECT_EQ(f.shell.property_field_syncs, 1);
    EXPECT_EQ(f.shell.settings_saves, 1);
    EXPECT_EQ(f.shell.menu_state_updates, 1);
    EXPECT_FALSE(f.doc.project_dirty);
    EXPECT_EQ(f.canvas.refreshes, 0);

    // the placeholder name opens no project: no settings written
    Fixture g;
    apply_project_properties(g.ctx, {QStringLiteral("Новый проект"), QStringLiteral("/srv/p"), QStringLiteral("1"),
                                     QStringLiteral("1"), QStringLiteral("1")});
    EXPECT_EQ(g.shell.settings_saves, 0);
    EXPECT_EQ(g.shell.menu_state_updates, 1);
}

TEST(ProjectPropertiesInitial, ProposesANameForPlaceholders) {
    // A fixed time makes the proposed name predictable. Its parts are padded to two digits: 5
    // March 2024, 07:08:09 gives 20240305_070809.
    const LocalDateTime when{2024, 3, 5, 7, 8, 9, 0};
    ProjectProperties p;
    // The placeholder is recognised in all three languages, whatever the current one is, and a
    // blank name is treated the same way.
    for (const char* name : {"New project", "Новый проект", "新項目", "  "}) {
        p.project_name = QString::fromUtf8(name);
        EXPECT_EQ(initial_project_properties(p, when).name, QStringLiteral("Project_20240305_070809")) << name;
    }
    p.project_name = QStringLiteral("Мой");
    p.survey_scale = QStringLiteral("2000");
    const ProjectPropertiesValues v = initial_project_properties(p, when);
    EXPECT_EQ(v.name, QStringLiteral("Мой"));
    // p.project_folder is still empty at this point, so the default is proposed; the folder set
    // further down is kept as it is.
    EXPECT_EQ(v.folder, default_project_folder());
    EXPECT_TRUE(v.folder.endsWith(QStringLiteral("/Mirvel/Project")));
    EXPECT_EQ(v.scale, QStringLiteral("2000"));
    p.project_folder = QStringLiteral("/here");
    EXPECT_EQ(initial_project_properties(p, when).folder, QStringLiteral("/here"));
}

TEST(ProjectPropertiesDialogWidget, FieldsTextsAndOk) {
    Fixture f;
    // The language has to be set before the dialog is built, because its texts are expected right
    // after construction.
    f.shell.global_settings.language = QStringLiteral("English");
    ProjectPropertiesDialog dialog(f.ctx);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Project Properties"));
    EXPECT_EQ(dialog.size(), QSize(500, 300));
    EXPECT_EQ(dialog.ok_button->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.cancel_button->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.folder_button->text(), QStringLiteral("Browse..."));
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Index contour step, m:")));
    EXPECT_EQ(dialog.scale_input->text(), QStringLiteral("1000"));  // fresh defaults
    EXPECT_EQ(dialog.folder_input->text(), default_project_folder());

    // Browse: the chooser starts at the field's folder; cancelling keeps the field
    dialog.folder_input->setText(f.cwd.path());
    // No directory is queued in the fake shell, which stands for a cancelled chooser.
    dialog.browse_folder();
    EXPECT_EQ(f.shell.dialog_directories.back(), f.cwd.path());
    EXPECT_EQ(dialog.folder_input->text(), f.cwd.path());
    // The trailing slash names the same folder but a different text, so the check can tell that
    // the field was rewritten with the chooser's answer.
    f.shell.directories.push_back(f.cwd.path() + QStringLiteral("/"));
    dialog.browse_folder();
    EXPECT_EQ(dialog.folder_input->text(), f.cwd.path() + QStringLiteral("/"));

    // OK with a blank name keeps the dialog open; with good values it accepts
    dialog.name_input->setText(QStringLiteral(" "));
    QTest::mouseClick(dialog.ok_button, Qt::LeftButton);
    // 0 is the result of a dialog that has not been closed, but also the value of Rejected, so the
    // warning below is what shows that the click ran the checks.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(f.shell.boxes.back().text, QStringLiteral("Enter project name"));
    dialog.name_input->setText(QStringLiteral("  Plot 7 "));
    QTest::mouseClick(dialog.ok_button, Qt::LeftButton);
    // The folder field still holds the existing directory chosen above, so no question about
    // creating it gets in the way.
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // The dialog returns the trimmed name, not the raw text of the field.
    EXPECT_EQ(dialog.get_project_properties().name, QStringLiteral("Plot 7"));

    // Chinese and Russian texts by the dialog's own rule
    f.shell.global_settings.language = QStringLiteral("中國人");
    ProjectPropertiesDialog zh(f.ctx);
    EXPECT_EQ(zh.windowTitle(), QStringLiteral("項目屬性"));
    // A language the dialog has no texts for falls back to Russian.
    f.shell.global_settings.language = QStringLiteral("Deutsch");
    ProjectPropertiesDialog ru(f.ctx);
    EXPECT_EQ(ru.windowTitle(), QStringLiteral("Свойства проекта"));
}
