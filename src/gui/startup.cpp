/*
 * Takes the program from finding its resource folder to its exit code. The folder helpers look for
 * the directory with the icons entry and make it current, which has to happen before the splash is
 * made because the banner is opened by a relative name. run gets its window factory, error box and
 * event loop from Hooks; it shows the splash, builds the window, arms the timer that ends the
 * splash and enters the loop. A failing splash is ignored, while a failing window or loop is
 * logged and gives exit code 1.
 */
#include "gui/startup.h"

#include "core/support/debug_log.h"
#include "gui/crash_hook.h"
#include "gui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>
#include <filesystem>

namespace startup {

namespace {

void log_failure(const char* tag) {
    const crash_hook::CaughtError error = crash_hook::current_error();
    QStringList lines{QString::fromLatin1(tag)};
    // Every line of the report, empty ones inside a message included; only the line
    // break that ends the report adds no line of its own.
    QStringList report = crash_hook::error_report(error.type_name, error.message)
                             .split(QLatin1Char('\n'));
    // A report "E\n" splits into "E" and "", and that last empty piece is dropped.
    if (!report.isEmpty() && report.last().isEmpty())
        report.removeLast();
    lines += report;
    // A failure of the log itself must not escape: the callers are already handling an error and
    // still have to show the box or set the exit code.
    try {
        debug_log::block(lines);
    } catch (...) {
    }
}

QString caught_message() { return crash_hook::current_error().message; }

std::unique_ptr<QSplashScreen> make_splash() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1600, 1000);
    const int W = size.width(), H = size.height();
    QPixmap banner(QStringLiteral("banner.png"));
    // On a screen 1920 wide the banner becomes 960 wide and starts at x = (1920 - 960) / 2 = 480.
    // Without a banner the sizes below are 0 and the position is the screen's centre.
    if (!banner.isNull())
        banner = banner.scaledToWidth(W / 2, Qt::SmoothTransformation);
    auto splash = std::make_unique<QSplashScreen>(banner, Qt::WindowStaysOnTopHint);
    // The splash never keeps the program running once the main window is closed.
    splash->setAttribute(Qt::WA_QuitOnClose, false);
    splash->move((W - banner.width()) / 2, (H - banner.height()) / 2);
    splash->show();
    // The event loop is not running yet, so pending events are handled here to let the splash
    // appear while the window is being built.
    QCoreApplication::processEvents();
    return splash;
}

}  // namespace

QString executable_folder() {
    try {
        std::error_code ec;
        // With the error code a failed read gives an empty result without a throw; the catch
        // covers the conversions after it.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec)
            return {};
        return QString::fromStdString(exe.parent_path().string());
    } catch (...) {
        return {};
    }
}

QStringList working_directory_candidates(const QString& exe_dir) {
    if (exe_dir.isEmpty())
        return {};
    const QDir dir(exe_dir);
    // For /opt/app/bin this gives /opt/app/share/mirvel, then /opt/app/bin. cleanPath resolves the
    // ".." in the text alone, without looking at the disk.
    return {QDir::cleanPath(dir.filePath(QStringLiteral("../share/mirvel"))),
            QDir::cleanPath(exe_dir)};
}

QString choose_working_directory(const QStringList& candidates) {
    for (const QString& candidate : candidates)
        if (QFileInfo::exists(QDir(candidate).filePath(QStringLiteral("icons"))))
            return candidate;
    return {};
}

void apply_working_directory(const QString& exe_dir) {
    try {
        const QString chosen = choose_working_directory(working_directory_candidates(exe_dir));
        if (!chosen.isEmpty())
            QDir::setCurrent(chosen);
    } catch (...) {
    }
}

Hooks default_hooks() {
    Hooks hooks;
    hooks.make_window = [] { return std::unique_ptr<QMainWindow>(new MainWindow); };
    hooks.critical_box = [](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
        // Error messages may hold characters such as "<", which must appear as they are and not be
        // taken for rich text.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    hooks.exec = [] { return QApplication::exec(); };
    return hooks;
}

int run(const Hooks& hooks) {
    std::unique_ptr<QSplashScreen> splash;
    if (hooks.show_splash) {
        try {
            splash = make_splash();
        } catch (...) {
        }
    }

    std::unique_ptr<QMainWindow> window;
    try {
        window = hooks.make_window();
        // Thrown so that an empty result takes the same path as a failed constructor.
        if (!window)
            throw std::runtime_error("the main window was not created");
    } catch (...) {
        // Logged before the box is shown, so the record exists even if the box fails too.
        log_failure("[STARTUP][MAINWINDOW_FAILED]");
        const QString message = caught_message();
        try {
            hooks.critical_box(QStringLiteral("Ошибка запуска"),
                               QStringLiteral("Не удалось создать главное окно:\n") + message);
        } catch (...) {
        }
        return 1;
    }

    try {
        window->showMaximized();
        // The splash stays above the window until the timer ends it.
        if (splash)
            splash->raise();
    } catch (...) {
    }

    // Both pointers turn null if their object is destroyed before the timer fires. The window is
    // also the timer's context, so destroying it cancels the call.
    QPointer<QMainWindow> target(window.get());
    QPointer<QSplashScreen> splash_ptr(splash.get());
    QTimer::singleShot(hooks.splash_ms, window.get(), [target, splash_ptr] {
        crash_hook::run_guarded([&] {
            // A window closed meanwhile stays closed; the splash goes in any case.
            if (!target || !target->isVisible()) {
                if (splash_ptr)
                    splash_ptr->close();
                return;
            }
            if (splash_ptr)
                splash_ptr->finish(target);
            target->showMaximized();
            target->raise();
            target->activateWindow();
        });
    });

    int code = 0;
    try {
        code = hooks.exec();
    } catch (...) {
        log_failure("[STARTUP][APP_EXEC_FAILED]");
        code = 1;
    }
    // Reached after a normal loop and a failed one alike; the window goes first, then the splash.
    window.reset();
    splash.reset();
    return code;
}

}  // namespace startup
