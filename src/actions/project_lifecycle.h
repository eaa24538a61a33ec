#pragma once

#include "actions/app_context.h"

#include <QString>

// New, Open, Save, Save As, Close Project and the autosave snapshot.
void new_project(AppContext& ctx);
void open_project(AppContext& ctx);
// Returns true when the project file was written. An error outside Save's own reports
// (its boxes for no project, the folder, the overwrite and the write) is thrown.
bool save_project(AppContext& ctx);
bool save_project_as(AppContext& ctx);
// Returns false when the user chose to keep the project (a save failed and the close
// was declined); New and Open stop then too.
bool close_project(AppContext& ctx);
// One tick of the autosave timer.
void perform_autosave(AppContext& ctx);
// The autosave timer's interval in milliseconds for a stored interval in minutes.
int autosave_interval_ms(int minutes);

// How a save ended. Saved, Stopped (no project; the properties dialog was cancelled),
// Declined (the overwrite question answered No) and Failed (Save showed its own error
// box; error holds the text) are Save's own ends; anything else is thrown.
struct SaveResult {
    enum class Outcome { Saved, Stopped, Declined, Failed };
    Outcome outcome = Outcome::Stopped;
    QString error;
};
SaveResult save_project_checked(AppContext& ctx);

// A project name that names a file in its folder: not empty, no "/", "\" or NUL, and
// not "." or "..". Empty text when usable, else the reason in the current language.
QString project_name_problem(const ShellPort& shell, const QString& name);
bool is_usable_project_name(const QString& name);

// The window title after the properties dialog and Save As.
QString properties_window_title(const QString& project_name);

// The filter of the project file dialogs.
QString project_file_filter(const ShellPort& shell);
