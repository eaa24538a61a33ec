#pragma once

#include "core/models/project_document.h"

#include <QString>

// What the menu flows need of the application shell. MainWindow implements it; tests use
// FakeShell, which records every call and answers from queues. New methods get a
// default body so that existing implementations keep compiling.
class ShellPort {
public:
    enum class Answer { Yes, No, Cancel, Ok };

    virtual ~ShellPort() = default;

    // Message boxes. Texts from outside are shown as plain text.
    virtual void show_information(const QString& title, const QString& text) = 0;
    virtual void show_warning(const QString& title, const QString& text) = 0;
    virtual void show_critical(const QString& title, const QString& text) = 0;
    // A question with Yes/No (with_cancel adds Cancel); returns the answer given.
    virtual Answer ask_question(const QString& title, const QString& text, bool with_cancel,
                                Answer default_answer) = 0;

    // File dialogs; an empty result means the user cancelled.
    virtual QString get_open_file_name(const QString& caption, const QString& directory,
                                       const QString& filter) = 0;
    virtual QString get_save_file_name(const QString& caption, const QString& directory,
                                       const QString& filter) = 0;
    virtual QString get_existing_directory(const QString& caption, const QString& directory) {
        return {};
    }

    // Status bar message; timeout 0 keeps it until the next one.
    virtual void show_status(const QString& text, int timeout_ms = 0) = 0;

    // _tr: one of three literal translations by the current language.
    virtual QString tr(const QString& ru, const QString& en, const QString& zh) const = 0;

    virtual void set_window_title(const QString& title) {}
    virtual void update_window_title() {}
    virtual void update_menu_state() {}

    // The settings and the View toggles that the window holds.
    virtual GlobalSettings& settings() = 0;
    virtual ViewToggles view_toggles() const = 0;
    virtual void set_view_toggles(const ViewToggles& toggles) {}

    // The project-properties dialog; true when the user accepted it.
    virtual bool edit_project_properties() { return false; }

    // The toolbar's property fields show the current properties again.
    virtual void sync_property_fields() {}

    // The status bar's north and east readout under the pointer.
    virtual void update_statusbar_coords(double north, double east) {}

    // The status bar's coordinate labels show zeros (no position).
    virtual void reset_statusbar_coords() {}
    // The status bar's project label (project_label).
    virtual void set_project_label(const QString& text) {}
    // Re-texts the menus, rebuilds the toolbar and sets the title (update_ui_language).
    virtual void update_ui_language() {}
    // Writes the settings file (save_settings).
    virtual void save_settings() {}
};
