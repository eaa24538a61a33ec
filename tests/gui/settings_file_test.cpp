/*
 * Checks how the global settings are written to and read from a JSON file, and how the default
 * folders for projects and autosaves are chosen. Most loading tests pass raw JSON through load(),
 * which writes it as the settings file and reads it back into a fresh GlobalSettings. The tests
 * that touch files first create a TempCwd, because the settings file is looked up in the current
 * folder. Error reports are checked by capturing stdout around the call, and the autosave folder
 * by pointing HOME at prepared folders.
 */
#include "core/support/app_paths.h"
#include "gui/settings_file.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using settings_file::load_settings;
using settings_file::save_settings;

namespace {

// ASSERT_TRUE needs a void function and leaves only this helper: after a failed open the test is
// marked as failed, but the caller runs on. The destructor of QFile flushes and closes the file,
// so the bytes are on disk when the helper returns.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Needs a live TempCwd in the caller, or the file would land in the real working folder. Each call
// truncates the previous file, so a loop can call it again and again.
GlobalSettings load(const QByteArray& bytes) {
    write_file(settings_file::file_name(), bytes);
    GlobalSettings s;
    load_settings(s);
    return s;
}

TEST(SettingsFile, ExactBytes) {
    TempCwd cwd;
    GlobalSettings s;
    s.is_dark_theme = true;
    s.autosave_path = QStringLiteral("/data/Загрузки/AutoSave \"x\"\\y");
    s.autosave_interval = 7;
    s.cross_cursor_size = 120;
    s.language = QStringLiteral("中國人");
    ASSERT_TRUE(save_settings(s));
    // The comparison is byte for byte, so it fixes the key order, the four-space indent, the raw
    // UTF-8 for Cyrillic and Chinese text and the missing newline after the last brace. The path
    // ending in "x"\y must appear in the file as \"x\"\\y.
    const QByteArray expected =
        "{\n"
        "    \"application\": {\n"
        "        \"dark_theme\": true\n"
        "    },\n"
        "    \"global_settings\": {\n"
        "        \"autosave_path\": \"/data/Загрузки/AutoSave \\\"x\\\"\\\\y\",\n"
        "        \"autosave_interval\": 7,\n"
        "        \"cursor_size\": 120,\n"
        "        \"language\": \"中國人\",\n"
        "        \"_customized\": true\n"
        "    }\n"
        "}";
    EXPECT_EQ(cwd.read(settings_file::file_name()), expected);
}

TEST(SettingsFile, RoundTrip) {
    TempCwd cwd;
    GlobalSettings s;
    s.is_dark_theme = true;
    s.autosave_path = cwd.file("snapshots");
    s.autosave_interval = 0;  // out of range values are kept in the file
    s.cross_cursor_size = 20000;
    s.language = QStringLiteral("English");
    ASSERT_TRUE(save_settings(s));
    GlobalSettings back;
    load_settings(back);
    EXPECT_TRUE(back.is_dark_theme);
    EXPECT_EQ(back.autosave_path, s.autosave_path);
    EXPECT_EQ(back.autosave_interval, 0);
    EXPECT_EQ(back.cross_cursor_size, 20000);
    EXPECT_EQ(back.language, QStringLiteral("English"));
}

TEST(SettingsFile, MissingFileGivesDefaultsAndCreatesNothing) {
    TempCwd cwd;
    GlobalSettings s;
    // The fields start away from their defaults, so the test fails if load_settings merely leaves
    // the object alone when there is no file. It has to reset them: 15 becomes 50 and "English"
    // becomes "Русский".
    s.cross_cursor_size = 15;
    s.language = QStringLiteral("English");
    s.is_dark_theme = true;
    load_settings(s);
    EXPECT_FALSE(s.is_dark_theme);
    EXPECT_EQ(s.cross_cursor_size, 50);
    EXPECT_EQ(s.autosave_interval, 5);
    EXPECT_EQ(s.language, QStringLiteral("Русский"));
    EXPECT_EQ(s.autosave_path, default_autosave_folder());
    EXPECT_FALSE(QFile::exists(settings_file::file_name()));
}

TEST(SettingsFile, WithoutCustomizedOnlyTheThemeIsKept) {
    TempCwd cwd;
    // Each marker carries its own trailing comma, so the spliced text stays valid JSON whether or
    // not a marker is present. A marker of false, null or 0 counts the same as a missing one.
    const char* markers[] = {"", "\"_customized\": false,", "\"_customized\": null,",
                             "\"_customized\": 0,", "\"_customized\": \"\","};
    for (const char* marker : markers) {
        const QByteArray text = QByteArray("{\"application\": {\"dark_theme\": true},"
                                           " \"global_settings\": {") +
                                marker +
                                " \"autosave_path\": \"/x\", \"autosave_interval\": 9,"
                                " \"cursor_size\": 77, \"language\": \"English\"}}";
        const GlobalSettings s = load(text);
        // The theme lives under "application", outside the group that "_customized" governs, so it
        // survives while the four values below fall back.
        EXPECT_TRUE(s.is_dark_theme) << marker;
        EXPECT_EQ(s.autosave_path, default_autosave_folder()) << marker;
        EXPECT_EQ(s.autosave_interval, 5) << marker;
        EXPECT_EQ(s.cross_cursor_size, 50) << marker;
        EXPECT_EQ(s.language, QStringLiteral("Русский")) << marker;
    }
    // The next write stores the defaults with the marker set.
    const GlobalSettings s = load("{\"global_settings\": {\"cursor_size\": 77}}");
    // The 77 was already reset to 50 during loading, for want of a marker, so 50 is what gets
    // saved. With the marker now true, the next load will keep the stored values.
    ASSERT_TRUE(save_settings(s));
    EXPECT_TRUE(cwd.read(settings_file::file_name()).contains("\"_customized\": true"));
    EXPECT_TRUE(cwd.read(settings_file::file_name()).contains("\"cursor_size\": 50"));
}

TEST(SettingsFile, CustomizedTruthyValuesKeepTheValues) {
    TempCwd cwd;
    // The marker is judged by truthiness, not by type: the number 1 and the string "yes" work like
    // true.
    for (const char* marker : {"true", "1", "\"yes\""}) {
        const GlobalSettings s = load(QByteArray("{\"global_settings\": {\"_customized\": ") +
                                      marker + ", \"cursor_size\": 77}}");
        EXPECT_EQ(s.cross_cursor_size, 77) << marker;
    }
}

TEST(SettingsFile, AutosavePathPlaceholdersMeanTheDefaultFolder) {
    TempCwd cwd;
    // Case and surrounding blanks are ignored, so "  AUTOSAVE " is a placeholder just like
    // "AutoSave".
    for (const char* path : {"AutoSave", "autosave", "  AUTOSAVE ", "", "   "}) {
        const GlobalSettings s = load(QByteArray("{\"global_settings\": {\"_customized\": true,"
                                                 " \"autosave_path\": \"") +
                                      path + "\"}}");
        EXPECT_EQ(s.autosave_path, default_autosave_folder()) << '"' << path << '"';
    }
    // Only the whole value counts as a placeholder. A real path that merely contains the word,
    // such as "/srv/AutoSave2", is kept as written.
    const GlobalSettings s = load(
        "{\"global_settings\": {\"_customized\": true, \"autosave_path\": \"/srv/AutoSave2\"}}");
    EXPECT_EQ(s.autosave_path, QStringLiteral("/srv/AutoSave2"));
}

TEST(SettingsFile, BrokenFilesPrintOneLineAndKeepDefaults) {
    TempCwd cwd;
    struct Case {
        const char* text;
        int expected_cursor;
    };
    const Case cases[] = {
        {"{not json", 50},
        {"[1, 2]", 50},
        {"{\"global_settings\": 5}", 50},
        // Values read before the bad member stay.
        {"{\"global_settings\": {\"_customized\": true, \"cursor_size\": 30,"
         " \"language\": 7}}",
         30},
    };
    for (const Case& c : cases) {
        // The capture wraps the load alone and ends before the checks, so that gtest's own failure
        // messages cannot get into the counted text.
        testing::internal::CaptureStdout();
        const GlobalSettings s = load(c.text);
        const std::string out = testing::internal::GetCapturedStdout();
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        EXPECT_EQ(out.rfind("Error loading settings: ", 0), 0u) << c.text << " -> " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(s.cross_cursor_size, c.expected_cursor) << c.text;
        EXPECT_EQ(s.language, QStringLiteral("Русский"));
    }
}

// One member of a wrong type keeps its default and prints its line; the others are
// read, and the reset and the placeholder rules still apply (a path " autosave " must not
// stay literal, or the snapshots would go into a folder of that name).
TEST(SettingsFile, EachMemberOnItsOwnThenTheRules) {
    TempCwd cwd;
    // "lines" is the number of error lines expected, one for each member of a wrong type. A null
    // "path" stands for the default autosave folder.
    struct Case { const char* text; int lines; bool dark; const char* path; int interval; int cursor;
                  const char* language; };
    const QString home_default = default_autosave_folder();
    // In the second case "yes", 7 and [1] are each of a wrong type, which gives 3 lines, while
    // "/srv/x" and 70 are kept. In the third, 70 is valid but there is no "_customized", so the
    // cursor goes back to 50 without a line of its own. In the fourth, the unknown member "x" is
    // ignored silently.
    const Case cases[] = {
        {R"({"global_settings": {"_customized": true, "cursor_size": "big", "autosave_path": " autosave ",
            "autosave_interval": 9, "language": "English"}})", 1, false, nullptr, 9, 50, "English"},
        {R"({"application": {"dark_theme": "yes"}, "global_settings": {"_customized": true,
            "language": 7, "autosave_path": "/srv/x", "cursor_size": 70, "autosave_interval": [1]}})",
         3, false, "/srv/x", 5, 70, "Русский"},
        {R"({"application": 5, "global_settings": {"autosave_path": 1, "cursor_size": 70}})", 2, false,
         nullptr, 5, 50, "Русский"},
        {R"({"application": {"dark_theme": true}, "global_settings": [1], "x": {}})", 1, true, nullptr, 5, 50,
         "Русский"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const GlobalSettings s = load(c.text);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.lines) << c.text << "\n" << out;
        // "at" is the start of the current line, and 24 is the length of the prefix including its
        // final space. If there are fewer lines than expected, find gives npos and adding 1 wraps
        // to 0, so compare never gets a position past the end.
        std::size_t at = 0;
        for (int i = 0; i < c.lines; ++i) {
            EXPECT_EQ(out.compare(at, 24, "Error loading settings: "), 0) << out;
            at = out.find('\n', at) + 1;
        }
        EXPECT_EQ(s.is_dark_theme, c.dark) << c.text;
        EXPECT_EQ(s.autosave_path, c.path ? QString::fromUtf8(c.path) : home_default) << c.text;
        EXPECT_EQ(s.autosave_interval, c.interval) << c.text;
        EXPECT_EQ(s.cross_cursor_size, c.cursor) << c.text;
        EXPECT_EQ(s.language, QString::fromUtf8(c.language)) << c.text;
    }
}

