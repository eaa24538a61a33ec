#pragma once

#include "core/models/project_document.h"

#include <QByteArray>
#include <QString>

// The settings file "mirvel_settings.json" in the working directory.
namespace settings_file {

QString file_name();

// The values a fresh start uses: light theme, default autosave folder, 5 minutes,
// cursor 50 px, Russian.
GlobalSettings defaults();

// Reads the file into settings (defaults first). A missing file leaves the defaults; an
// unreadable or malformed one prints "Error loading settings: ..." to standard output and
// keeps the defaults. Each member is read on its own: one of a wrong type prints the same
// line and keeps its default. The "_customized" reset and the "autosave" placeholder rule
// apply whatever was read.
void load_settings(GlobalSettings& settings, const QString& path = file_name());

// The file's exact bytes for these values (4-space indent, UTF-8 as is, no final newline).
QByteArray serialize(const GlobalSettings& settings);

// Writes the file anew through a temporary file; false (and "Error saving settings: ..."
// on standard output, the reason in error when given) when it could not be written.
bool save_settings(const GlobalSettings& settings, const QString& path = file_name(),
                   QString* error = nullptr);

}  // namespace settings_file
