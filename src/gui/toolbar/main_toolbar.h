#pragma once

#include "actions/app_context.h"
#include "gui/toolbar/property_fields.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <vector>

class QToolBar;
class QWidget;

// What a toolbar button runs; the window maps each to the handler its menu entry runs.
enum class ToolbarCommand {
    NewProject, OpenProject, SaveProject, ImportTxt, ImportDxf, NewPoint, EditPointHeight,
    AutoContour, StructuralLine, CreateTin, EditTinEdge, Forest, Grass, Bushes, Cliff, Slope,
    Undo, Redo, ZoomIn, ZoomOut, ZoomWindow, FitView, Language, Theme
};

// The window's one toolbar: 24 icon buttons, the three property fields and the language
// code, rebuilt from scratch whenever the language or the theme changes. A rebuild is
// often run by one of its own buttons, so the entries it replaces are deleted later, once
// their signal has returned, never at once.
class MainToolbar {
public:
    using Runner = std::function<void(ToolbarCommand)>;

    // bar: the window's toolbar; window: the parent of the buttons' actions.
    MainToolbar(QToolBar* bar, QWidget* window, AppContext& ctx, Runner run);

    // Removes every entry (deleted later) and builds all of them anew in the current
    // language and theme.
    void rebuild();
    // Appends one button: its icon by the theme (an empty icon when the file is
    // missing), its text and tooltip from the tables, the window as its parent.
    QAction* add_action(const QString& icon_name, const QString& text_key,
                        const QString& tooltip_key);
    // The theme button's icon for the current theme.
    void update_theme_icon();

    const PropertyFields::Set& fields() const { return fields_; }
    QToolBar* bar() const { return bar_; }
    QAction* edit_tin_edge_btn() const { return edit_tin_edge_btn_; }
    QAction* theme_action() const { return theme_action_; }
    QLabel* lang_code_label() const { return lang_code_label_; }

private:
    void add_button(const char* icon, const char* text, const char* tooltip, ToolbarCommand command,
                    QPointer<QAction>* field = nullptr);
    void add_separator();
    void add_property_field(PropertyFields::Field field);
    void add_language_code();
    void discard_entries();

    QToolBar* bar_;
    QWidget* window_;
    AppContext& ctx_;
    Runner run_;
    PropertyFields::Set fields_;
    QPointer<QAction> edit_tin_edge_btn_;
    QPointer<QAction> theme_action_;
    QPointer<QLabel> lang_code_label_;
    // Every action of the current build (buttons, separators, the widgets' actions).
    std::vector<QPointer<QAction>> entries_;
};