TEST(SettingsFile, FractionalNumbersAreRounded) {
    TempCwd cwd;
    const GlobalSettings s = load(
        "{\"global_settings\": {\"_customized\": true, \"autosave_interval\": 2.6,"
        " \"cursor_size\": 40.2}}");
    // The pair pins rounding to nearest: cutting off the fraction would turn 2.6 into 2, and
    // rounding up would turn 40.2 into 41.
    EXPECT_EQ(s.autosave_interval, 3);
    EXPECT_EQ(s.cross_cursor_size, 40);
}

TEST(SettingsFile, FailedWriteReportsAndKeepsThePreviousFile) {
    TempCwd cwd;
    // A folder where the file should be: the write cannot replace it.
    ASSERT_TRUE(QDir(cwd.path()).mkdir(settings_file::file_name()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(save_settings(GlobalSettings{}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Error saving settings: ", 0), 0u) << out;
    // A failed save must leave what stood at the path untouched, so the folder has to be there
    // still.
    EXPECT_TRUE(QFileInfo(cwd.file(settings_file::file_name())).isDir());
}

TEST(AppPaths, InitialDirectory) {
    TempCwd cwd;
    ProjectProperties p;
    // Nothing here creates "bin", so the first call must make the missing parent along with
    // "Project".
    const QString program = cwd.file("bin");
    // No folder set: "Project" beside the program, created on demand.
    EXPECT_EQ(get_initial_directory(p, program), QDir(program).filePath("Project"));
    EXPECT_TRUE(QFileInfo(QDir(program).filePath("Project")).isDir());
    // An existing project folder wins.
    p.project_folder = cwd.path();
    EXPECT_EQ(get_initial_directory(p, program), cwd.path());
    // A project folder that was deleted falls back to "Project".
    p.project_folder = cwd.file("gone");
    EXPECT_EQ(get_initial_directory(p, program), QDir(program).filePath("Project"));
    // A program folder where "Project" cannot be made: the user's Documents.
    write_file(cwd.file("file_not_dir"), "x");
    // The program path is a plain file here, so no folder can be created beneath it.
    EXPECT_EQ(get_initial_directory(p, cwd.file("file_not_dir")),
              QDir(QDir::homePath()).filePath("Documents"));
}

TEST(AppPaths, DefaultAutosaveFolderPrefersDownloadsThenZagruzkiThenHome) {
    TempCwd cwd;
    // HOME belongs to the whole process, so the old value is kept and put back at the end; later
    // tests ask for the home folder too.
    const QByteArray saved_home = qgetenv("HOME");
    struct Case {
        const char* name;
        std::vector<const char*> folders;  // folders made in the home folder
        std::vector<const char*> files;    // plain files made there
        const char* expected;              // relative to home
    };
    const Case cases[] = {
        {"both", {"Downloads", "Загрузки"}, {}, "Downloads/AutoSave"},
        {"russian_only", {"Загрузки"}, {}, "Загрузки/AutoSave"},
        {"none", {}, {}, "AutoSave"},
        // A file of that name is not a folder.
        {"downloads_is_a_file", {"Загрузки"}, {"Downloads"}, "Загрузки/AutoSave"},
    };
    for (const Case& c : cases) {
        // Each case gets a home folder named after it, so the folders made for one cannot
        // influence the next.
        const QString home = cwd.file(c.name);
        ASSERT_TRUE(QDir().mkpath(home));
        for (const char* f : c.folders)
            ASSERT_TRUE(QDir(home).mkdir(QString::fromUtf8(f)));
        for (const char* f : c.files)
            write_file(QDir(home).filePath(QString::fromUtf8(f)), "x");
        // Must come before the calls below: on Unix QDir::homePath() takes the home folder from
        // HOME.
        qputenv("HOME", home.toUtf8());
        EXPECT_EQ(default_autosave_folder(), QDir(home).filePath(QString::fromUtf8(c.expected)))
            << c.name;
        // A fresh start without a settings file takes the same folder.
        GlobalSettings s;
        // No settings file is written in this test, so load_settings works the default out anew,
        // under the HOME of this case.
        load_settings(s);
        EXPECT_EQ(s.autosave_path, QDir(home).filePath(QString::fromUtf8(c.expected))) << c.name;
    }
    qputenv("HOME", saved_home);
}

TEST(AppPaths, DefaultAutosaveFolderEndsInAutoSave) {
    // Runs against the real home folder, so it checks only what holds whether or not a downloads
    // folder exists there.
    const QString folder = default_autosave_folder();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/AutoSave"))) << folder.toStdString();
    EXPECT_TRUE(folder.startsWith(QDir::homePath()));
}

}  // namespace
