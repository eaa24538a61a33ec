// New, Open, Save, Save As, Close and the autosave tick, driven through FakeShell.
#include "actions/app_context.h"
#include "core/support/local_clock.h"
#include "actions/project_lifecycle.h"
#include "support/fake_shell.h"
#include "support/temp_cwd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using Answer = ShellPort::Answer;

// Gives an empty array both for a file that cannot be opened and for one that is empty, so a test
// that compares contents first asserts that what it read is not empty.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder must exist already, because QFile creates none. ASSERT_TRUE returns from this helper
// only: the test is marked as failed, but the caller carries on. The data reaches the disk when f
// goes out of scope and closes, so the file can be read right after the call.
void write_text(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Members are built in the order they are declared and destroyed in reverse. ctx must therefore
// stay below doc, shell and canvas, which it is built from, and cwd stays first so that the
// temporary folder outlives the rest.
struct Fixture {
    TempCwd cwd;
    ProjectDocument doc;
    FakeShell shell;
    FakeCanvas canvas;
    AppContext ctx{doc, shell, canvas};

    Fixture() {
        // Points autosave into the temporary folder. The folder "auto" is not created here, so a
        // test can prove that no autosave ran by checking that it does not exist.
        shell.global_settings.autosave_path = cwd.file(QStringLiteral("auto"));
    }

    // An open project with points, a boundary and a triangle in "<cwd>/proj".
    void open_project_in(const QString& name = QStringLiteral("Участок")) {
        // Name and folder are set together, and project_file() joins the same two. The folder is
        // only named, not created, so the first save has to make it.
        doc.properties.project_name = name;
        doc.properties.project_folder = cwd.file(QStringLiteral("proj"));
        // The heights 10, 11 and 12 set the range in which the contour test expects its generated
        // lines.
        PointPtr a = make_point(QStringLiteral("1"), 0, 0, 10);
        PointPtr b = make_point(QStringLiteral("2"), 0, 10, 11);
        PointPtr c = make_point(QStringLiteral("3"), 10, 0, 12);
        doc.points.replace({a, b, c});
        // The boundary and the triangle hold the same point objects as the list, not copies. The
        // Open test checks that loading restores this sharing.
        doc.completed_contours.replace({{a, b, c}});
        doc.tin_triangles.replace({{a, b, c}});
    }
    // Worked out from the current properties at each call. Closing the project or using Save As
    // changes those, so take the path beforehand or spell it out.
    QString project_file() const {
        return QDir(doc.properties.project_folder).filePath(doc.properties.project_name + ".json");
    }
    // Returns the boxes recorded up to now by value. Call it again after a further action, since
    // an earlier result does not grow.
    std::vector<FakeShell::Box> boxes(const char* kind) const { return shell.boxes_of(QLatin1String(kind)); }
};

// Fills containers that open_project_in leaves empty, so that a later check for emptiness shows
// they were cleared and not merely never used.
void add_leftovers(ProjectDocument& d) {
    d.locked_edges.insert(make_locked_edge(QStringLiteral("1"), QStringLiteral("2")));
    d.surface_contours.replace({BoundaryRecord{{QStringLiteral("1")}, QStringLiteral("t")}});
    d.undo_stack.push_back(std::make_shared<Command>(QStringLiteral("x")));
    d.redo_stack.push_back(std::make_shared<Command>(QStringLiteral("y")));
    d.forest_areas.replace({AreaSymbol{}});
    d.grid_nodes.replace({GridNode{1, 2}});
}

// Uses EXPECT and not ASSERT, so one run reports every container that was left filled. The project
// properties are not covered; tests check those themselves.
void expect_empty(const ProjectDocument& d) {
    EXPECT_TRUE(d.points.empty());
    EXPECT_TRUE(d.completed_contours.empty());
    EXPECT_TRUE(d.tin_triangles.empty());
    EXPECT_TRUE(d.elevation_contours.empty());
    EXPECT_TRUE(d.structural_lines.empty());
    EXPECT_TRUE(d.locked_edges.empty());
    EXPECT_TRUE(d.surface_contours.empty());
    EXPECT_TRUE(d.forest_areas.empty());
    EXPECT_TRUE(d.grid_nodes.empty());
    EXPECT_TRUE(d.undo_stack.empty());
    EXPECT_TRUE(d.redo_stack.empty());
}

}  // namespace

