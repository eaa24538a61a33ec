/*
 * Checks the Export menu handler with a fake shell and a temporary folder, along with two rules
 * behind it: how the chosen filter completes a file name, and how the name's ending selects the
 * format. A test queues a name and filter with choose(), runs menu_file_export(ctx), then compares
 * the message box and the files on disk. The filter is applied to the name first and the ending of
 * the result decides what is written, so a name typed without a filter must carry a known ending
 * itself.
 */
#include "actions/export_handlers.h"

#include "support/fake_shell.h"
#include "support/temp_cwd.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class Export : public ::testing::Test {
protected:
    TempCwd cwd;
    ProjectDocument doc;
    FakeShell shell;
    FakeCanvas canvas;
    // ctx is built from doc, shell and canvas, so it has to be declared after them: members are
    // initialised in the order of their declaration.
    AppContext ctx{doc, shell, canvas};

    void SetUp() override {
        shell.global_settings.language = QStringLiteral("English");
        doc.properties.project_name = QStringLiteral("Участок");
        // The handler treats an empty project folder as no open project, so the folder is needed
        // as well as the name.
        doc.properties.project_folder = cwd.path();
        const PointPtr a = make_point("1", 0, 0, 10), b = make_point("2", 0, 10, 11),
                       c = make_point("3", 10, 10, 12);
        doc.points = {a, b, c};
        // The triangle uses the same point objects as doc.points. Its first corner, (0, 0, 10), is
        // the "v 0.0 0.0 10.0" line expected in the OBJ file.
        doc.tin_triangles.push_back({a, b, c});
    }
    void choose(const QString& name, const QString& filter) {
        shell.save_file_choices.push_back({cwd.file(name), filter});
    }
    // Lists plain files only; an empty result means that no export left anything directly in the
    // project folder.
    QStringList files() const { return QDir(cwd.path()).entryList(QDir::Files); }
};

const QString kObj = QStringLiteral("OBJ (*.obj)"), kGeoJson = QStringLiteral("GeoJSON (*.geojson)"),
              kPdf = QStringLiteral("PDF (*.pdf)");

}  // namespace

TEST(ExportRules, ExtensionFollowsTheChosenFilter) {
    struct Case {
        const char* path;
        QString filter;
        const char* result;
    };
    // The extension is appended unless the path already ends with it in either case; an existing
    // ending is never replaced. So "plan.pdf" with the OBJ filter gives "plan.pdf.obj", and
    // ".json" does not pass for ".geojson".
    const Case cases[] = {
        {"plan", kPdf, "plan.pdf"},
        {"PLAN.PDF", kPdf, "PLAN.PDF"},
        {"plan.pdf", kObj, "plan.pdf.obj"},
        {"plan.obj", kObj, "plan.obj"},
        {"plan.GeoJSON", kGeoJson, "plan.GeoJSON"},
        {"plan.json", kGeoJson, "plan.json.geojson"},
        {"plan.obj", kGeoJson, "plan.obj.geojson"},
        {"plan", QStringLiteral("pdf (*.PDF)"), "plan.pdf"},  // the filter compared lower-cased
        {"plan.txt", QString(), "plan.txt"},                 // no filter: as given
        {"plan.pdf", QString(), "plan.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(export_path_for_filter(QString::fromUtf8(c.path), c.filter), QString::fromUtf8(c.result))
            << c.path << " / " << c.filter.toStdString();
    // The ending is compared without regard to case and needs its dot: a bare "pdf" is a name, not
    // a format.
    EXPECT_EQ(export_format_of("a.OBJ"), ExportFormat::Obj);
    EXPECT_EQ(export_format_of("a.geoJSON"), ExportFormat::GeoJson);
    EXPECT_EQ(export_format_of("a.Pdf"), ExportFormat::Pdf);
    EXPECT_EQ(export_format_of("a.json"), ExportFormat::Unknown);
    EXPECT_EQ(export_format_of("pdf"), ExportFormat::Unknown);
}

TEST_F(Export, DialogAndEachFormatWritten) {
    struct Case {
        const char* name;
        QString filter;
        const char* written;
        QByteArray starts;
    };
    // The file on disk has the completed name, so "mesh" is looked up as mesh.obj. Only the start
    // of each file is compared, which is enough to tell the formats apart.
    const Case cases[] = {
        {"mesh", kObj, "mesh.obj", "# OBJ exported by Mirvel\nv 0.0 0.0 10.0\n"},
        {"plan", kGeoJson, "plan.geojson", "{\n  \"type\": \"FeatureCollection\",\n  \"features\": [\n"},
        {"page", kPdf, "page.pdf", "%PDF-"},
        {"typed.PDF", QString(), "typed.PDF", "%PDF-"},  // no filter: the ending decides
    };
    for (const Case& c : cases) {
        shell.boxes.clear();
        choose(c.name, c.filter);
        menu_file_export(ctx);
        const QString path = cwd.file(c.written);
        EXPECT_TRUE(test_files::read_all(path).startsWith(c.starts)) << c.written;
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].kind, "information");
        EXPECT_EQ(shell.boxes[0].title, "Export");
        EXPECT_EQ(shell.boxes[0].text, "File saved successfully:\n" + path);
    }
    ASSERT_EQ(shell.save_file_choice_calls.size(), 4u);
    const FakeShell::SaveChoiceCall& call = shell.save_file_choice_calls[0];
    EXPECT_EQ(call.caption, "Export...");
    // The suggestion is the project name in the project folder, without an extension.
    EXPECT_EQ(call.directory, QDir(cwd.path()).filePath(QStringLiteral("Участок")));
    EXPECT_EQ(call.filter, "OBJ (*.obj);;GeoJSON (*.geojson);;PDF (*.pdf)");
    // Nothing in the status bar, nothing to repeat, the document untouched.
    EXPECT_TRUE(shell.statuses.isEmpty());
    EXPECT_FALSE(doc.last_command.name.has_value());
    EXPECT_FALSE(doc.project_dirty);
}

