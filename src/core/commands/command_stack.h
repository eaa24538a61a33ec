#pragma once

#include "core/commands/command.h"
#include "core/models/project_document.h"

#include <functional>

// The undo/redo stacks of the document, with their debug-log lines. The steps that also
// update the menus (add_command, undo and redo) live with the menu flows.

// Runs a new command and pushes it; false (and a log line) when execute() threw.
bool execute_command(ProjectDocument& doc, const CommandPtr& command);

bool can_undo(const ProjectDocument& doc);
bool can_redo(const ProjectDocument& doc);

// Records the action the context menu's "Repeat" entry runs again.
void set_last_command(ProjectDocument& doc, const QString& name, std::function<void()> handler,
                      bool supports_redo = false);

// A command's name as the log writes it ("?" for none, an empty name or one that throws).
QString command_log_name(const CommandPtr& command);
// "undo=N redo=M", as the stack lines of the log give the depths.
QString stack_sizes_text(const ProjectDocument& doc);
