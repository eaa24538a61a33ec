#pragma once

#include "actions/app_context.h"
#include "core/commands/command_stack.h"

// The stack steps of the Edit menu and the view commands: each ends by updating the
// menus, undo and redo by refreshing the canvas as well.

// Pushes a view command that is already applied; trims the stack to 50 entries.
void add_command(AppContext& ctx, const CommandPtr& command);

void undo_last_action(AppContext& ctx);
void redo_last_action(AppContext& ctx);