// ---- Save --------------------------------------------------------------------------

TEST(Save, SecondSaveAsksBeforeOverwritingWithNoAsDefault) {
    Fixture f;
    f.open_project_in();
    // No file exists yet, so this save asks nothing and needs no queued answer.
    ASSERT_TRUE(save_project(f.ctx));
    EXPECT_TRUE(QDir(f.doc.properties.project_folder).exists());  // created on the way
    const QByteArray first = read_all(f.project_file());
    ASSERT_FALSE(first.isEmpty());

    // Drops the boxes of the first save, so that the count below covers the second save alone.
    f.shell.boxes.clear();
    f.doc.project_dirty = true;
    // The extra point makes the document differ from the file. Without it, the equal bytes after
    // the refusal and the different bytes after the Yes would prove nothing.
    f.doc.points.push_back(make_point(QStringLiteral("4"), 1, 1, 1));
    EXPECT_FALSE(save_project(f.ctx));  // the empty answer queue gives the default
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].kind, QStringLiteral("question"));
    EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("Файл существует"));
    EXPECT_EQ(f.shell.boxes[0].text, QStringLiteral("Файл 'Участок.json' уже существует.\nПерезаписать?"));
    EXPECT_EQ(read_all(f.project_file()), first);
    // A declined overwrite leaves the changes unsaved, so the flag has to stay set.
    EXPECT_TRUE(f.doc.project_dirty);

    // One answer serves one question. The earlier refusal is not remembered, so this save asks
    // again and takes the Yes.
    f.shell.answers.push_back(Answer::Yes);
    EXPECT_TRUE(save_project(f.ctx));
    EXPECT_NE(read_all(f.project_file()), first);
    EXPECT_FALSE(f.doc.project_dirty);
}

TEST(Save, GeneratesMissingContoursAndKeepsThemWhenTheOverwriteIsDeclined) {
    Fixture f;
    f.open_project_in();
    f.doc.properties.contour_height = QStringLiteral("0.5");
    f.doc.properties.thick_contour_step = QStringLiteral("abc");  // falls back to max(5, 5 x 0.5)
    ASSERT_TRUE(QDir().mkpath(f.doc.properties.project_folder));
    // The short text makes Save find an existing file and ask, and it also shows afterwards
    // whether the file was touched.
    write_text(f.project_file(), "old");
    f.shell.answers.push_back(Answer::No);
    EXPECT_FALSE(save_project(f.ctx));
    EXPECT_EQ(read_all(f.project_file()), QByteArray("old"));
    // The lines are generated before the overwrite question and are not rolled back by the No. The
    // check must be fatal, because the loop below would pass on an empty list.
    ASSERT_FALSE(f.doc.elevation_contours.empty());
    for (const ElevationContour& c : f.doc.elevation_contours) {
        EXPECT_GE(c.elevation, 10.0);
        EXPECT_LE(c.elevation, 12.0);
        // With a height step of 0.5 the fallback thick step is max(5, 2.5) = 5. Between 10 and 12
        // the only multiple of 5 is 10, so 10.0 is thick while lines such as 10.5 or 12.0 are
        // thin.
        EXPECT_EQ(c.thick, c.elevation == 10.0) << c.elevation;
    }
}

TEST(Save, WithoutAProject) {
    Fixture f;
    // With neither points nor a project, Save stops at a single box and does not offer the
    // properties dialog.
    EXPECT_FALSE(save_project(f.ctx));
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].title, QStringLiteral("Сохранение"));

    // points but no project: the properties dialog; cancelled, the save ends silently
    f.shell.boxes.clear();
    f.doc.points.replace({make_point(QStringLiteral("1"), 0, 0, 0)});
    // A queued false stands for cancelling the dialog. The queue being empty afterwards proves
    // that the dialog was really shown.
    f.shell.properties_results.push_back(false);
    EXPECT_FALSE(save_project(f.ctx));
    EXPECT_TRUE(f.shell.properties_results.empty());
    EXPECT_TRUE(f.shell.boxes.empty());
}

