/*
 * Checks the handlers that import points from text, DXF and GeoJSON files, and the file reader
 * with its size limit. A test queues a file name in shell.open_file_names, runs a handler, usually
 * through run() to catch its standard output, then compares the points, the undo stack and the
 * message box. Text and DXF imports go through one undoable command per file and are remembered
 * for repeating; the GeoJSON import appends its points directly and does neither. With no name
 * queued the dialog counts as cancelled. Imports that fail or find no points have to pass
 * expect_unchanged().
 */
#include "actions/point_import_handlers.h"

#include "actions/stack_actions.h"
#include "core/commands/point_commands.h"
#include "support/fake_shell.h"
#include "support/temp_cwd.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// MIRVEL_TEST_DATA has to be a string literal, since it is joined with "/" at compile time.
QString data(const char* name) { return QStringLiteral(MIRVEL_TEST_DATA "/") + name; }

// SetUp leaves the language alone, and the tests that do not set one expect Russian texts.
class PointImport : public ::testing::Test {
protected:
    TempCwd cwd;  // the debug log goes here
    ProjectDocument doc;
    FakeShell shell;
    FakeCanvas canvas;
    AppContext ctx{doc, shell, canvas};
    // Kept as a member so that tests can check that this very object is still first in the list,
    // not just a point with equal values.
    PointPtr existing = make_point(QStringLiteral("A"), 1, 2, 3);

    void SetUp() override {
        doc.properties.project_name = QStringLiteral("Участок");
        doc.properties.project_folder = cwd.path();
        doc.points.push_back(existing);
    }

