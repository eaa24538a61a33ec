#pragma once

#include "actions/shell_port.h"
#include "support/fake_canvas.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

// A shell that records every call and answers questions and file dialogs from queues.
// An empty queue answers with the question's default (or an empty file name).
class FakeShell : public ShellPort {
public:
    struct Box {
        QString kind;  // "information", "warning", "critical", "question"
        QString title;
        QString text;
    };

    std::vector<Box> boxes;
    QStringList statuses;
    std::vector<int> status_timeouts;  // the timeout of each status, in ms (0: until replaced)
    QStringList titles;
    int menu_state_updates = 0;
    int title_updates = 0;
    int property_field_syncs = 0;
    int coords_resets = 0;
    int ui_language_updates = 0;
    int settings_saves = 0;
    QStringList project_labels;

    std::deque<Answer> answers;
    std::deque<QString> open_file_names;
    std::deque<QString> save_file_names;
    std::deque<QString> directories;
    std::deque<bool> properties_results;
    std::vector<QString> dialog_directories;  // the start folder each file dialog got
    std::vector<QString> dialog_filters;      // the filter of each open or save dialog

    // Save dialogs with their selected filter: each call is recorded and answered from
    // the queue (an empty queue cancels).
    struct SaveChoiceCall {
        QString caption, directory, filter, initial_filter;
    };
    std::vector<SaveChoiceCall> save_file_choice_calls;
    std::deque<SaveFileChoice> save_file_choices;

    // Context menus: each call is recorded; the answer is the index of the entry to
    // choose (none: dismissed), from context_menu_handler when set, else from the queue
    // (an empty queue dismisses). Choosing a separator, a disabled entry or an index out
    // of range gives no value, as a real menu would.
    struct ContextMenuCall {
        std::vector<ContextMenuEntry> entries;
        QPoint global_pos;
        QString style_sheet;
        QStringList texts() const;
    };
    std::vector<ContextMenuCall> context_menus;
    std::deque<std::optional<int>> context_menu_answers;
    std::function<std::optional<int>(const ContextMenuCall&)> context_menu_handler;

    // Number inputs: each request is recorded and answered from the queue (an empty
    // queue cancels).
    std::vector<NumberRequest> number_requests;
    std::deque<std::optional<double>> number_answers;

    GlobalSettings global_settings;
    ViewToggles toggles;

    void show_information(const QString& title, const QString& text) override;
    void show_warning(const QString& title, const QString& text) override;
    void show_critical(const QString& title, const QString& text) override;
    Answer ask_question(const QString& title, const QString& text, bool with_cancel,
                        Answer default_answer) override;
    QString get_open_file_name(const QString& caption, const QString& directory,
                               const QString& filter) override;
    QString get_save_file_name(const QString& caption, const QString& directory,
                               const QString& filter) override;
    QString get_existing_directory(const QString& caption, const QString& directory) override;
    SaveFileChoice get_save_file_choice(const QString& caption, const QString& directory,
                                        const QString& filter,
                                        const QString& initial_filter = {}) override;
    std::optional<int> exec_context_menu(const std::vector<ContextMenuEntry>& entries,
                                         const QPoint& global_pos,
                                         const QString& style_sheet = {}) override;
    std::optional<double> ask_number(const NumberRequest& request) override;
    void show_status(const QString& text, int timeout_ms = 0) override;
    QString tr(const QString& ru, const QString& en, const QString& zh) const override;
    void set_window_title(const QString& title) override;
    void update_window_title() override { ++title_updates; }
    void update_menu_state() override { ++menu_state_updates; }
    GlobalSettings& settings() override { return global_settings; }
    ViewToggles view_toggles() const override { return toggles; }
    void set_view_toggles(const ViewToggles& t) override { toggles = t; }
    bool edit_project_properties() override;
    void sync_property_fields() override { ++property_field_syncs; }
    void update_statusbar_coords(double north, double east) override {
        statusbar_coords.emplace_back(north, east);
    }
    std::vector<std::pair<double, double>> statusbar_coords;  // (north, east) per readout
    void reset_statusbar_coords() override { ++coords_resets; }
    void set_project_label(const QString& text) override { project_labels << text; }
    void update_ui_language() override { ++ui_language_updates; }
    void save_settings() override { ++settings_saves; }

    // Boxes of one kind, for assertions.
    std::vector<Box> boxes_of(const QString& kind) const;
    QString last_status() const { return statuses.isEmpty() ? QString() : statuses.last(); }
};
