// The golden files of Save and Save As.

#include "actions/project_lifecycle.h"
#include "support/app_fixture.h"
#include "support/golden_project.h"
#include "support/temp_cwd.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace golden_project;
using test_files::read_all;

namespace {
// Holds no temporary folder. Each test declares its TempCwd first, so that the folder outlives the
// document and the fakes.
struct Fixture {
    ProjectDocument doc;
    FakeShell shell;
    FakeCanvas canvas;
    AppContext ctx{doc, shell, canvas};
};
}  // namespace

// ---- golden files --------------------------------------------------------------------

TEST(ProjectGolden, SaveWritesTheExpectedBytes) {
    TempCwd cwd;
    // The file records when it was created, so the clock has to stay fixed during the save for the
    // bytes to match.
    FixedClock clock(kWhen);
    Fixture f;
    // The folder does not exist yet, so Save has to create both levels, here with non-ASCII names.
    const QString folder = cwd.file(QStringLiteral("Проекты/Тест"));
    fill_golden_document(f.doc, folder);
    // View switches are stored in the project file, so they must be set before saving.
    f.shell.toggles = golden_toggles();
    f.doc.project_dirty = true;

    ASSERT_TRUE(save_project(f.ctx));
    const QString path = folder + QStringLiteral("/Тест.json");
    // The folder is passed along because it is part of the comparison and changes with every
    // temporary directory.
    EXPECT_EQ(read_all(path), golden("project_golden_save.json", folder));
    EXPECT_FALSE(f.doc.project_dirty);
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("Сохранение завершено"));
    EXPECT_EQ(f.shell.boxes[0].text, QStringLiteral("Проект успешно сохранен:\n") + path);
}

TEST(ProjectGolden, SaveAsWritesTheExpectedBytesAndTakesTheNewIdentity) {
    TempCwd cwd;
    FixedClock clock(kWhen);
    Fixture f;
    // Folder and name both differ from the chosen path, so the checks below show that each was
    // replaced.
    fill_golden_document(f.doc, QStringLiteral("/elsewhere"));
    f.doc.properties.project_name = QStringLiteral("Старое имя");
    f.shell.toggles = golden_toggles();
    f.shell.global_settings.autosave_path = QStringLiteral("/home/user/Загрузки/AutoSave");
    f.shell.global_settings.autosave_interval = 7;
    f.shell.global_settings.cross_cursor_size = 50;
    const QString folder = cwd.file(QStringLiteral("каталог"));
    // Unlike Save, Save As does not create the folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Тест.json");
    f.shell.save_file_names.push_back(path);

    ASSERT_TRUE(save_project_as(f.ctx));
    EXPECT_EQ(read_all(path), golden("project_golden_save_as.json", folder));
    EXPECT_EQ(f.doc.properties.project_name, QStringLiteral("Тест"));
    EXPECT_EQ(f.doc.properties.project_folder, folder);
    EXPECT_EQ(f.shell.titles.last(), QStringLiteral("Mirvel - Velmora v.2.01 - Тест"));
    // A single box means that no overwrite question came before the success message.
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].text, QStringLiteral("Проект успешно сохранен как:\n") + path);
}