TEST(Save, AnErrorOutsideItsOwnReportsGoesToTheCaller) {
    // e.g. the properties dialog failing: Save shows nothing itself, the caller's
    // uncaught-error handling reports it
    struct FailingDialogShell : FakeShell {
        // Fixture holds a plain FakeShell, so this test puts its own context together around the
        // overriding shell.
        bool edit_project_properties() override { throw std::runtime_error("dialog failed"); }
    };
    TempCwd cwd;
    ProjectDocument doc;
    FailingDialogShell shell;
    FakeCanvas canvas;
    AppContext ctx{doc, shell, canvas};
    // A point without an open project is what leads Save to the properties dialog, and so to the
    // exception.
    doc.points.replace({make_point(QStringLiteral("1"), 0, 0, 0)});
    EXPECT_THROW(save_project(ctx), std::runtime_error);
    EXPECT_TRUE(shell.boxes.empty());
}

TEST(Save, RefusedProjectNamesWriteNothing) {
    // Covers both path separators, the two special folder names and an embedded null character.
    // The null is added as QChar(0), so the string keeps the "y" behind it and is three characters
    // long.
    for (const QString& name : {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("."),
                                QStringLiteral(".."), QStringLiteral("x") + QChar(0) + QStringLiteral("y")}) {
        // A fresh fixture for each name keeps the box count at one and the folder listing free of
        // earlier rounds.
        Fixture f;
        f.open_project_in(name);
        EXPECT_FALSE(save_project(f.ctx)) << name.toStdString();
        const auto critical = f.boxes("critical");
        ASSERT_EQ(critical.size(), 1u);
        EXPECT_EQ(critical[0].title, QStringLiteral("Ошибка сохранения"));
        EXPECT_TRUE(critical[0].text.startsWith(QStringLiteral("Не удалось сохранить проект:\n")));
        // The listing is empty, so the name is refused before even the project folder "proj" is
        // created.
        EXPECT_TRUE(QDir(f.cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

        // Autosave refuses the same names, and does so before creating its own folder.
        perform_autosave(f.ctx);
        EXPECT_FALSE(QFileInfo::exists(f.cwd.file(QStringLiteral("auto"))));
    }
    FakeShell shell;
    shell.global_settings.language = QStringLiteral("English");
    EXPECT_TRUE(project_name_problem(shell, QStringLiteral("plan.v2")).isEmpty());
    // Only the exact names "." and ".." are special; three dots, or a dot inside a name as in
    // "plan.v2", are accepted.
    EXPECT_TRUE(project_name_problem(shell, QStringLiteral("...")).isEmpty());
    EXPECT_TRUE(project_name_problem(shell, QStringLiteral("..")).startsWith(QStringLiteral("The project name")));
}

TEST(Save, FolderThatCannotBeCreated) {
    Fixture f;
    f.open_project_in();
    // A plain file stands where a parent folder would be needed, so creating "blocker/sub" must
    // fail.
    write_text(f.cwd.file(QStringLiteral("blocker")), "x");
    f.doc.properties.project_folder = f.cwd.file(QStringLiteral("blocker/sub"));
    f.doc.project_dirty = true;
    // The checked variant reports an outcome where save_project gives only true or false, so the
    // test can tell a failure from a declined overwrite.
    const SaveResult r = save_project_checked(f.ctx);
    EXPECT_EQ(r.outcome, SaveResult::Outcome::Failed);
    const auto critical = f.boxes("critical");
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].title, QStringLiteral("Ошибка"));
    EXPECT_TRUE(critical[0].text.startsWith(QStringLiteral("Не удалось создать папку проекта:\n")));
    // Nothing was written, so the document must still count as changed.
    EXPECT_TRUE(f.doc.project_dirty);
}

// ---- Save As -----------------------------------------------------------------------

TEST(SaveAs, NamesTheProjectAfterTheFileWithoutItsLastExtension) {
    Fixture f;
    f.open_project_in();
    const QString dir = f.cwd.file(QStringLiteral("out"));
    // Save As does not create the target folder, so it has to exist before the call.
    ASSERT_TRUE(QDir().mkpath(dir));
    // Only the part after the last dot is removed: "plan.v2.json" gives "plan.v2". Cutting at the
    // first dot would give "plan".
    f.shell.save_file_names.push_back(dir + QStringLiteral("/plan.v2.json"));
    ASSERT_TRUE(save_project_as(f.ctx));
    EXPECT_EQ(f.doc.properties.project_name, QStringLiteral("plan.v2"));
    EXPECT_EQ(f.doc.properties.project_folder, dir);
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/plan.v2.json")));
    EXPECT_EQ(f.shell.titles.last(), QStringLiteral("Mirvel - Velmora v.2.01 - plan.v2"));

    // no extension: exactly that file, and the next Save writes the name plus ".json"
    f.shell.save_file_names.push_back(dir + QStringLiteral("/plain"));
    ASSERT_TRUE(save_project_as(f.ctx));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/plain")).isFile());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/plain.json")));
    // The name is now "plain", so Save aims at "plain.json". That file does not exist yet, which
    // is why no overwrite answer is queued.
    ASSERT_TRUE(save_project(f.ctx));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/plain.json")));
}

