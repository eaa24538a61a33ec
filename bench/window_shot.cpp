// A picture of the main window: builds it offscreen in a fresh working directory (with
// the program's icons and a settings file for the theme and the language), opens a
// project through File > Open with a scripted file dialog, lets the canvas settle and
// saves the window's image.
//
//   window_shot PROJECT.json [--dark] [--lang ru|en|zh] [--size WxH] --png OUT
//
// Prints one JSON line with the project, the image's size and the milliseconds to open.

#include "actions/project_lifecycle.h"
#include "gui/application.h"
#include "gui/main_window.h"
#include "gui/settings_file.h"
#include "gui/startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Exits with status 2, so a caller can tell a bad command line from the status 1 that main returns
// when a run fails.
[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nusage: window_shot PROJECT.json [--dark] [--lang ru|en|zh] [--size WxH] "
                 "--png OUT\n",
                 why);
    std::exit(2);
}

struct Options {
    QString project;
    QString png;
    bool dark = false;
    QString language = QStringLiteral("Русский");
    QSize size{1600, 1000};
};

// Takes options and the project path in any order. A repeated option overrides the earlier one,
// while a second bare argument is refused.
Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference and moves it onto the value, so the loop's own ++i then steps
        // past it and the value is not read again as an argument.
        auto value = [&] {
            if (i + 1 >= argc)
                usage("missing value");
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (a == "--dark") {
            o.dark = true;
        } else if (a == "--lang") {
            const QString code = value();
            if (code == QLatin1String("ru"))
                o.language = QStringLiteral("Русский");
            else if (code == QLatin1String("en"))
                o.language = QStringLiteral("English");
            else if (code == QLatin1String("zh"))
                o.language = QStringLiteral("中國人");
            else
                usage("--lang takes ru, en or zh");
        } else if (a == "--size") {
            // "1600x1000" splits into two parts and both flags become true. "1600" or "1x2x3"
            // leaves both flags false, so the single check below refuses malformed text as well as
            // sizes out of range.
            const QStringList parts = value().split(QLatin1Char('x'));
            bool ok_w = false, ok_h = false;
            if (parts.size() == 2)
                o.size = QSize(parts[0].toInt(&ok_w), parts[1].toInt(&ok_h));
            if (!ok_w || !ok_h || o.size.width() < 200 || o.size.height() < 200 ||
                o.size.width() > 8000 || o.size.height() > 8000)
                usage("--size takes WxH, each 200 to 8000");
        } else if (a == "--png") {
            o.png = value();
        } else if (a.rfind("--", 0) == 0) {
            usage("unknown option");
        } else if (o.project.isEmpty()) {
            o.project = QString::fromLocal8Bit(argv[i]);
        } else {
            usage("more than one project");
        }
    }
    if (o.project.isEmpty() || o.png.isEmpty())
        usage("a project and --png are needed");
    return o;
}

// The folder that holds the program's icons: beside the built program, else the sources.
QString resource_folder() {
    // The first candidate that has icons/new_file.svg wins. With no match the result is empty,
    // which main takes as a failure.
    const QString exe = startup::executable_folder();
    for (const QString& candidate : {QDir(exe).filePath(QStringLiteral("..")), exe,
                                     QStringLiteral(MIRVEL_SOURCE_DIR)})
        if (QFileInfo(QDir(candidate).filePath(QStringLiteral("icons/new_file.svg"))).isFile())
            return QDir::cleanPath(candidate);
    return {};
}

// Copies only the files directly in the folder, not its subfolders. QFile::copy does not
// overwrite, so a name already present in the target makes the whole copy fail.
bool copy_folder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    for (const QString& name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

// Runs the event loop for a while so that the canvas's raster jobs and timers finish.
void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        // The 20 ms cap keeps a busy event queue from holding the loop long past its deadline, and
        // the sleep below keeps an idle wait from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before Application is constructed, because Qt picks its platform plugin there. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    // Comes after Application because Qt's constructor may adopt the user's locale on Unix, where
    // a decimal comma would change how C functions read and print numbers.
    std::setlocale(LC_NUMERIC, "C");
    const Options o = parse_options(argc, argv);
    // Both paths are made absolute before setCurrent below; a relative OUT would otherwise end up
    // in the temporary folder, which is deleted on exit.
    const QString project = QFileInfo(o.project).absoluteFilePath();
    const QString png = QFileInfo(o.png).absoluteFilePath();
    if (!QFileInfo(project).isFile()) {
        std::fprintf(stderr, "no such project: %s\n", qPrintable(project));
        return 1;
    }

    const QString resources = resource_folder();
    QTemporaryDir work;
    if (resources.isEmpty() || !work.isValid() ||
        !copy_folder(QDir(resources).filePath(QStringLiteral("icons")), work.filePath(QStringLiteral("icons"))) ||
        !copy_folder(QDir(resources).filePath(QStringLiteral("icons_dark")),
                     work.filePath(QStringLiteral("icons_dark")))) {
        std::fprintf(stderr, "cannot prepare a working folder with the icons\n");
        return 1;
    }
    // Has to precede save_settings, which is given no path, and the construction of the window.
    QDir::setCurrent(work.path());
    GlobalSettings settings = settings_file::defaults();
    settings.is_dark_theme = o.dark;
    settings.language = o.language;
    settings.autosave_path = work.filePath(QStringLiteral("AutoSave"));
    if (!settings_file::save_settings(settings))
        return 1;

    MainWindow window;
    int problems = 0;
    // Messages of every kind go to standard error, but only warnings and critical ones count as
    // problems.
    window.hooks.message = [&](QMessageBox::Icon icon, const QString& title, const QString& text,
                               Qt::TextFormat) {
        if (icon == QMessageBox::Warning || icon == QMessageBox::Critical)
            ++problems;
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    };
    window.hooks.question = [](const QString&, const QString&, bool, ShellPort::Answer d) { return d; };
    // Stands in for the file dialog: open_project below gets no path, so this answer is what
    // selects the project.
    window.hooks.open_file_name = [&](const QString&, const QString&, const QString&) { return project; };
    window.setGeometry(QRect(QPoint(0, 0), o.size));
    window.show();
    // Lets the first showing of the window finish, so that its work is not counted in the opening
    // time.
    settle(100);

    QElapsedTimer open_timer;
    open_timer.start();
    open_project(window.context());
    const qint64 open_ms = open_timer.elapsed();
    settle(1500);

    const QImage image = window.grab().toImage();
    // No format is given, so QImage chooses it from the file name's suffix.
    if (image.isNull() || !image.save(png)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(png));
        return 1;
    }
    std::printf("{\"project\": \"%s\", \"png\": \"%s\", \"width\": %d, \"height\": %d, "
                "\"dark\": %s, \"language\": \"%s\", \"ms\": {\"open\": %lld}, \"problems\": %d}\n",
                qPrintable(QFileInfo(project).fileName()), qPrintable(QFileInfo(png).fileName()),
                image.width(), image.height(), o.dark ? "true" : "false", qPrintable(o.language),
                static_cast<long long>(open_ms), problems);
    // A warning during the run gives status 1 even though the image and the JSON line were
    // written.
    return problems == 0 ? 0 : 1;
}
