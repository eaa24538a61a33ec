#pragma once

#include "actions/app_context.h"
#include "actions/shell_port.h"
#include "core/models/project_document.h"
#include "gui/toolbar/main_toolbar.h"

#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <optional>

class DrawingWidget;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class SettingsDialog;

// The program's one top-level window: owns the document, the settings, the View
// toggles and the canvas, and carries the menus, the toolbar and the status bar.
class MainWindow : public QMainWindow, public ShellPort {
    Q_OBJECT
public:
    // The modal pieces of the window. Each one that is set replaces the real dialog, so
    // tests script them and never block; unset ones open the real box or dialog.
    struct ModalHooks {
        std::function<void(QMessageBox::Icon, const QString& title, const QString& text,
                           Qt::TextFormat format)>
            message;
        std::function<Answer(const QString& title, const QString& text, bool with_cancel,
                             Answer default_answer)>
            question;
        std::function<QString(const QString& caption, const QString& dir, const QString& filter)>
            open_file_name;
        std::function<QString(const QString& caption, const QString& dir, const QString& filter)>
            save_file_name;
        std::function<QString(const QString& caption, const QString& dir)> existing_directory;
        std::function<SaveFileChoice(const QString& caption, const QString& dir,
                                     const QString& filter, const QString& initial_filter)>
            save_file_choice;
        std::function<std::optional<int>(const std::vector<ContextMenuEntry>& entries,
                                         const QPoint& global_pos, const QString& style_sheet)>
            context_menu;
        std::function<std::optional<double>(const NumberRequest& request)> number;
        // Replaces the project-properties dialog; true when "accepted".
        std::function<bool()> project_properties;
        // Runs the built and filled settings dialog in place of its exec(); true when it
        // was accepted.
        std::function<bool(SettingsDialog& dialog)> settings_dialog;
        // Replaces the ordinary save that the exit question's Yes runs.
        std::function<bool()> save_project;
        // Replaces QCoreApplication::quit in exit_application.
        std::function<void()> quit;
    };
    ModalHooks hooks;

    // Seams for tests: every tool-starting handler counts as built; a fault raised by
    // Edit edge's own check.
    struct TestSeams {
        bool every_tool_built = false;
        std::function<void()> edit_edge_check;
    };
    TestSeams seams;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- ShellPort --------------------------------------------------------------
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
    void update_window_title() override;
    void update_menu_state() override;
    GlobalSettings& settings() override { return settings_; }
    ViewToggles view_toggles() const override;
    void set_view_toggles(const ViewToggles& toggles) override;
    bool edit_project_properties() override;
    void sync_property_fields() override;
    void update_statusbar_coords(double north, double east) override;
    void reset_statusbar_coords() override { update_statusbar_coords(); }
    void set_project_label(const QString& text) override;

    // ---- localisation -------------------------------------------------------------
    QString _tr(const QString& ru, const QString& en, const QString& zh) const {
        return tr(ru, en, zh);
    }
    QString _lang_code() const;
    std::pair<QString, QString> _coord_prefixes() const;
    QString _localize_command_name(const std::optional<QString>& name) const;
    // Both readouts; a missing value shows zeros for both.
    void update_statusbar_coords(std::optional<double> north = std::nullopt,
                                 std::optional<double> east = std::nullopt);
    void update_ui_language() override;
    void cycle_language();
    void _refresh_menu_translations();

    // ---- settings -------------------------------------------------------------------
    void load_settings();
    void save_settings() override { write_settings(); }
    // Writes the settings file; false (with the reason in error) when it could not be
    // written.
    bool write_settings(QString* error = nullptr);
    // (Re)starts the repeating autosave timer; the interval is clamped to 1..60 minutes.
    void setup_autosave_timer(int minutes);

    // ---- frame ------------------------------------------------------------------------
    QString get_initial_directory() const;