    QString write(const QString& name, const QByteArray& bytes) {
        // WriteOnly truncates, so loops can reuse one file name. The file is closed when f goes
        // out of scope, which puts the bytes on disk before a handler opens the returned path.
        QFile f(cwd.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Runs a handler and returns what it printed on standard output.
    template <class F>
    std::string run(F handler) {
        ::testing::internal::CaptureStdout();
        handler(ctx);
        // Ends the capture. gtest allows one standard output capture at a time, so each run has to
        // finish its own before the next begins.
        return ::testing::internal::GetCapturedStdout();
    }

    // Holds after a cancelled, refused or failed import: one point, nothing to undo, a clean
    // project and no command to repeat. The ASSERT leaves only this helper, not the calling test;
    // it protects the access to points[0].
    void expect_unchanged() {
        ASSERT_EQ(doc.points.size(), 1u);
        EXPECT_EQ(doc.points[0], existing);
        EXPECT_TRUE(doc.undo_stack.empty());
        EXPECT_FALSE(doc.project_dirty);
        EXPECT_FALSE(doc.last_command.name.has_value());
    }
};

TEST_F(PointImport, TextFileThroughOneUndoableCommand) {
    // Four lines, two points. P1 has a trailing annotation, P2 has a bad number and is warned
    // about, "short" has too few fields and is dropped without a warning, and P3 shows that
    // commas, semicolons and tabs separate fields too.
    shell.open_file_names.push_back(
        write("pts.txt", "P1 100.5 200.25 10.0 kerb\nP2 x 1 2\nshort 1 2\nP3,1;2\t3\n"));
    const std::string out = run(load_points_from_txt);

    ASSERT_EQ(shell.dialog_directories.size(), 1u);
    EXPECT_EQ(shell.dialog_directories[0], cwd.path());
    // The whole output is compared, which also proves that the "short" line prints nothing. Line
    // numbers count from 1.
    EXPECT_EQ(out, "Warning: Invalid line 2: P2 x 1 2 - could not convert string to float: 'x'\n");

    ASSERT_EQ(doc.points.size(), 3u);
    EXPECT_EQ(doc.points[0], existing);
    EXPECT_EQ(doc.points[1]->name, "P1");
    EXPECT_EQ(doc.points[1]->annotation, "kerb");
    EXPECT_EQ(doc.points[2]->name, "P3");
    ASSERT_EQ(doc.undo_stack.size(), 1u);
    // The file becomes a single command, whose name carries the number of points loaded.
    EXPECT_NE(dynamic_cast<LoadPointsCommand*>(doc.undo_stack[0].get()), nullptr);
    EXPECT_EQ(doc.undo_stack[0]->name(), QStringLiteral("Загрузить 2 точек"));
    EXPECT_TRUE(doc.project_dirty);
    // At least one refresh is required; the exact number is left open here, unlike in the GeoJSON
    // test.
    EXPECT_GE(canvas.refreshes, 1);
    EXPECT_GE(shell.menu_state_updates, 1);

    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, "information");
    EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Загрузка завершена"));
    // The line skipped for its bad number is counted in the box, not only on standard output.
    EXPECT_EQ(shell.boxes[0].text, QStringLiteral("Успешно загружено 2 точек\nПропущено строк: 1"));
    EXPECT_EQ(doc.last_command.name, QStringLiteral("Загрузить из txt"));

    // "Repeat" opens the dialog again; cancelling it changes nothing.
    ASSERT_TRUE(doc.last_command.function);
    // No file name is queued now, so this call ends in a cancelled dialog. The second recorded
    // directory proves that the dialog was opened again.
    doc.last_command.function();
    EXPECT_EQ(shell.dialog_directories.size(), 2u);
    EXPECT_EQ(doc.points.size(), 3u);

    // One undo takes back both imported points and leaves the one from SetUp.
    undo_last_action(ctx);
    ASSERT_EQ(doc.points.size(), 1u);
    EXPECT_EQ(doc.points[0], existing);
}

// The skipped-lines line follows the language (the box's first line stays Russian) and
// is left out when no line was skipped.
TEST_F(PointImport, SkippedLinesInTheCurrentLanguage) {
    struct Case { const char* language; const char* file; const char* text; };
    // In the first row b fails on x and c on y, so one point loads and two lines are skipped. The
    // third row has CRLF endings, which must not spoil the last number. In the last row the line
    // with too few fields is not counted, so no second line appears.
    const Case cases[] = {
        {"Русский", "a 1 2 3\nb x 2 3\nc 1 y 3\n", "Успешно загружено 1 точек\nПропущено строк: 2"},
        {"English", "a 1 2 3\nb x 2 3\n", "Успешно загружено 1 точек\nSkipped lines: 1"},
        {"中國人", "a 1 2 3\r\nb x 2 3\r\nc 1 2 3\r\n", "Успешно загружено 2 точек\n跳過行數：1"},
        {"English", "a 1 2 3\nshort 1 2\n", "Успешно загружено 1 точек"},
    };
    for (const Case& c : cases) {
        shell.boxes.clear();
        shell.global_settings.language = QString::fromUtf8(c.language);
        // Imported points stay in the document from row to row, but the box counts only those of
        // the current file.
        shell.open_file_names.push_back(write("pts.txt", c.file));
        run(load_points_from_txt);
        ASSERT_EQ(shell.boxes.size(), 1u) << c.language;
        EXPECT_EQ(shell.boxes[0].text, QString::fromUtf8(c.text));
    }
}

// "All files" is "(*)", which also lists files without a dot in their name.
TEST_F(PointImport, DialogFiltersListEveryFile) {
    struct Case { const char* language; void (*handler)(AppContext&); const char* filter; };
    const Case cases[] = {
        {"Русский", load_points_from_txt, "Текстовые файлы (*.txt);;Все файлы (*)"},
        {"English", load_points_from_txt, "Text files (*.txt);;All files (*)"},
        {"中國人", load_points_from_txt, "文本文件 (*.txt);;所有文件 (*)"},
        {"Русский", menu_points_load_dxf, "DXF файлы (*.dxf);;Все файлы (*)"},
        {"English", menu_points_load_dxf, "DXF files (*.dxf);;All files (*)"},
        {"中國人", menu_points_load_dxf, "DXF 文件 (*.dxf);;所有文件 (*)"},
        {"English", menu_points_load_geojson, "GeoJSON files (*.geojson *.json)"},
    };
    for (const Case& c : cases) {
        shell.global_settings.language = QString::fromUtf8(c.language);
        // Cleared so that index 0 is the filter of this row's dialog.
        shell.dialog_filters.clear();
        c.handler(ctx);  // the dialog is cancelled
        ASSERT_EQ(shell.dialog_filters.size(), 1u);
        EXPECT_EQ(shell.dialog_filters[0], QString::fromUtf8(c.filter));
    }
    // Checked once after the loop: had one of the cancelled dialogs changed the document, it would
    // still show here.
    expect_unchanged();
}

TEST_F(PointImport, TextFileWithoutPointsOrUnreadable) {
    // Neither line has the name and three numbers that a point needs, so the file is readable but
    // yields nothing. That is a warning, while the unreadable file below is critical.
    shell.open_file_names.push_back(write("empty.txt", "# nothing\nx y\n"));
    run(load_points_from_txt);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, "warning");
    EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Предупреждение"));
    EXPECT_EQ(shell.boxes[0].text, QStringLiteral("Не удалось загрузить точки из файла"));
    expect_unchanged();

    shell.boxes.clear();
    // This file is never written; the box has to name it so that the user knows which one failed.
    shell.open_file_names.push_back(cwd.file("missing.txt"));
    run(load_points_from_txt);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, "critical");
    EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Ошибка"));
    EXPECT_TRUE(shell.boxes[0].text.startsWith(QStringLiteral("Не удалось прочитать файл:\n")));
    EXPECT_TRUE(shell.boxes[0].text.contains("missing.txt"));
    expect_unchanged();
}

