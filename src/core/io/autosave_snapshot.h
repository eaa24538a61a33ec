#pragma once

#include "core/support/local_clock.h"
#include "core/models/project_document.h"

#include <QString>

// Writes the autosave snapshot (the properties and the points) through QSaveFile.
// Throws std::exception on failure; the previous snapshot then stays as it was.
void write_autosave_snapshot(const QString& path, const ProjectDocument& doc,
                             const LocalDateTime& when);
// The snapshot's text (for tests).
std::string autosave_snapshot_json(const ProjectDocument& doc, const LocalDateTime& when);
