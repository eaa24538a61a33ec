/*
 * Runs menu_file_save_dxf against a fake shell and checks the written file, the status messages
 * and the message box. A test queues the dialog's answer as a path and filter pair in
 * shell.save_file_choices, calls the handler with ctx, then looks at what the shell recorded. With
 * nothing queued the dialog counts as cancelled, so an answer has to be pushed before a call that
 * should save. Recorded boxes pile up from call to call, which is why the loops that look at
 * boxes[0] clear them first.
 */
#include "actions/dxf_export_handler.h"

#include "support/app_fixture.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The members used without a declaration here (shell, doc, ctx, folder, add) come from
// OpenAppFixture. gtest builds a new fixture object for each test, so queued answers and recorded
// boxes do not carry over.
struct SaveDxf : ::testing::Test, OpenAppFixture {
    SaveDxf() { add(QStringLiteral("1"), 10, 20, 5.0); }

    QString target(const QString& name = QStringLiteral("plan.dxf")) {
        return QDir(folder.path()).filePath(name);
    }
    // The $ACADVER of a written file.
    static QString version_of(const QString& path) {
        // Text DXF alternates group code lines and value lines: after the $ACADVER line comes a
        // code line and then the version, hence i + 2. The match is exact, so a line ending in
        // "\r" would not be found.
        const QList<QByteArray> lines = test_files::read_all(path).split('\n');
        for (int i = 0; i + 2 < lines.size(); ++i)
            if (lines[i] == "$ACADVER")
                return QString::fromLatin1(lines[i + 2]);
        // A missing file or variable gives an empty string, which equals none of the expected
        // versions.
        return {};
    }
};

}  // namespace

TEST_F(SaveDxf, TheChosenFilterPicksTheVersion) {
    struct Case {
        const char* language;
        const char* filter;
        const char* acadver;
    };
    // The year in the filter text decides the version in each language. The last two rows hold no
    // year and fall back to AC1024, the same result as for 2010.
    const Case cases[] = {
        {"Русский", "DXF файлы 2010 (*.dxf)", "AC1024"},
        {"Русский", "DXF файлы 2007 (*.dxf)", "AC1021"},
        {"English", "DXF files 2004 (*.dxf)", "AC1018"},
        {"English", "DXF files 2000 (*.dxf)", "AC1015"},
        {"中文", "DXF 文件 2000 (*.dxf)", "AC1015"},
        {"English", "", "AC1024"},              // a dialog that reports no filter
        {"English", "All files (*)", "AC1024"}, // a filter without a year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        shell.global_settings.language = QString::fromUtf8(c.language);
        // The rows share one target, so each save has to replace the file before it: if the first
        // file stayed, the second row would still read AC1024.
        shell.save_file_choices.push_back({target(), QString::fromUtf8(c.filter)});
        menu_file_save_dxf(ctx);
        EXPECT_EQ(version_of(target()), QString::fromLatin1(c.acadver));
    }
    // The dialog: its title, start file and the four filters in the current language.
    ASSERT_EQ(shell.save_file_choice_calls.size(), std::size(cases));
    // Each pass opens one dialog, so the recorded calls have the same indexes as the cases: 0 is a
    // Russian row, 4 the Chinese one.
    const auto& ru = shell.save_file_choice_calls[0];
    EXPECT_EQ(ru.caption, QStringLiteral("Сохранить DXF"));
    // The suggested name is site.dxf while the queued answers say plan.dxf, so the start file is
    // checked apart from the chosen one.
    EXPECT_EQ(ru.directory, QDir(folder.path()).filePath(QStringLiteral("site.dxf")));
    EXPECT_EQ(ru.filter, QStringLiteral("DXF файлы 2010 (*.dxf);;DXF файлы 2007 (*.dxf);;DXF файлы 2004 "
                                        "(*.dxf);;DXF файлы 2000 (*.dxf)"));
    const auto& zh = shell.save_file_choice_calls[4];
    EXPECT_EQ(zh.caption, QStringLiteral("保存 DXF"));
    EXPECT_TRUE(zh.filter.startsWith(QStringLiteral("DXF 文件 2010 (*.dxf);;")));
}

TEST_F(SaveDxf, SuccessIsReportedInTheStatusBarAndABox) {
    shell.global_settings.language = QStringLiteral("English");
    shell.save_file_choices.push_back({target(), QStringLiteral("DXF files 2010 (*.dxf)")});
    menu_file_save_dxf(ctx);
    // Guards the index size() - 2 below. Only the last two messages are compared, so earlier ones
    // may exist.
    ASSERT_GE(shell.statuses.size(), 2);
    EXPECT_EQ(shell.statuses[shell.statuses.size() - 2], QStringLiteral("Saving DXF..."));
    EXPECT_EQ(shell.last_status(), QStringLiteral("DXF saved: ") + target());
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, QStringLiteral("information"));
    EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Save DXF"));
    EXPECT_EQ(shell.boxes[0].text, QStringLiteral("File saved successfully:\n") + target());
    EXPECT_TRUE(QFileInfo(target()).size() > 0);
    // Saving a DXF is an export and must not mark the project as changed.
    EXPECT_FALSE(doc.project_dirty);
}

