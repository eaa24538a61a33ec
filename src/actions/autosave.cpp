/*
 * Writes a snapshot of the open project into the autosave folder and turns a period in minutes
 * into a timer interval. Failed preconditions and write errors meet in one handler, which prints a
 * line instead of opening a box.
 */
#include "actions/project_lifecycle.h"

#include "core/io/autosave_snapshot.h"
#include "core/support/local_clock.h"

#include <QDir>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {
std::string utf8(const QString& s) { return s.toStdString(); }
}  // namespace

void perform_autosave(AppContext& ctx) {
    const ProjectProperties& p = ctx.doc.properties;
    if (!is_project_open(p))
        return;
    try {
        const QString folder = ctx.shell.settings().autosave_path;
        if (folder.trimmed().isEmpty())
            throw std::runtime_error("no autosave folder is set");
        if (!is_usable_project_name(p.project_name))
            throw std::runtime_error("the project name cannot be used as a file name: '" +
                                     utf8(p.project_name) + "'");
        const QDir dir(folder);  // a relative folder is taken from the working directory
        if (!dir.exists() && !QDir().mkpath(dir.absolutePath()))
            throw std::runtime_error("cannot create the folder '" + utf8(dir.absolutePath()) + "'");
        // The ending .js$ keeps the snapshot apart from the project's own .json, even when both
        // share a folder.
        write_autosave_snapshot(dir.filePath(p.project_name + QStringLiteral(".js$")), ctx.doc,
                                local_now());
    } catch (const std::exception& e) {
        std::cout << "Autosave failed: " << e.what() << std::endl;
    }
}

// Clamping before multiplying keeps the product within int: 0 gives 60000 and 90 gives 3600000.
int autosave_interval_ms(int minutes) { return std::clamp(minutes, 1, 60) * 60 * 1000; }
