/*
 * Helpers shared by the tools for context menus, status texts and taking back picks, with all
 * texts and menus going through the canvas's shell.
 */
#include "canvas/tools/tool_menus.h"

#include "canvas/drawing_widget.h"

#include <vector>

QString ToolTexts::in(const ShellPort& shell) const {
    return shell.tr(QString::fromUtf8(ru), QString::fromUtf8(en), QString::fromUtf8(zh));
}

std::optional<int> exec_tool_menu(DrawingWidget& canvas, const QPoint& pos,
                                  std::initializer_list<ToolTexts> entries) {
    // Entries keep their order here, so the index that comes back can be matched against the
    // caller's list.
    std::vector<ContextMenuEntry> items;
    for (const ToolTexts& t : entries)
        items.push_back({t.in(canvas.shell()), true, false});
    return canvas.shell().exec_context_menu(items, canvas.mapToGlobal(pos));
}

void show_tool_status(DrawingWidget& canvas, const QString& text) {
    try {
        canvas.shell().show_status(text);
    } catch (...) {
    }
}

void undo_last_pick(DrawingWidget& canvas, std::vector<PointPtr>& picks) {
    // pop_back on an empty vector is undefined behaviour.
    if (picks.empty())
        return;
    picks.pop_back();
    canvas.update();
}
