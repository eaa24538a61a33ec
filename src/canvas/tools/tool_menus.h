#pragma once

#include "core/models/point.h"

#include <QPoint>
#include <QString>
#include <initializer_list>
#include <optional>
#include <vector>

class DrawingWidget;
class ShellPort;

// A text in the three interface languages, chosen through the shell's translation.
struct ToolTexts {
    const char* ru;
    const char* en;
    const char* zh;

    QString in(const ShellPort& shell) const;
};

// The entries of the tools' own context menus.
namespace tool_menu {
inline constexpr ToolTexts kUndo{"Отменить", "Undo", "撤銷"};
inline constexpr ToolTexts kContinue{"Продолжить", "Continue", "繼續"};
inline constexpr ToolTexts kFinish{"Завершить", "Finish", "完成"};
inline constexpr ToolTexts kExit{"Выйти", "Exit", "退出"};
}  // namespace tool_menu

// Opens a tool's context menu at a widget position of the canvas with the entries in the
// current language; the index of the chosen entry, or no value when it was dismissed.
std::optional<int> exec_tool_menu(DrawingWidget& canvas, const QPoint& pos,
                                  std::initializer_list<ToolTexts> entries);

// Shows a status-bar text; a failure to show it is ignored.
void show_tool_status(DrawingWidget& canvas, const QString& text);

// The menus' Undo: takes back the last pick and repaints; nothing when there is none.
void undo_last_pick(DrawingWidget& canvas, std::vector<PointPtr>& picks);