TEST(SaveAs, DialogAndFailure) {
    Fixture f;
    f.open_project_in();
    // cancelled: nothing changes
    EXPECT_FALSE(save_project_as(f.ctx));
    // The empty queue of file names cancelled the dialog, yet it was opened once, with the
    // project's current file as the suggestion.
    ASSERT_EQ(f.shell.dialog_directories.size(), 1u);
    EXPECT_TRUE(f.shell.dialog_directories[0].endsWith(QStringLiteral("/Участок.json")));

    // a folder that does not exist: no folder is made, the old identity comes back
    f.doc.project_dirty = true;
    // The parent folder is missing, so the write fails after a name has been chosen, which is the
    // case where name and folder must be put back.
    f.shell.save_file_names.push_back(f.cwd.file(QStringLiteral("missing/new.json")));
    EXPECT_FALSE(save_project_as(f.ctx));
    EXPECT_EQ(f.doc.properties.project_name, QStringLiteral("Участок"));
    EXPECT_EQ(f.doc.properties.project_folder, f.cwd.file(QStringLiteral("proj")));
    EXPECT_FALSE(QFileInfo::exists(f.cwd.file(QStringLiteral("missing"))));
    EXPECT_TRUE(f.doc.project_dirty);
    const auto critical = f.boxes("critical");
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].title, QStringLiteral("Ошибка сохранения"));
    // The window title is set only once the file is written, so neither the cancelled nor the
    // failed attempt may leave one behind.
    EXPECT_TRUE(f.shell.titles.isEmpty());
}

// ---- Open --------------------------------------------------------------------------

TEST(Open, ReplacesTheDocumentAndResetsWhatWasThere) {
    Fixture f;
    // a project file with points and a triangle but no boundaries
    f.open_project_in(QStringLiteral("Файл"));
    // The saved file carries three points, one boundary and one triangle, and these are the counts
    // checked after the load.
    ASSERT_TRUE(save_project(f.ctx));
    const QString path = f.project_file();

    // a different, unsaved state that is not an open project
    Fixture g;
    // The document has content but no project name or folder of its own, so the load itself has to
    // clear the old state; no project is closed first.
    g.doc.points.replace({make_point(QStringLiteral("old"), 5, 5, 5)});
    g.doc.completed_contours.replace({{g.doc.points[0], g.doc.points[0], g.doc.points[0]}});
    add_leftovers(g.doc);
    g.doc.project_dirty = true;
    // Both switches start as false so that the two outcomes differ: the file brings show_points
    // back to true, while show_grid keeps the value set here.
    g.shell.toggles.show_grid = false;
    g.shell.toggles.show_points = false;
    g.shell.open_file_names.push_back(path);
    open_project(g.ctx);

    ASSERT_EQ(g.doc.points.size(), 3u);
    EXPECT_EQ(g.doc.points[0]->name, QStringLiteral("1"));
    EXPECT_EQ(g.doc.tin_triangles.size(), 1u);
    // Compares pointers, not values. The triangle must refer to the very object in the point list,
    // or a later change to the point would not reach it.
    EXPECT_EQ(g.doc.tin_triangles[0][0], g.doc.points[0]);
    EXPECT_EQ(g.doc.completed_contours.size(), 1u);
    EXPECT_TRUE(g.doc.locked_edges.empty());
    EXPECT_TRUE(g.doc.surface_contours.empty());
    EXPECT_TRUE(g.doc.undo_stack.empty());
    EXPECT_TRUE(g.doc.redo_stack.empty());
    EXPECT_TRUE(g.doc.forest_areas.empty());
    EXPECT_FALSE(g.doc.project_dirty);
    EXPECT_EQ(g.doc.properties.project_name, QStringLiteral("Файл"));
    EXPECT_TRUE(is_project_open(g.doc.properties));
    EXPECT_TRUE(g.shell.toggles.show_points);   // from the file
    EXPECT_FALSE(g.shell.toggles.show_grid);    // never stored, kept
    EXPECT_EQ(g.shell.project_labels.last(), QStringLiteral("Файл"));
    ASSERT_FALSE(g.shell.statusbar_coords.empty());
    // The coordinates in the status bar go back to zero, so no position from the previous document
    // stays on display.
    EXPECT_EQ(g.shell.statusbar_coords.back(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(g.shell.title_updates, 1);
    EXPECT_EQ(g.canvas.fits, 1);
    EXPECT_GE(g.canvas.refreshes, 1);
    EXPECT_EQ(g.canvas.tool_resets, 1);  // no tool keeps picks of the previous document
    const auto info = g.boxes("information");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].title, QStringLiteral("Загрузка завершена"));
    EXPECT_EQ(info[0].text, QStringLiteral("Проект успешно загружен:\nФайл.json\nТочек: 3\nКонтуров: 1"));
}

