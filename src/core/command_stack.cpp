/*
 * Moves commands between the document's undo and redo stacks and logs most of the steps. A new
 * command goes onto the undo stack and clears the redo stack, because the undone steps no longer
 * follow from the current state. Undo and redo take the top of one stack, run it and push it onto
 * the other, then update the menu and the view. Exceptions from a command are caught and logged
 * here.
 */
#include "core/command_stack.h"

#include "core/debug_log.h"
#include "core/error_repr.h"

#include <stdexcept>

namespace {
// Used inside catch blocks, so it must not let an exception from name() escape; a null command, an
// empty name or a throw all give "?".
QString command_name(const CommandPtr& command) {
    if (!command)
        return QStringLiteral("?");
    try {
        const QString n = command->name();
        return n.isEmpty() ? QStringLiteral("?") : n;
    } catch (...) {
        return QStringLiteral("?");
    }
}

QString sizes(const ProjectDocument& doc) {
    return QStringLiteral("undo=%1 redo=%2").arg(doc.undo_stack.size()).arg(doc.redo_stack.size());
}

// The two calls have separate try blocks so that a failing menu update does not keep the view from
// being refreshed.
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

bool execute_command(ProjectDocument& doc, const CommandPtr& command) {
    try {
        if (!command)
            throw std::invalid_argument("no command");
        // Nothing is recorded until this returns: on a throw both stacks and the dirty flag are
        // left as this function found them.
        command->execute();
    } catch (...) {
        debug_log::line(QStringLiteral("[EXEC][ERR] ") + command_name(command) +
                        QStringLiteral(": ") + current_exception_repr());
        return false;
    }
    debug_log::line(QStringLiteral("[EXEC] ") + command_name(command) + QStringLiteral(" executed"));
    doc.undo_stack.push_back(command);
    doc.redo_stack.clear();
    doc.project_dirty = true;
    debug_log::line(QStringLiteral("[STACK] push -> ") + sizes(doc));
    return true;
}

void add_command(AppContext& ctx, const CommandPtr& command) {
    // An empty entry would break the next undo; there is nothing to record.
    if (!command)
        return;
    ctx.doc.undo_stack.push_back(command);
    ctx.doc.redo_stack.clear();
    // One entry is pushed per call, so removing one is enough: the 51st push drops the oldest
    // command and leaves 50.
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
    // Popped before it runs, so a command whose undo() throws ends up on neither stack and the
    // next undo takes the one below it. Redo works the same way with execute().
    doc.undo_stack.pop_back();
    try {
        if (!command)
            throw std::invalid_argument("no command");
        command->undo();
        doc.redo_stack.push_back(command);
        doc.project_dirty = true;
    } catch (...) {
        debug_log::line(QStringLiteral("[UNDO][ERR] ") + command_name(command) +
                        QStringLiteral(": ") + current_exception_repr());
    }
    debug_log::line(QStringLiteral("[UNDO] sizes -> ") + sizes(doc));
    after_step(ctx);
}

void redo_last_action(AppContext& ctx) {
    ProjectDocument& doc = ctx.doc;
    if (doc.redo_stack.empty())
        return;
    CommandPtr command = doc.redo_stack.back();
    doc.redo_stack.pop_back();
    try {
        if (!command)
            throw std::invalid_argument("no command");
        command->execute();
        doc.undo_stack.push_back(command);
        doc.project_dirty = true;
    } catch (...) {
        debug_log::line(QStringLiteral("[REDO][ERR] ") + command_name(command) +
                        QStringLiteral(": ") + current_exception_repr());
    }
    debug_log::line(QStringLiteral("[REDO] sizes -> ") + sizes(doc));
    after_step(ctx);
}

bool can_undo(const ProjectDocument& doc) { return !doc.undo_stack.empty(); }
bool can_redo(const ProjectDocument& doc) { return !doc.redo_stack.empty(); }

void set_last_command(ProjectDocument& doc, const QString& name, std::function<void()> handler,
                      bool supports_redo) {
    doc.last_command.name = name;
    doc.last_command.function = handler ? std::move(handler) : std::function<void()>();
    doc.last_command.supports_redo = supports_redo;
}
