// The canvas's context menu while no tool is on: Repeat and Undo, named after the last
// command in the current language.
#include "canvas/drawing_widget.h"

#include "actions/stack_actions.h"
#include "core/support/command_names.h"
#include "core/support/error_repr.h"

#include <QFile>
#include <QTimer>

namespace {

// Appends one line to "context_menu_error.log" in the working directory; a failure to
// write is ignored.
void log_context_menu_error(const QString& text) {
    QFile file(QStringLiteral("context_menu_error.log"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((text + QLatin1Char('\n')).toUtf8());
}

bool is_forest_name(const QString& name) {
    return name == QStringLiteral("Лес") || name == QStringLiteral("Forest") ||
           name == QStringLiteral("森林");
}

}  // namespace

void DrawingWidget::show_context_menu(const QPoint& position) {
    try {
        const QString language = shell_.settings().language;
        const QString last_name = doc_.last_command.name.value_or(QString());

        // Repeat: the flip and the forest tool are repeated through their menu handlers,
        // which show their boxes again; anything else through what was recorded.
        std::function<void()> repeat;
        if (!last_name.isEmpty()) {
            if (last_name == QStringLiteral("Изменить ребро"))
                repeat = repeat_handlers.get(QStringLiteral("on_edit_edge_action_triggered"));
            else if (is_forest_name(last_name))
                repeat = repeat_handlers.get(QStringLiteral("menu_symbols_forest"));
            if (!repeat)
                repeat = doc_.last_command.function;
        }
        std::optional<QString> top_name;
        if (!doc_.undo_stack.empty())
            top_name = doc_.undo_stack.back() ? doc_.undo_stack.back()->name() : QString();

        const std::vector<ContextMenuEntry> entries = {
            {command_names::repeat_entry_text(language, last_name), bool(repeat), false},
            {command_names::undo_entry_text(language, top_name, last_name), top_name.has_value(),
             false},
        };
        const std::optional<int> chosen = shell_.exec_context_menu(entries, mapToGlobal(position));
        if (chosen == 0 && repeat)
            QTimer::singleShot(0, this, repeat);
        else if (chosen == 1)
            undo_last_action(ctx_);
    } catch (...) {
        log_context_menu_error(QStringLiteral("[CTX][ERR] ") + current_exception_repr());
        try {
            shell_.show_status(shell_.tr(QStringLiteral("Ошибка контекстного меню"),
                                         QStringLiteral("Context menu error"),
                                         QStringLiteral("上下文菜單錯誤")));
        } catch (...) {
        }
    }
}