// The file name goes into the box as it is, whatever placeholders it holds.
TEST(Open, LoadCompleteBoxTakesTheFileNameAsItIs) {
    Fixture f;
    // With chained QString::arg calls each call fills the lowest marker left in the text. Once
    // this name was in place, the point count would land in its "%1" and not in the line for the
    // count.
    f.open_project_in(QStringLiteral("x%1 %2%3"));
    ASSERT_TRUE(save_project(f.ctx));
    Fixture g;
    g.shell.open_file_names.push_back(f.project_file());
    open_project(g.ctx);
    const auto info = g.boxes("information");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].text, QStringLiteral("Проект успешно загружен:\nx%1 %2%3.json\nТочек: 3\nКонтуров: 1"));
}

// Requires the whole file to be read successfully before the document is touched. Each bad file
// below must leave the points, stacks, properties and view as they were, and give one error box.
TEST(Open, ALoadErrorChangesNothing) {
    Fixture f;
    const QString path = f.cwd.file(QStringLiteral("bad.json"));
    // the error comes late, after points that would otherwise have been taken
    write_text(path, R"({"project_info": {"name": "Другой", "folder": "/x"},
                        "graphics": {"points": [{"name": "new"}],
                                     "contour_lines": [{"polylines": [["bad"]]}]}})");
    f.doc.points.replace({make_point(QStringLiteral("keep"), 1, 2, 3)});
    add_leftovers(f.doc);
    f.doc.project_dirty = true;
    // The point's name would also match if the list had been replaced and put back. The generation
    // is compared as a second check on that.
    const auto generation = f.doc.points.generation();
    f.shell.open_file_names.push_back(path);
    open_project(f.ctx);

    ASSERT_EQ(f.doc.points.size(), 1u);
    EXPECT_EQ(f.doc.points[0]->name, QStringLiteral("keep"));
    EXPECT_EQ(f.doc.points.generation(), generation);
    // The file's project name is read before the faulty part, yet the default name must still be
    // in place.
    EXPECT_EQ(f.doc.properties.project_name, QStringLiteral("Новый проект"));
    EXPECT_EQ(f.doc.undo_stack.size(), 1u);
    EXPECT_TRUE(f.doc.project_dirty);
    const auto critical = f.boxes("critical");
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].title, QStringLiteral("Ошибка загрузки"));
    EXPECT_TRUE(critical[0].text.startsWith(QStringLiteral("Не удалось загрузить проект:\n")));
    // A failed load neither redraws the canvas nor resets the tool, since the old document is
    // still the current one.
    EXPECT_EQ(f.canvas.refreshes, 0);
    EXPECT_EQ(f.canvas.tool_resets, 0);
    EXPECT_TRUE(f.shell.project_labels.isEmpty());

    // a bare NaN is refused with its cause named
    write_text(path, R"({"graphics": {"points": [{"name": "1", "height": NaN}]}})");
    f.shell.open_file_names.push_back(path);
    open_project(f.ctx);
    // Boxes add up within the test: index 0 is the bad polyline, 1 is the NaN, and the next two
    // files take 2 and 3.
    ASSERT_EQ(f.boxes("critical").size(), 2u);
    EXPECT_TRUE(f.boxes("critical")[1].text.contains(QStringLiteral("non-finite")));

    // A name nested 100,000 levels deep is refused, not followed down the stack; a broken
    // text of a megabyte is quoted by its first characters only.
    const QByteArray deep(100000, '[');
    // The text breaks off inside a string of 1 << 20 = 1048576 characters, so a message quoting
    // all of it would run to a megabyte.
    const QByteArray broken = R"({"graphics": {"points": [{"name": ")" + QByteArray(1 << 20, 'x');
    for (const QByteArray& text : {R"({"project_info": {"name": )" + deep, broken}) {
        write_text(path, text);
        f.shell.open_file_names.push_back(path);
        open_project(f.ctx);
        const auto boxes = f.boxes("critical");
        EXPECT_EQ(boxes.back().title, QStringLiteral("Ошибка загрузки"));
        // The limit covers the whole text with its fixed heading. If it is exceeded, only the
        // first 400 characters are printed, which keeps the test log readable.
        EXPECT_LT(boxes.back().text.size(), 400) << boxes.back().text.left(400).toStdString();
    }
    EXPECT_TRUE(f.boxes("critical")[2].text.contains(QStringLiteral("nests deeper than 128 levels")));
    ASSERT_EQ(f.doc.points.size(), 1u);
    EXPECT_EQ(f.doc.points[0]->name, QStringLiteral("keep"));
    EXPECT_EQ(f.doc.points.generation(), generation);
}

