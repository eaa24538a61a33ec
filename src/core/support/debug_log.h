#pragma once

#include <QString>
#include <QStringList>

// The debug log "edgeflip_debug.log" in the working directory, appended to in UTF-8.
// Every writer runs on the GUI thread; a failure to write is ignored.
namespace debug_log {

QString file_name();

// Appends one line (a newline is added).
void line(const QString& text);

// Appends a block: an empty line, the given lines, an empty line.
void block(const QStringList& lines);

}  // namespace debug_log
