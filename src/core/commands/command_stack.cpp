/*
 * Runs commands and keeps the document's undo and redo stacks in step with the outcome. A command
 * reaches the undo stack only after its execute() returned normally; a failure is logged and
 * reported by the return value.
 */
#include "core/commands/command_stack.h"

#include "core/support/debug_log.h"
#include "core/support/error_repr.h"

#include <stdexcept>

QString command_log_name(const CommandPtr& command) {
    if (!command)
        return QStringLiteral("?");
    // A failing name() must not escape, since execute_command() calls this inside its own catch
    // block.
    try {
        const QString n = command->name();
        return n.isEmpty() ? QStringLiteral("?") : n;
    } catch (...) {
        return QStringLiteral("?");
    }
}

QString stack_sizes_text(const ProjectDocument& doc) {
    return QStringLiteral("undo=%1 redo=%2").arg(doc.undo_stack.size()).arg(doc.redo_stack.size());
}

bool execute_command(ProjectDocument& doc, const CommandPtr& command) {
    // Counted before it runs: a command that fails half-way may have changed something.
    ++doc.edit_revision;
    try {
        // Throwing inside the try sends a null command down the same logged path as a failing one.
        if (!command)
            throw std::invalid_argument("no command");
        command->execute();
    } catch (...) {
        debug_log::line(QStringLiteral("[EXEC][ERR] ") + command_log_name(command) +
                        QStringLiteral(": ") + current_exception_repr());
        return false;
    }
    debug_log::line(QStringLiteral("[EXEC] ") + command_log_name(command) + QStringLiteral(" executed"));
    doc.undo_stack.push_back(command);
    // The undone commands were made for a state that this new change has replaced.
    doc.redo_stack.clear();
    doc.project_dirty = true;
    debug_log::line(QStringLiteral("[STACK] push -> ") + stack_sizes_text(doc));
    return true;
}

bool can_undo(const ProjectDocument& doc) { return !doc.undo_stack.empty(); }
bool can_redo(const ProjectDocument& doc) { return !doc.redo_stack.empty(); }

void set_last_command(ProjectDocument& doc, const QString& name, std::function<void()> handler,
                      bool supports_redo) {
    doc.last_command.name = name;
    // An empty handler is stored as an empty function.
    doc.last_command.function = handler ? std::move(handler) : std::function<void()>();
    doc.last_command.supports_redo = supports_redo;
}
