/*
 * Chooses folders for dialogs and snapshots by trying candidates in a fixed order, with a last
 * fallback that is returned without a check.
 */
#include "core/support/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString program_folder() {
    // applicationDirPath() needs an application object; without one the current directory stands
    // in.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString default_autosave_folder() {
    const QDir home(QDir::homePath());
    QString base = home.path();
    if (QFileInfo(home.filePath(QStringLiteral("Downloads"))).isDir())
        base = home.filePath(QStringLiteral("Downloads"));
    else if (QFileInfo(home.filePath(QStringLiteral("Загрузки"))).isDir())
        base = home.filePath(QStringLiteral("Загрузки"));
    // Only the path is built; the folder is not created here.
    return QDir(base).filePath(QStringLiteral("AutoSave"));
}

QString get_initial_directory(const ProjectProperties& properties) {
    return get_initial_directory(properties, program_folder());
}

QString get_initial_directory(const ProjectProperties& properties, const QString& program_dir) {
    const QString folder = properties.project_folder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    if (!program_dir.isEmpty()) {
        const QString project = QDir(program_dir).filePath(QStringLiteral("Project"));
        // mkpath returns false when the folder cannot be made, for example in a read-only place,
        // and the choice then falls to Documents.
        if (QFileInfo(project).isDir() || QDir().mkpath(project))
            return project;
    }
    return QDir(QDir::homePath()).filePath(QStringLiteral("Documents"));
}
