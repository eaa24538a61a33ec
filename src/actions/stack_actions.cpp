/*
 * Keeps the document's undo and redo stacks in step with the commands that run. A new command goes
 * on the undo stack and empties the redo stack; undo and redo move the top command across once it
 * has run without throwing. Each change raises edit_revision, and interface updates come last,
 * with their exceptions swallowed so they cannot undo the stack change.
 */
#include "actions/stack_actions.h"

#include "core/support/debug_log.h"
#include "core/support/error_repr.h"

#include <stdexcept>

namespace {
// Two separate try blocks, so a failing menu update does not cost the canvas its refresh.
void after_step(AppContext& ctx) {
    try {
        ctx.shell.update_menu_state();
    } catch (...) {
    }
    try {
        ctx.canvas.refresh_view();
    } catch (...) {
    }
}
}  // namespace

void add_command(AppContext& ctx, const CommandPtr& command) {
    // An empty entry would break the next undo; there is nothing to record.
    if (!command)
        return;
    ++ctx.doc.edit_revision;
    ctx.doc.undo_stack.push_back(command);
    ctx.doc.redo_stack.clear();
    // The 51st push drops the oldest entry, which leaves 50.
    if (ctx.doc.undo_stack.size() > 50)
        ctx.doc.undo_stack.erase(ctx.doc.undo_stack.begin());
    try {
        ctx.shell.update_menu_state();
    } catch (...) {
    }
}

void undo_last_action(AppContext& ctx) {
    ProjectDocument& doc = ctx.doc;
    if (doc.undo_stack.empty())
        return;
    CommandPtr command = doc.undo_stack.back();
    // Popped before it runs: a command that throws ends up on neither stack, and project_dirty
    // keeps its value.
    doc.undo_stack.pop_back();
    ++doc.edit_revision;
    try {
        if (!command)
            throw std::invalid_argument("no command");
        command->undo();
        doc.redo_stack.push_back(command);
        doc.project_dirty = true;
    } catch (...) {
        debug_log::line(QStringLiteral("[UNDO][ERR] ") + command_log_name(command) +
                        QStringLiteral(": ") + current_exception_repr());
    }
    debug_log::line(QStringLiteral("[UNDO] sizes -> ") + stack_sizes_text(doc));
    after_step(ctx);
}

void redo_last_action(AppContext& ctx) {
    ProjectDocument& doc = ctx.doc;
    if (doc.redo_stack.empty())
        return;
    CommandPtr command = doc.redo_stack.back();
    doc.redo_stack.pop_back();
    ++doc.edit_revision;
    try {
        if (!command)
            throw std::invalid_argument("no command");
        command->execute();
        doc.undo_stack.push_back(command);
        doc.project_dirty = true;
    } catch (...) {
        debug_log::line(QStringLiteral("[REDO][ERR] ") + command_log_name(command) +
                        QStringLiteral(": ") + current_exception_repr());
    }
    debug_log::line(QStringLiteral("[REDO] sizes -> ") + stack_sizes_text(doc));
    after_step(ctx);
}
