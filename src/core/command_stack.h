#pragma once

#include "core/app_context.h"
#include "core/command.h"

#include <functional>

// The undo/redo stacks of the document, with their debug-log lines.

// Runs a new command and pushes it; false (and a log line) when execute() threw.
bool execute_command(ProjectDocument& doc, const CommandPtr& command);

// Pushes a view command that is already applied; trims the stack to 50 entries.
void add_command(AppContext& ctx, const CommandPtr& command);

void undo_last_action(AppContext& ctx);
void redo_last_action(AppContext& ctx);

bool can_undo(const ProjectDocument& doc);
bool can_redo(const ProjectDocument& doc);

// Records the action the context menu's "Repeat" entry runs again.
void set_last_command(ProjectDocument& doc, const QString& name, std::function<void()> handler,
                      bool supports_redo = false);
