#pragma once

#include "core/app_context.h"

// New, Open, Save, Save As, Close Project and the autosave snapshot.
void new_project(AppContext& ctx);
void open_project(AppContext& ctx);
// Returns true when the project file was written.
bool save_project(AppContext& ctx);
bool save_project_as(AppContext& ctx);
void close_project(AppContext& ctx);
// One tick of the autosave timer.
void perform_autosave(AppContext& ctx);
// The autosave timer's interval in milliseconds for a stored interval in minutes.
int autosave_interval_ms(int minutes);
