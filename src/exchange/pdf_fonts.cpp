/*
 * Finds the font files for the PDF labels on disk, registers them with Qt and hands out their
 * family names. The folder list is built first, each wanted file is looked up through it in order,
 * and the families that load are gathered into one list whose first entry is the primary. That
 * list is built once, on first request, and shared by every later caller, so fonts installed
 * afterwards are not noticed in the same run.
 */
#include "exchange/pdf_fonts.h"

#include "core/support/app_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSet>
#include <QStandardPaths>

namespace pdf_fonts {

std::vector<FontFolder> standard_folders() {
    std::vector<FontFolder> folders;
    QSet<QString> seen;
    // The first mention of a folder wins, so a path that turns up again keeps its earlier position
    // and its earlier recursive setting. Folders that do not exist may be listed; find_font_file
    // passes over them.
    const auto add = [&](const QString& path, bool recursive) {
        const QString clean = QDir::cleanPath(path);
        if (clean.isEmpty() || seen.contains(clean))
            return;
        seen.insert(clean);
        folders.push_back({clean, recursive});
    };
    const QString program = program_folder();
    add(program, false);
    add(QDir(program).filePath(QStringLiteral("fonts")), true);
    for (const QString& p : QStandardPaths::standardLocations(QStandardPaths::FontsLocation))
        add(p, true);
    for (const QString& p : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(QDir(p).filePath(QStringLiteral("fonts")), true);
#ifdef Q_OS_WIN
    const QString windows = qEnvironmentVariable("WINDIR", QStringLiteral("C:/Windows"));
    add(QDir(windows).filePath(QStringLiteral("Fonts")), true);
#else
    add(QStringLiteral("/usr/share/fonts"), true);
    add(QStringLiteral("/usr/local/share/fonts"), true);
#endif
    return folders;
}

QString find_font_file(const QString& file_name, const std::vector<FontFolder>& folders) {
    for (const FontFolder& folder : folders) {
        if (!QFileInfo(folder.path).isDir())
            continue;
        QDirIterator it(folder.path, QDir::Files | QDir::Readable,
                        folder.recursive ? QDirIterator::Subdirectories | QDirIterator::FollowSymlinks
                                         : QDirIterator::NoIteratorFlags);
        while (it.hasNext()) {
            it.next();
            // The whole name with its extension must match apart from case, so "arial.TTF"
            // satisfies "Arial.ttf" but "Arial Bold.ttf" does not.
            if (it.fileName().compare(file_name, Qt::CaseInsensitive) == 0)
                return it.filePath();
        }
    }
    return {};
}

namespace {

// The first family of a font file, registered with the application; empty when the file
// is missing or does not load.
QString register_font(const QString& file_name, const std::vector<FontFolder>& folders) {
    const QString path = find_font_file(file_name, folders);
    if (path.isEmpty())
        return {};
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.front();
}

LabelFonts load_label_fonts() {
    const std::vector<FontFolder> folders = standard_folders();
    LabelFonts fonts;
    // Stops at the first file that loads, so the later candidates are not registered once a
    // primary family is known.
    for (const char* file : {"ARIALN.TTF", "Arial.ttf", "DejaVuSans.ttf"}) {
        const QString family = register_font(QLatin1String(file), folders);
        if (!family.isEmpty()) {
            fonts.families << family;
            fonts.primary_file = QLatin1String(file);
            break;
        }
    }
    if (fonts.families.isEmpty())
        fonts.families << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const QString chinese = register_font(QStringLiteral("wqy-microhei.ttc"), folders);
    if (!chinese.isEmpty() && !fonts.families.contains(chinese))
        fonts.families << chinese;
    return fonts;
}

}  // namespace

// The static is initialised on the first call, which must come after the GUI application exists
// because QFontDatabase depends on it.
const LabelFonts& label_fonts() {
    static const LabelFonts fonts = load_label_fonts();
    return fonts;
}

}  // namespace pdf_fonts
