/*
 * Checks how startup picks its working directory and how startup::run turns window creation and
 * the event loop into an exit code. The run tests take a set of Hooks from test_hooks, swap the
 * one or two under test and read the outcome from the return value, the recorded message boxes and
 * the log file. Apart from the executable folder test, each works inside a TempCwd, since both the
 * current directory and the log file's relative name belong to the whole process. Recorded must be
 * declared before the hooks that write into it.
 */
#include "core/support/debug_log.h"
#include "gui/main_window.h"
#include "gui/startup.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <stdexcept>

namespace {

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
// calling test. mkpath also succeeds for a folder that already exists, so bin and then bin/icons
// can both be requested.
void make_dir(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString(); }

TEST(Startup, WorkingDirectoryChoice) {
    TempCwd cwd;
    const QString root = cwd.path();
    struct Case {
        const char* name;
        QStringList icon_folders;  // relative to the case folder
        const char* expected;      // relative; "" for none
    };
    const Case cases[] = {
        {"both", {"share/mirvel/icons", "bin/icons"}, "share/mirvel"},
        {"exe_only", {"bin/icons"}, "bin"},
        // A resource folder without icons does not count.
        {"share_without_icons", {"bin/icons", "share/mirvel/other"}, "bin"},
        {"none", {"share/mirvel/other"}, ""},
    };
    for (const Case& c : cases) {
        const QString base = QDir(root).filePath(c.name);
        // The executable's folder exists in every case, even "none", so only the icons entry
        // decides whether it is chosen.
        make_dir(QDir(base).filePath("bin"));
        for (const QString& f : c.icon_folders)
            make_dir(QDir(base).filePath(f));
        const QString exe_dir = QDir(base).filePath("bin");
        const QString chosen =
            startup::choose_working_directory(startup::working_directory_candidates(exe_dir));
        // An empty expectation has to stay an empty string: joining "" to the base would yield the
        // case folder itself. For "both" the result is <root>/both/share/mirvel.
        const QString expected =
            QString(c.expected).isEmpty() ? QString() : QDir::cleanPath(QDir(base).filePath(c.expected));
        EXPECT_EQ(chosen, expected) << c.name;
    }
    // A file named "icons" is an entry too.
    const QString base = QDir(root).filePath("file_entry/bin");
    make_dir(base);
    // Opening for writing creates an empty file, which is enough, as the choice looks for an entry
    // called icons and not for a folder with content.
    QFile f(QDir(base).filePath("icons"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(startup::choose_working_directory(startup::working_directory_candidates(base)),
              QDir::cleanPath(base));
    EXPECT_TRUE(startup::working_directory_candidates({}).isEmpty());
}

TEST(Startup, ApplyLeavesTheDirectoryWhenNothingFits) {
    TempCwd cwd;
    const QString before = QDir::currentPath();
    startup::apply_working_directory(cwd.file("nowhere"));
    EXPECT_EQ(QDir::currentPath(), before);
    make_dir(cwd.file("app/bin/icons"));
    startup::apply_working_directory(cwd.file("app/bin"));
    // The canonical path is compared because the current directory is reported with symbolic links
    // resolved, and a temporary folder may lie behind one.
    EXPECT_EQ(QDir::currentPath(), QDir(cwd.file("app/bin")).canonicalPath());
}

TEST(Startup, ExecutableFolderIsReadBeforeAnything) {
    const QString folder = startup::executable_folder();
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

struct Recorded {
    std::vector<std::pair<QString, QString>> boxes;
};

// Defaults for a quiet, successful run: no splash, a plain window and a loop that returns 0 at
// once. The box hook keeps a reference to rec, so rec must outlive the returned hooks and their
// copies.
startup::Hooks test_hooks(Recorded& rec) {
    startup::Hooks hooks;
    hooks.show_splash = false;
    hooks.critical_box = [&rec](const QString& t, const QString& m) { rec.boxes.emplace_back(t, m); };
    hooks.make_window = [] { return std::make_unique<QMainWindow>(); };
    hooks.exec = [] { return 0; };
    return hooks;
}

TEST(Startup, WindowFailureLogsShowsTheBoxAndExitsWithOne) {
    TempCwd cwd;
    Recorded rec;
    startup::Hooks hooks = test_hooks(rec);
    bool ran_loop = false;
    // The return type is spelled out because a lambda that only throws would deduce void and not
    // fit the hook.
    hooks.make_window = []() -> std::unique_ptr<QMainWindow> {
        throw std::runtime_error("no screen");
    };
    hooks.exec = [&] {
        ran_loop = true;
        return 0;
    };
    EXPECT_EQ(startup::run(hooks), 1);
    EXPECT_FALSE(ran_loop);
    // The whole file is compared: an empty line, the tag line, the exception's type and message,
    // then a closing empty line.
    EXPECT_EQ(cwd.read(debug_log::file_name()),
              QByteArray("\n[STARTUP][MAINWINDOW_FAILED]\nstd::runtime_error: no screen\n\n"));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].first, QString("Ошибка запуска"));
    EXPECT_EQ(rec.boxes[0].second, QString("Не удалось создать главное окно:\nno screen"));
}

TEST(Startup, LoopResultIsTheExitCode) {
    TempCwd cwd;
    Recorded rec;
    startup::Hooks hooks = test_hooks(rec);
    QMainWindow* shown = nullptr;
    hooks.make_window = [&] {
        auto w = std::make_unique<QMainWindow>();
        shown = w.get();
        return w;
    };
    hooks.exec = [&] {
        EXPECT_TRUE(shown && shown->isVisible());
        return 0;
    };
    EXPECT_EQ(startup::run(hooks), 0);
    // A second run with 3 shows that the loop's own value is passed on, which 0 alone could not
    // tell from a fixed success code.
    hooks.exec = [] { return 3; };
    EXPECT_EQ(startup::run(hooks), 3);
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_FALSE(QFile::exists(debug_log::file_name()));
}

TEST(Startup, FailingLoopLogsAndExitsWithOne) {
    TempCwd cwd;
    Recorded rec;
    startup::Hooks hooks = test_hooks(rec);
    hooks.exec = []() -> int { throw std::logic_error("loop broke"); };
    EXPECT_EQ(startup::run(hooks), 1);
    EXPECT_EQ(cwd.read(debug_log::file_name()),
              QByteArray("\n[STARTUP][APP_EXEC_FAILED]\nstd::logic_error: loop broke\n\n"));
}

// The empty line inside the message is kept in both the log and the box, so an empty line alone
// does not mark the end of a log block.
TEST(Startup, MultiLineMessageKeepsItsEmptyLinesInTheBlock) {
    TempCwd cwd;
    Recorded rec;
    startup::Hooks hooks = test_hooks(rec);
    hooks.make_window = []() -> std::unique_ptr<QMainWindow> {
        throw std::runtime_error("first\n\nthird");
    };
    EXPECT_EQ(startup::run(hooks), 1);
    EXPECT_EQ(cwd.read(debug_log::file_name()),
              QByteArray("\n[STARTUP][MAINWINDOW_FAILED]\nstd::runtime_error: first\n\nthird\n\n"));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].second, QString("Не удалось создать главное окно:\nfirst\n\nthird"));
}

TEST(Startup, SplashFinishesAndClosingTheWindowEndsTheLoop) {
    TempCwd cwd;
    QFile::copy(QStringLiteral(MIRVEL_TEST_DATA "/../../banner.png"), cwd.file("banner.png"));
    Recorded rec;
    startup::Hooks hooks = test_hooks(rec);
    hooks.show_splash = true;
    hooks.splash_ms = 50;
    QPointer<QMainWindow> window;
    hooks.make_window = [&] {
        auto w = std::make_unique<QMainWindow>();
        window = w.get();
        return w;
    };
    // The window is closed long before the splash would end; the loop must still end,
    // as the splash never keeps the program alive.
    hooks.exec = [&] {
        // Closing at 10 ms falls before the 50 ms splash ends. If the loop fails to stop, the 5000
        // ms timer ends it with 99, so the test fails instead of hanging.
        QTimer::singleShot(10, [&] { window->close(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        return QApplication::exec();
    };
    EXPECT_EQ(startup::run(hooks), 0);
}

}  // namespace
