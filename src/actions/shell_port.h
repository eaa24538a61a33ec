#pragma once

#include "core/models/project_document.h"

#include <QPoint>
#include <QString>
#include <optional>
#include <vector>

// One entry of a context menu: a text, enabled or not, or a separator line.
struct ContextMenuEntry {
    QString text;
    bool enabled = true;
    bool separator = false;

    static ContextMenuEntry line() { return {QString(), false, true}; }
};

// What a number-input dialog shows: title, label, the starting value, the accepted range
// and the number of decimals of its field, and an optional style sheet.
struct NumberRequest {
    QString title;
    QString label;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    int decimals = 3;
    QString style_sheet;
};

// The outcome of a save dialog: the chosen path (empty when cancelled) and the filter
// that was selected in the dialog (empty when the dialog reports none).
struct SaveFileChoice {
    QString path;
    QString selected_filter;
};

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
    // A save dialog that also reports the selected filter; initial_filter is selected when
    // the dialog opens. The default knows no filter.
    virtual SaveFileChoice get_save_file_choice(const QString& caption, const QString& directory,
                                                const QString& filter,
                                                const QString& initial_filter = {}) {
        return {get_save_file_name(caption, directory, filter), QString()};
    }

    // A modal context menu at a global screen position (a widget maps its own position
    // with mapToGlobal). Returns the index of the chosen entry in entries (separators
    // count), or no value when the menu was dismissed.
    virtual std::optional<int> exec_context_menu(const std::vector<ContextMenuEntry>& entries,
                                                 const QPoint& global_pos,
                                                 const QString& style_sheet = {}) {
        return std::nullopt;
    }

    // A modal number-input dialog; the accepted number, or no value when cancelled.
    virtual std::optional<double> ask_number(const NumberRequest& request) { return std::nullopt; }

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
