// The main window's toolbar, its two themes and the settings dialog.
#include "gui/main_window.h"

#include "actions/point_import_handlers.h"
#include "actions/project_lifecycle.h"
#include "actions/stack_actions.h"
#include "actions/surface_handlers.h"
#include "canvas/drawing_widget.h"
#include "gui/dialogs/settings_dialog.h"
#include "gui/qt_translations.h"
#include "gui/settings_file.h"
#include "gui/theme/theme.h"

#include <QAction>

// Does nothing while there is no toolbar. toggle_theme and open_settings call it after changing
// the theme or the language, so that the toolbar is built again with the new values.
void MainWindow::init_toolbar() {
    if (main_toolbar_)
        main_toolbar_->rebuild();
}

// Returns null when there is no toolbar yet, so a caller must test the result before using it.
QAction* MainWindow::add_action(const QString& icon_name, const QString& text,
                                const QString& tooltip) {
    return main_toolbar_ ? main_toolbar_->add_action(icon_name, text, tooltip) : nullptr;
}

void MainWindow::update_theme_icon() {
    if (main_toolbar_)
        main_toolbar_->update_theme_icon();
}

// Sends a toolbar button to the same functions as the matching menu entry, so a change in one of
// them shows in both places. There is no default branch: a compiler that warns about unhandled
// enumerators can then point to a new command, and a value without a case does nothing.
void MainWindow::run_toolbar_command(ToolbarCommand command) {
    using C = ToolbarCommand;
    switch (command) {
    case C::NewProject: new_project(*ctx_); break;
    case C::OpenProject: open_project(*ctx_); break;
    case C::SaveProject: save_project(*ctx_); break;
    case C::ImportTxt: load_points_from_txt(*ctx_); break;
    case C::ImportDxf: menu_points_load_dxf(*ctx_); break;
    case C::NewPoint: menu_points_create_new(); break;
    case C::EditPointHeight: menu_points_edit_height(); break;
    case C::AutoContour: menu_surface_create_contour_auto(*ctx_); break;
    case C::StructuralLine: menu_surface_create_structural_line(); break;
    case C::CreateTin: menu_surface_build_tin(*ctx_); break;
    case C::EditTinEdge: on_edit_edge_action_triggered(); break;
    case C::Forest: menu_symbols_forest(); break;
    case C::Grass: menu_symbols_grass(); break;
    case C::Bushes: menu_symbols_bushes(); break;
    case C::Cliff: menu_symbols_cliff(); break;
    // This is the slope that the menu lists as slope_unfort_action; the fortified one has no case
    // here.
    case C::Slope: menu_symbols_slope_unfortified(); break;
    case C::Undo: undo_last_action(*ctx_); break;
    case C::Redo: redo_last_action(*ctx_); break;
    // The canvas that exists at the moment of the click.
    case C::ZoomIn: if (drawing_widget_) drawing_widget_->zoom_in_view(); break;
    case C::ZoomOut: if (drawing_widget_) drawing_widget_->zoom_out_view(); break;
    case C::ZoomWindow: menu_map_zoom_window(); break;
    case C::FitView: if (drawing_widget_) drawing_widget_->fit_to_content(); break;
    case C::Language: cycle_language(); break;
    case C::Theme: toggle_theme(); break;
    }
}

// ---- themes -------------------------------------------------------------------------------

void MainWindow::apply_theme(bool dark) {
    theme::apply(*this, toolbar_, dark);
    if (main_toolbar_)
        PropertyFields::style_labels(main_toolbar_->fields(), dark);
    // The labels' rule replaces the coordinates' font: the east label is measured anew.
    if (east_label_) {
        // A failure to fit the label is swallowed, so it cannot break off a theme change that is
        // otherwise done.
        try {
            fit_east_label();
        } catch (...) {
        }
    }
}

// Neither setter touches settings_.is_dark_theme. Only toggle_theme keeps the flag in step, so
// calling a setter alone changes the look but not the stored choice.
void MainWindow::set_dark_theme() { apply_theme(true); }
void MainWindow::set_light_theme() { apply_theme(false); }

// The flag still holds the old theme while the new one is applied. If it is true, the light theme
// is set and the flag then becomes false.
void MainWindow::toggle_theme() {
    if (settings_.is_dark_theme)
        set_light_theme();
    else
        set_dark_theme();
    // Flipped before the icon, the saving, the repaint and the toolbar rebuild, so that those
    // steps find the new value.
    settings_.is_dark_theme = !settings_.is_dark_theme;
    update_theme_icon();
    save_settings();
    if (drawing_widget_)
        drawing_widget_->refresh_view();
    _refresh_menu_translations();
    init_toolbar();
    try {
        // apply_theme styled the fields before init_toolbar rebuilt the toolbar, so the styling is
        // repeated on the fields that exist now.
        if (main_toolbar_)
            PropertyFields::style_labels(main_toolbar_->fields(), settings_.is_dark_theme);
    } catch (...) {
    }
}

// ---- settings dialog ------------------------------------------------------------------------

void MainWindow::open_settings() {
    SettingsDialog dialog(*this, this);
    // The values are matched by position: path, interval, cursor size, language. Two of them are
    // easy to swap unnoticed, so keep the order in line with SettingsValues.
    dialog.set_settings({settings_.autosave_path, settings_.autosave_interval,
                         settings_.cross_cursor_size, settings_.language});
    // A hook, when set, takes the place of the modal exec and decides by its return value whether
    // the dialog counts as accepted.
    const bool accepted = hooks.settings_dialog ? hooks.settings_dialog(dialog)
                                                : dialog.exec() == QDialog::Accepted;
    // Nothing has been written to settings_ yet, so cancelling leaves the settings, the timer and
    // the file as they were.
    if (!accepted)
        return;
    const SettingsValues chosen = dialog.get_settings();
    settings_.cross_cursor_size = chosen.cursor_size;
    settings_.autosave_path = chosen.autosave_path;
    settings_.autosave_interval = chosen.autosave_interval;
    settings_.language = chosen.language;
    if (drawing_widget_)
        drawing_widget_->update_cursor_size(settings_.cross_cursor_size);
    // The new interval goes to the timer at once, before the write and whatever its outcome.
    setup_autosave_timer(settings_.autosave_interval);

    // The box already speaks the chosen language; a failed write is reported, not
    // announced as saved, and the values apply either way.
    QString error;
    // The result is kept rather than reported here, because the Qt translations have to be
    // switched before the message box opens.
    const bool saved = write_settings(&error);
    qt_translations::apply(settings_.language);
    if (saved)
        show_information(tr(QStringLiteral("Настройки"), QStringLiteral("Settings"), QStringLiteral("設置")),
                         tr(QStringLiteral("Настройки сохранены"), QStringLiteral("Settings saved"),
                            QStringLiteral("設置已保存")));
    else
        show_warning(tr(QStringLiteral("Предупреждение"), QStringLiteral("Warning"), QStringLiteral("警告")),
                     tr(QStringLiteral("Не удалось сохранить настройки:\n%1"),
                        QStringLiteral("Failed to save settings:\n%1"), QStringLiteral("無法保存設置：\n%1"))
                         .arg(error));
    // The menus and the toolbar are refreshed in separate try blocks, so a failure in the first
    // does not keep the toolbar from being rebuilt.
    try {
        _refresh_menu_translations();
    } catch (...) {
    }
    try {
        init_toolbar();
    } catch (...) {
    }
}