    // ---- toolbar and themes -------------------------------------------------------------
    // Empties the toolbar and builds every entry anew (texts, icons, fields).
    void init_toolbar();
    QAction* add_action(const QString& icon_name, const QString& text, const QString& tooltip);
    void update_theme_icon();
    void toggle_theme();
    // Apply a theme's colours and rules; the theme flag is left as it is.
    void set_dark_theme();
    void set_light_theme();
    // What each toolbar button runs: the handler of the matching menu entry.
    void run_toolbar_command(ToolbarCommand command);

    void exit_application();
    void show_about_description();
    void show_about_help();

    // ---- File menu ------------------------------------------------------------------
    void project_properties();
    void open_settings();
    void menu_file_save_dxf();
    void menu_file_export();

    // ---- handlers that start canvas tools ---------------------------------------------
    void menu_points_create_new();
    void menu_points_delete();
    void menu_points_edit_height();
    void menu_points_delete_in_contour();
    void menu_surface_create_structural_line();
    void menu_surface_delete_structural_line();
    void menu_surface_create_contour_manual();
    void menu_surface_delete_contour();
    void menu_surface_delete_tin();
    void menu_surface_edit_edge();
    void on_edit_edge_action_triggered();
    void menu_symbols_forest();
    void menu_symbols_grass();
    void menu_symbols_bushes();
    void menu_symbols_lawn();
    void menu_symbols_stones();
    void menu_symbols_cliff();
    void menu_symbols_rock();
    void menu_symbols_slope_unfortified();
    void menu_symbols_slope_fortified();
    void menu_symbols_delete_symbol();
    void menu_map_zoom_window();
    // Runs one handler of the table behind the entries above: the project check, the
    // precondition, the instruction box, the tool's start and the last command.
    void run_tool_handler(const QString& handler);
    // The table's handler names, in menu order.
    static QStringList tool_handler_names();

    // ---- View menu ---------------------------------------------------------------------
    void on_view_changed();
    void _schedule_reopen_view_menu(bool checked);
    void _on_view_menu_about_to_hide();
    void _reopen_view_menu();
    // Below the View menu's title in the menu bar, in screen coordinates.
    QPoint view_menu_position() const;
    bool _reopen_view_menu_flag = false;

    // ---- access -----------------------------------------------------------------------
    ProjectDocument& document() { return doc_; }
    AppContext& context() { return *ctx_; }
    DrawingWidget* drawing_widget() const { return drawing_widget_; }
    QTimer* autosave_timer() const { return autosave_timer_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The toolbar's current build: its property fields, language code and theme button.
    const MainToolbar* main_toolbar() const { return main_toolbar_.get(); }
    QLabel* nord_label() const { return nord_label_; }
    QLabel* east_label() const { return east_label_; }
    QLabel* project_label() const { return project_label_; }
    // A menu entry or menu by its field name ("new_action", "file_menu", ...).
    QAction* action(const QString& field) const { return actions_.value(field); }
    QMenu* menu(const QString& field) const { return menus_.value(field); }
    const QString& last_used_directory() const { return last_used_directory_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The exit question and the settings write shared by Exit and the close button;
    // false when the window must stay open.
    bool confirm_exit();
    void build_status_bar();
    void build_menus();
    void register_repeat_handlers();
    void connect_map_menu();
    void apply_label_styles();
    void fit_east_label();
    void apply_theme(bool dark);
    QAction* add_entry(QMenu* menu, const QString& field, const QString& text,
                       std::function<void()> handler);
    QMenu* add_menu(const QString& field, const QString& title);
    void message_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                     Qt::TextFormat format);

    ProjectDocument doc_;
    GlobalSettings settings_;
    std::unique_ptr<AppContext> ctx_;
    DrawingWidget* drawing_widget_ = nullptr;
    QTimer* autosave_timer_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLabel* nord_label_ = nullptr;
    QLabel* east_label_ = nullptr;
    QLabel* project_label_ = nullptr;
    std::unique_ptr<MainToolbar> main_toolbar_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QString last_used_directory_;
    bool debug_mode_ = false;
};
