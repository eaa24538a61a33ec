#pragma once

#include <QPalette>
#include <QString>

class QMainWindow;
class QToolBar;

// The light and dark themes of the window: style sheets, the application palette and
// the rules that restyle the labels and fields outside the toolbar.
namespace theme {

// The main window's style sheet (window, status bar, menus, menu bar, toolbar
// separators); the dark one keeps message boxes and input dialogs light.
QString window_style_sheet(bool dark);
// The menu bar's own rules (QMenuBar and its items).
QString menu_bar_style_sheet(bool dark);
// The toolbar's own rules (buttons, labels, fields).
QString toolbar_style_sheet(bool dark);
// The application-wide palette of the theme.
QPalette palette(bool dark);

// A plain label: "font-size: 9pt; color: #000000;" (light) or "#FFFFFF" (dark).
QString label_style(bool dark);
// A one-line field outside the toolbar.
QString line_edit_style(bool dark);
// The toolbar's property fields: light in both themes.
QString property_field_style();

// The two modal dialogs: buttons, line edits, spin boxes and combo boxes.
QString dialog_style_sheet(bool dark);

// Applies a theme to the window: its style sheet, the palette, the menu bar's and the
// toolbar's rules, and the style of every label and one-line field outside the toolbar.
// The theme flag itself is the caller's.
void apply(QMainWindow& window, QToolBar* toolbar, bool dark);

}  // namespace theme