TEST(Open, ClosesAnOpenProjectFirst) {
    Fixture f;
    f.open_project_in();
    add_leftovers(f.doc);
    f.shell.answers.push_back(Answer::No);  // not asked: the first save has no file yet
    open_project(f.ctx);                    // cancelled dialog after the close
    // The path is spelled out because the close has reset the properties that project_file() uses.
    EXPECT_TRUE(QFileInfo::exists(f.cwd.file(QStringLiteral("proj/Участок.json"))));
    EXPECT_FALSE(is_project_open(f.doc.properties));
    // Cancelling the file dialog does not bring the closed project back: the document stays empty.
    expect_empty(f.doc);
    EXPECT_EQ(f.shell.dialog_directories.size(), 1u);
}

// ---- Close and New -----------------------------------------------------------------

TEST(Close, SavesThenEmptiesEverything) {
    Fixture f;
    f.open_project_in();
    add_leftovers(f.doc);
    // Differs from the default "1000", so the check below shows that the scale was really reset.
    f.doc.properties.survey_scale = QStringLiteral("2000");
    // The project has no file yet, so the save inside the close asks nothing and needs no answer.
    EXPECT_TRUE(close_project(f.ctx));
    EXPECT_TRUE(QFileInfo::exists(f.cwd.file(QStringLiteral("proj/Участок.json"))));
    expect_empty(f.doc);
    EXPECT_EQ(f.doc.properties.project_name, QStringLiteral("Новый проект"));
    EXPECT_TRUE(f.doc.properties.project_folder.isEmpty());
    EXPECT_EQ(f.doc.properties.survey_scale, QStringLiteral("1000"));
    // The label shows its own placeholder for "no project", which is not the default project name
    // checked above.
    EXPECT_EQ(f.shell.project_labels.last(), QStringLiteral("Название проекта"));
    EXPECT_EQ(f.shell.ui_language_updates, 1);
    EXPECT_EQ(f.shell.settings_saves, 1);
    EXPECT_GE(f.shell.property_field_syncs, 1);
    EXPECT_EQ(f.canvas.refreshes, 1);
    EXPECT_EQ(f.canvas.tool_resets, 1);
}

TEST(Close, DeclinedOverwriteStillCloses) {
    Fixture f;
    f.open_project_in();
    ASSERT_TRUE(save_project(f.ctx));
    // Answers the overwrite question. Declining it is not a failed save, so no second question
    // follows; one would find the queue empty, get the default No and keep the project open.
    f.shell.answers.push_back(Answer::No);
    EXPECT_TRUE(close_project(f.ctx));
    expect_empty(f.doc);
}