TEST_F(PointImport, NoProjectOrCancelledDialogDoesNothing) {
    using Handler = void (*)(AppContext&);
    for (Handler h : {Handler(load_points_from_txt), Handler(menu_points_load_dxf),
                      Handler(menu_points_load_geojson)}) {
        shell.boxes.clear();
        shell.dialog_directories.clear();
        // The default name stands for no open project.
        doc.properties.project_name = default_project_name();
        // A valid file is queued on purpose: a handler that skipped the project check would import
        // it and be noticed.
        shell.open_file_names.push_back(data("dxf_entities.dxf"));
        h(ctx);
        EXPECT_TRUE(shell.dialog_directories.empty());
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Проект не открыт"));
        // The refused call did not take the queued name. It has to go, or the next call would load
        // the file instead of being cancelled.
        shell.open_file_names.clear();

        shell.boxes.clear();
        doc.properties.project_name = QStringLiteral("Участок");
        h(ctx);  // no file name queued: the dialog is cancelled
        EXPECT_EQ(shell.dialog_directories.size(), 1u);
        EXPECT_TRUE(shell.boxes.empty());
        expect_unchanged();
    }
}

TEST_F(PointImport, DxfFileNamesFromOneEachTime) {
    for (int round = 0; round < 2; ++round) {
        shell.open_file_names.push_back(data("dxf_entities.dxf"));
        EXPECT_EQ(run(menu_points_load_dxf), "");
    }
    // One point from SetUp plus 24 from each round makes 49. Indexes 1 to 24 hold the first import
    // and 25 starts the second, where the names begin at 1 again; duplicate names are accepted.
    ASSERT_EQ(doc.points.size(), 1u + 2 * 24);
    EXPECT_EQ(doc.points[1]->name, "1");
    EXPECT_EQ(doc.points[24]->name, "24");
    EXPECT_EQ(doc.points[25]->name, "1");
    // Each file gets its own command, so the two imports can be undone one by one.
    EXPECT_EQ(doc.undo_stack.size(), 2u);
    EXPECT_EQ(doc.undo_stack[1]->name(), QStringLiteral("Загрузить 24 точек"));
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[1].text, QStringLiteral("Успешно загружено 24 точек из DXF файла"));
    EXPECT_EQ(doc.last_command.name, QStringLiteral("Загрузить из dxf"));
}

TEST_F(PointImport, DxfWithoutHeightsOrMalformedWarnsAndAddsNothing) {
    const QString warning = QStringLiteral(
        "Не удалось загрузить точки из DXF файла или файл не содержит точек с координатой Z");
    struct Case { const char* file; const char* printed; };
    // The user sees the same warning in every row; only standard output tells a broken file from
    // one without heights. The first row parses well and just has no Z, so it prints nothing.
    const Case cases[] = {
        {"dxf_points_2d.dxf", ""},
        {"dxf_bad_truncated.dxf", "Error parsing DXF file: line 17: the file ends after group code"},
        {"dxf_binary.dxf", "Error parsing DXF file: binary DXF files are not supported"},
        {"dxf_bad_vertex_count.dxf", "Error parsing DXF file: line 13: LWPOLYLINE declares"},
        {"dxf_bad_empty.dxf", "Error parsing DXF file: the file is empty\n"},
        {"no_such_file.dxf", "Error parsing DXF file: "},
    };
    for (const Case& c : cases) {
        shell.boxes.clear();
        shell.open_file_names.push_back(data(c.file));
        const std::string out = run(menu_points_load_dxf);
        // rfind(text, 0) can match only at position 0, which makes it a starts-with test. With an
        // empty text it would accept any output, so the silent row is compared in full.
        if (*c.printed == '\0')
            EXPECT_EQ(out, "") << c.file;
        else
            EXPECT_EQ(out.rfind(c.printed, 0), 0u) << c.file << ": " << out;
        ASSERT_EQ(shell.boxes.size(), 1u) << c.file;
        EXPECT_EQ(shell.boxes[0].kind, "warning");
        EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Предупреждение"));
        EXPECT_EQ(shell.boxes[0].text, warning);
        expect_unchanged();
    }
}

TEST_F(PointImport, GeoJsonAppendsDirectlyWithoutACommand) {
    // The file holds three points, two of them with heights. With one point already present they
    // are named 2 to 4.
    shell.open_file_names.push_back(data("points_export.geojson"));
    run(menu_points_load_geojson);
    ASSERT_EQ(doc.points.size(), 4u);
    EXPECT_EQ(doc.points[0], existing);
    EXPECT_EQ(doc.points[1]->name, "2");  // the current count plus one
    EXPECT_EQ(doc.points[3]->name, "4");
    // No command is stored although the project becomes dirty, so this import can be neither
    // undone nor repeated.
    EXPECT_TRUE(doc.undo_stack.empty());
    EXPECT_TRUE(doc.project_dirty);
    EXPECT_EQ(canvas.refreshes, 1);
    EXPECT_FALSE(doc.last_command.name.has_value());
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, "information");
    EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Загрузить из GeoJSON"));
    EXPECT_EQ(shell.boxes[0].text, QStringLiteral("Загружено точек: 3\nТочек с высотами: 2"));

    // Undo has nothing to take back.
    undo_last_action(ctx);
    EXPECT_EQ(doc.points.size(), 4u);
}