TEST_F(SaveDxf, RefusedPatternsAddALineToTheBox) {
    // At scale 1, squares with sides of 100000 get no pattern. Two such areas give the 2 in each
    // expected line.
    doc.properties.survey_scale = QStringLiteral("1");
    for (int i = 0; i < 2; ++i) {
        AreaSymbol area;
        // Only the first element names std::pair: the list's type is deduced from it and the other
        // braces convert to it. The pairs hold e before n, while make_point takes n first.
        for (auto [e, n] : {std::pair{0.0, 0.0}, {1e5, 0.0}, {1e5, 1e5}, {0.0, 1e5}})
            area.contour.push_back(make_point(QString(), n, e, 0.0));
        doc.stone_areas.push_back(area);
    }
    const struct {
        const char* language;
        const char* line;
    } cases[] = {
        {"Русский", "\nУзоры не построены для 2 площадей (слишком мелкий масштаб)."},
        {"English", "\nPatterns skipped for 2 areas (scale too small)."},
        {"中文", "\n2 個區域未生成圖案（比例尺過小）。"},
    };
    for (const auto& c : cases) {
        shell.boxes.clear();
        shell.global_settings.language = QString::fromUtf8(c.language);
        shell.save_file_choices.push_back({target(), QString()});
        menu_file_save_dxf(ctx);
        ASSERT_EQ(shell.boxes.size(), 1u);
        // The line comes after the usual success text, so only the end of the box is compared.
        EXPECT_TRUE(shell.boxes[0].text.endsWith(QString::fromUtf8(c.line))) << shell.boxes[0].text.toStdString();
    }
}

TEST_F(SaveDxf, CancelOrNoProjectWritesNothing) {
    menu_file_save_dxf(ctx);  // the empty queue cancels
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_TRUE(shell.statuses.isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);

    // A project that still has the default name counts as not open, and the handler warns before
    // it shows the dialog.
    doc.properties.project_name = default_project_name();
    // A usable answer is queued on purpose: a handler without the project check would write the
    // file and fail the last expectation.
    shell.save_file_choices.push_back({target(), QString()});
    menu_file_save_dxf(ctx);
    EXPECT_TRUE(shell.save_file_choice_calls.size() == 1u);  // no second dialog
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, QStringLiteral("warning"));
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(SaveDxf, FailuresGetTheErrorBoxAndLeaveNoFile) {
    shell.global_settings.language = QStringLiteral("English");
    // The folder "gone" is never created, so the file cannot be opened for writing.
    const QString missing = QDir(folder.path()).filePath(QStringLiteral("gone/plan.dxf"));
    shell.save_file_choices.push_back({missing, QString()});
    menu_file_save_dxf(ctx);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, QStringLiteral("critical"));
    EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(shell.boxes[0].text.startsWith(QStringLiteral("Failed to save DXF: "))) << shell.boxes[0].text.toStdString();
    // The box must add a reason after the prefix; its wording is left open.
    EXPECT_GT(shell.boxes[0].text.size(), QStringLiteral("Failed to save DXF: ").size());
    EXPECT_EQ(shell.last_status(), QStringLiteral("Saving DXF..."));  // the saving message stays
    EXPECT_FALSE(QFile::exists(missing));

    // A folder without write permission (as root, a read-only system folder).
    QString locked = QDir(folder.path()).filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("locked")));
    // Read and execute without write: the folder can be entered, but no file can be created in it.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(locked).isWritable())
        locked = QStringLiteral("/sys");
    for (const char* language : {"Русский", "English", "中文"}) {
        shell.boxes.clear();
        shell.global_settings.language = QString::fromUtf8(language);
        shell.save_file_choices.push_back({locked + QStringLiteral("/plan.dxf"), QString()});
        menu_file_save_dxf(ctx);
        ASSERT_EQ(shell.boxes.size(), 1u);
        // tr picks by the current language, so it has to run after the language is set in this
        // pass. Its arguments are in the order Russian, English, Chinese.
        const QString expected = shell.tr(QStringLiteral("Не удалось сохранить DXF: Нет прав записи в выбранную папку."),
                                          QStringLiteral("Failed to save DXF: No write permission for the selected folder."),
                                          QStringLiteral("無法保存 DXF：沒有對所選文件夾的寫入權限。"));
        EXPECT_EQ(shell.boxes[0].text, expected);
    }
    EXPECT_FALSE(QFile::exists(locked + QStringLiteral("/plan.dxf")));
    // The path is built anew because locked may point to /sys by now; write access goes back to
    // the folder made by the test.
    QFile::setPermissions(QDir(folder.path()).filePath(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
