#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QMainWindow;

// The program's start-up: working directory, splash screen, main window, event loop.
namespace startup {

// The folder of the running executable, read from /proc/self/exe (works before the
// application object exists); empty when it cannot be read.
QString executable_folder();

// The candidate working directories for an executable folder, in order: the installed
// resource folder <exe>/../share/mirvel, then the executable's folder.
QStringList working_directory_candidates(const QString& exe_dir);

// The first candidate that holds an entry named "icons"; empty when none does.
QString choose_working_directory(const QStringList& candidates);

// Makes the chosen candidate the current directory; leaves it unchanged when none fits.
void apply_working_directory(const QString& exe_dir);

struct Hooks {
    // Builds the main window; an error escaping it is a start-up failure.
    std::function<std::unique_ptr<QMainWindow>()> make_window;
    // The parentless critical box (title, text).
    std::function<void(const QString&, const QString&)> critical_box;
    // Runs the event loop and gives its result.
    std::function<int()> exec;
    int splash_ms = 3000;
    bool show_splash = true;
};

// Default hooks: MainWindow, QMessageBox, QApplication::exec.
Hooks default_hooks();

// The start-up once the application object exists: splash, window, loop.
// Returns the exit code: the loop's result, or 1 when building the window or running
// the loop failed (each logged as its block in the debug log).
int run(const Hooks& hooks);

}  // namespace startup