TEST_F(PointImport, GeoJsonWithoutHeightsWarnsInTheCurrentLanguage) {
    shell.global_settings.language = QStringLiteral("English");
    // The first position has no third value and the second has null there; both load as points
    // without elevation, giving 2 new points and 3 in all. The root needs no "type" member.
    shell.open_file_names.push_back(write(
        "flat.json", R"({"features": [{"geometry": {"type": "MultiPoint",
                         "coordinates": [[1, 2], [3, 4, null]]}}]})"));
    run(menu_points_load_geojson);
    EXPECT_EQ(doc.points.size(), 3u);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, "warning");
    EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Load from GeoJSON"));
    EXPECT_TRUE(shell.boxes[0].text.startsWith(QStringLiteral(
        "Loaded points: 2\n\nWarning: The loaded GeoJSON does not contain elevations")));
    // The warning does not stop the import: the points are kept and the project has changed.
    EXPECT_TRUE(doc.project_dirty);
}

TEST_F(PointImport, GeoJsonFailuresAddNothingAndLeaveTheProjectClean) {
    struct Case { const char* json; const char* kind; const char* text; };
    // The kind of box follows the problem: a root without a feature list is a warning, a valid
    // list without point geometries is information, and a broken feature or broken JSON is
    // critical. Features are numbered from 1, so the "x" in second place is reported as feature 2.
    const Case cases[] = {
        {R"([1, 2])", "warning", "Некорректный GeoJSON"},
        {R"({"type": "Feature"})", "warning", "Некорректный GeoJSON"},
        {R"({"features": []})", "information", "Точек не найдено"},
        {R"({"features": [{"geometry": {"type": "LineString", "coordinates": [[1,2,3]]}}]})",
         "information", "Точек не найдено"},
        // Points before the failing feature are not kept.
        {R"({"features": [{"geometry": {"type": "Point", "coordinates": [1, 2, 3]}}, "x"]})",
         "critical", "Ошибка загрузки: feature 2 is not an object"},
        {R"({"features": [{"geometry": {"type": "Point", "coordinates": [1, 2, 3]}},
                          {"geometry": {"type": "MultiPoint"}}]})",
         "critical", "Ошибка загрузки: a MultiPoint geometry without \"coordinates\""},
        {R"({"features": [)", "critical", "Ошибка загрузки: "},
    };
    for (const Case& c : cases) {
        shell.boxes.clear();
        shell.open_file_names.push_back(write("in.geojson", c.json));
        run(menu_points_load_geojson);
        ASSERT_EQ(shell.boxes.size(), 1u) << c.json;
        EXPECT_EQ(shell.boxes[0].kind, c.kind) << c.json;
        EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Загрузить из GeoJSON"));
        // Only the start is compared, because the row with cut-off JSON leaves the detail after
        // the prefix open.
        EXPECT_TRUE(shell.boxes[0].text.startsWith(QString::fromUtf8(c.text)))
            << c.json << "\n" << shell.boxes[0].text.toStdString();
        // The count is never reset in the loop, so 0 means that no row so far has redrawn the
        // canvas.
        EXPECT_EQ(canvas.refreshes, 0);
        expect_unchanged();
    }

    shell.boxes.clear();
    shell.open_file_names.push_back(cwd.file("absent.geojson"));
    run(menu_points_load_geojson);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, "critical");
    EXPECT_TRUE(shell.boxes[0].text.contains("absent.geojson"));
    expect_unchanged();
}

TEST(ReadImportFile, RefusesFilesAboveTheLimitAndFolders) {
    TempCwd cwd;
    QFile f(cwd.file("big.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2000, 'x'));
    f.close();
    QByteArray bytes;
    QString error;
    // The limit is inclusive: 2000 bytes pass with a limit of 2000 and are refused with 1999.
    EXPECT_TRUE(read_import_file(f.fileName(), bytes, error, 2000));
    EXPECT_EQ(bytes.size(), 2000);
    EXPECT_FALSE(read_import_file(f.fileName(), bytes, error, 1999));
    EXPECT_TRUE(error.contains("too large"));
    // bytes still held the 2000 bytes of the first call; a refused read has to empty it so that a
    // caller cannot go on with old content.
    EXPECT_TRUE(bytes.isEmpty());
    // A folder is refused under the default limit too, and the error text must say something.
    EXPECT_FALSE(read_import_file(cwd.path(), bytes, error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