TEST_F(Export, NothingWrittenWithoutProjectOnCancelOrForAnUnknownEnding) {
    // The project name is still set here, so the empty folder alone has to stop the handler before
    // the dialog.
    doc.properties.project_folder.clear();
    menu_file_export(ctx);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].title, "Project not open");
    EXPECT_TRUE(shell.save_file_choice_calls.empty());

    doc.properties.project_folder = cwd.path();
    shell.boxes.clear();
    menu_file_export(ctx);  // the dialog cancelled
    EXPECT_TRUE(shell.boxes.empty());

    // Without a filter the name stays as typed, and .txt matches no format.
    choose("plan.txt", QString());
    menu_file_export(ctx);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, "warning");
    EXPECT_EQ(shell.boxes[0].title, "Export");
    EXPECT_EQ(shell.boxes[0].text, "Unknown file format:\n" + cwd.file("plan.txt"));
    // Covers the three attempts so far: no project, a cancelled dialog and an unknown ending.
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();

    shell.global_settings.language = QStringLiteral("Русский");
    shell.boxes.clear();
    // A name with no ending at all is refused in the same way, this time with Russian texts.
    choose("plan", QString());
    menu_file_export(ctx);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].title, QStringLiteral("Экспорт"));
    EXPECT_EQ(shell.boxes[0].text, QStringLiteral("Неизвестный формат файла:\n") + cwd.file("plan"));
}

TEST_F(Export, FailureReportedAndThePreviousFileKept) {
    QFile old(cwd.file("plan.obj"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
    // Closing flushes the old content to disk before the handler meets the file.
    old.close();
    // The first triangle is valid and the second has a NaN coordinate. The export has to fail as a
    // whole and leave the old file's bytes as they were.
    doc.tin_triangles.push_back({make_point("x", std::nan(""), 0, 0), doc.points[0], doc.points[1]});
    choose("plan.obj", kObj);
    menu_file_export(ctx);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, "critical");
    EXPECT_EQ(shell.boxes[0].title, "Export");
    EXPECT_TRUE(shell.boxes[0].text.startsWith("Failed to export file:\n")) << shell.boxes[0].text.toStdString();
    EXPECT_TRUE(shell.boxes[0].text.contains("finite")) << shell.boxes[0].text.toStdString();
    EXPECT_EQ(test_files::read_all(cwd.file("plan.obj")), QByteArray("previous"));

    // A folder that cannot be written names the path in the box.
    shell.boxes.clear();
    // The folder "missing" is never created, so this failure comes from the file system and not
    // from the data.
    shell.save_file_choices.push_back({cwd.file("missing/plan.pdf"), kPdf});
    menu_file_export(ctx);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, "critical");
    EXPECT_TRUE(shell.boxes[0].text.contains(cwd.file("missing/plan.pdf")));
}

TEST_F(Export, SuccessBoxCountsAreasLeftWithTheirOutline) {
    AreaSymbol huge;  // 100 km by 100 km of forest at scale 1000: too many trees to build
    // Pairs are e, n while make_point takes n first. The contour lists four corners and does not
    // repeat the first.
    for (auto [e, n] : std::vector<std::pair<double, double>>{{0, 0}, {1e5, 0}, {1e5, 1e5}, {0, 1e5}})
        huge.contour.push_back(make_point("f", n, e, 0));
    // The same outline goes in once as forest and once as grass; the 2 in the message is the sum
    // over both kinds.
    doc.forest_areas.push_back(huge);
    doc.grass_areas.push_back(huge);
    for (const QString& filter : {kGeoJson, kPdf}) {
        shell.boxes.clear();
        choose("plan", filter);
        menu_file_export(ctx);
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_TRUE(shell.boxes[0].text.endsWith("\nPatterns skipped for 2 areas (scale too small)."))
            << shell.boxes[0].text.toStdString();
    }
    shell.boxes.clear();
    choose("mesh", kObj);
    menu_file_export(ctx);
    // The same areas are still in the document, but an OBJ export does not report on patterns.
    EXPECT_FALSE(shell.boxes[0].text.contains("Patterns"));
}