TEST(Close, AfterAFailedSaveAsksWithNoAsDefault) {
    for (Answer answer : {Answer::No, Answer::Yes}) {
        Fixture f;
        f.open_project_in(QStringLiteral("a/b"));  // Save refuses this name
        // Only Yes is queued. In the No round the queue stays empty, so the result also proves
        // that No is the default.
        if (answer == Answer::Yes)
            f.shell.answers.push_back(Answer::Yes);
        const bool closed = close_project(f.ctx);
        const auto questions = f.boxes("question");
        // The failure and the choice to close anyway are put in a single question, not in an error
        // box followed by a question.
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].title, QStringLiteral("Ошибка сохранения"));
        EXPECT_TRUE(questions[0].text.endsWith(QStringLiteral("\n\nЗакрыть проект без сохранения?")));
        if (answer == Answer::No) {
            EXPECT_FALSE(closed);
            EXPECT_EQ(f.doc.points.size(), 3u);
            EXPECT_TRUE(is_project_open(f.doc.properties));
            // New stops as well
            f.shell.answers.clear();
            new_project(f.ctx);
            EXPECT_EQ(f.doc.points.size(), 3u);
            EXPECT_TRUE(f.shell.properties_results.empty());
        } else {
            EXPECT_TRUE(closed);
            expect_empty(f.doc);
        }
    }
}

TEST(New, EnglishPlaceholderAndCancelledDialog) {
    Fixture f;
    f.shell.global_settings.language = QStringLiteral("English");
    f.open_project_in();
    // Puts a file on disk so that the close inside New has something to ask about.
    ASSERT_TRUE(save_project(f.ctx));
    add_leftovers(f.doc);
    f.shell.answers.push_back(Answer::No);     // the overwrite question of the close
    f.shell.properties_results.push_back(false);
    new_project(f.ctx);

    expect_empty(f.doc);
    // The language belongs to the global settings, which survive the close, so the fresh project
    // gets its English name.
    EXPECT_EQ(f.doc.properties.project_name, QStringLiteral("New project"));
    EXPECT_TRUE(f.doc.properties.project_folder.isEmpty());
    EXPECT_TRUE(f.shell.properties_results.empty());  // the dialog was offered
    EXPECT_FALSE(is_project_open(f.doc.properties));
    EXPECT_EQ(f.shell.project_labels.last(), QStringLiteral("Project name"));
    EXPECT_GE(f.shell.title_updates, 1);
    EXPECT_EQ(f.canvas.tool_resets, 2);  // by the close and by New itself

    // No project is open after the cancelled dialog, so the tick writes nothing and does not
    // create the autosave folder.
    perform_autosave(f.ctx);
    EXPECT_FALSE(QFileInfo::exists(f.cwd.file(QStringLiteral("auto"))));
}

// ---- autosave ----------------------------------------------------------------------

TEST(Autosave, WritesASnapshotAtEveryTick) {
    Fixture f;
    // The clock is replaced for the whole process, not for this fixture, which makes the time in
    // the snapshot predictable.
    set_local_clock([] { return LocalDateTime{2025, 6, 7, 8, 9, 10, 0}; });
    f.shell.global_settings.autosave_path = QStringLiteral("deep/er/auto");  // relative: the working directory
    f.open_project_in(QStringLiteral("Съёмка"));
    // Empties the point list while the project stays open. A document without points must still be
    // saved, with an empty list in the file.
    f.doc.points.clear_in_place();
    perform_autosave(f.ctx);
    // The snapshot is named after the project but ends in ".js$", so it cannot be mistaken for the
    // project file. The nested folders are created on the way.
    const QString snap = f.cwd.file(QStringLiteral("deep/er/auto/Съёмка.js$"));
    const QByteArray first = read_all(snap);
    EXPECT_TRUE(first.contains("\"created\": \"2025-06-07T08:09:10\""));
    EXPECT_TRUE(first.contains("\"points\": []"));

    // Five minutes later, with 250 microseconds. The fraction is written with six digits as
    // .000250 and is left out when it is zero, as in the first snapshot. The second tick
    // overwrites the same file without asking.
    set_local_clock([] { return LocalDateTime{2025, 6, 7, 8, 14, 10, 250}; });
    perform_autosave(f.ctx);
    EXPECT_TRUE(read_all(snap).contains("\"created\": \"2025-06-07T08:14:10.000250\""));
    // Removes the replacement so that later tests do not see the fixed time. Keep the checks above
    // as EXPECT: a failing ASSERT would return before this line.
    set_local_clock({});
}

TEST(Autosave, IntervalInMilliseconds) {
    // The argument is in minutes: 2 x 60 x 1000 = 120000.
    EXPECT_EQ(autosave_interval_ms(2), 120000);
    EXPECT_EQ(autosave_interval_ms(5), 300000);
    EXPECT_EQ(autosave_interval_ms(60), 3600000);
}
