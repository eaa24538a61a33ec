#pragma once

#include "core/models/project_document.h"

#include <QString>

// Folders the program starts its dialogs in and keeps its snapshots in.

// The folder holding the executable ("the program's folder").
QString program_folder();

// The default autosave folder: "AutoSave" in the user's Downloads folder, else in
// "Загрузки", else in the home folder.
QString default_autosave_folder();

// Where the file dialogs of Open, Save As, the point imports and the exports start:
// the project folder when it is set and exists, else "Project" in the program's folder
// (created when missing), else the user's Documents folder.
QString get_initial_directory(const ProjectProperties& properties);
QString get_initial_directory(const ProjectProperties& properties, const QString& program_dir);
