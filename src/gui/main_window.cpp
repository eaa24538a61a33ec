/*
 * Puts together the main window around one document and answers the ShellPort calls that need
 * dialogs, titles, menu states or the status bar. The modal calls try their hook first and open a
 * Qt dialog over this window only when it is unset. A language change runs from cycle_language
 * through the settings file to update_ui_language, which sets the menus, toolbar, readouts, title
 * and canvas tools anew. Both ways out, closeEvent and exit_application, pass through
 * confirm_exit, which may ask, save the project and write the settings.
 */
#include "gui/main_window.h"

#include "core/support/app_info.h"
#include "core/support/command_names.h"
#include "core/support/language.h"
#include "core/support/number_format.h"

#include "canvas/drawing_widget.h"
#include "core/support/app_paths.h"
#include "actions/project_lifecycle.h"
#include "gui/crash_hook.h"
#include "gui/dialogs/project_properties_dialog.h"
#include "gui/dialogs/shell_dialogs.h"
#include "gui/localisation.h"
#include "gui/qt_translations.h"
#include "gui/settings_file.h"
#include "gui/toolbar/toolbar_icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

namespace {

// If the SVG yields no pixmap, a transparent one of the same size is used, so the window still
// gets an icon that is not null.
QIcon render_window_icon() {
    QPixmap pixmap = toolbar_icons::render_svg(QStringLiteral("icons/logo.svg"), QSize(48, 48));
    if (pixmap.isNull()) {
        pixmap = QPixmap(48, 48);
        pixmap.fill(Qt::transparent);
    }
    return QIcon(pixmap);
}

}  // namespace

// The order of the steps matters. The settings are loaded first because the autosave interval,
// theme and cursor size are read from them; the canvas must exist before ctx_, which is built from
// it, and ctx_ before the toolbar, which is handed *ctx_.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // Base window; the title is replaced at the end of construction.
    setWindowTitle(app_info::properties_title());

    // Defaults: document, stacks, last command; the cursor starts at 15 until the
    // settings are read.
    doc_ = ProjectDocument{};
    settings_.is_dark_theme = false;
    settings_.cross_cursor_size = 15;

    // The settings file.
    load_settings();

    // Start folder of the file dialogs.
    last_used_directory_ = get_initial_directory();

    // The autosave timer runs from now on.
    autosave_timer_ = new QTimer(this);
    // The timer is started well before ctx_ is created, hence the check inside the handler.
    connect(autosave_timer_, &QTimer::timeout, this, crash_hook::guarded([this] {
                if (ctx_)
                    perform_autosave(*ctx_);
            }));
    setup_autosave_timer(settings_.autosave_interval);

    // The whole desktop.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->virtualGeometry());

    // Menu bar and window icon (always from icons/).
    menuBar();
    setWindowIcon(render_window_icon());

    // The toolbar in the top area, then the theme (before the status bar exists).
    toolbar_ = new QToolBar(QStringLiteral("Main Toolbar"), this);
    toolbar_->setObjectName(QStringLiteral("Main Toolbar"));
    addToolBar(Qt::TopToolBarArea, toolbar_);
    if (settings_.is_dark_theme)
        set_dark_theme();
    else
        set_light_theme();

    // Status bar and its three labels.
    build_status_bar();
    // Must follow build_status_bar, since the three labels are used without a null check.
    apply_label_styles();

    // Menus and their entries (the Map entries are connected once the canvas exists).
    build_menus();

    // The canvas.
    drawing_widget_ = new DrawingWidget(doc_, *this, this);
    setCentralWidget(drawing_widget_);
    // Only the size given to the canvas is limited, for example 2 becomes 5; the value in
    // settings_ stays as loaded.
    drawing_widget_->update_cursor_size(std::clamp(settings_.cross_cursor_size, 5, 10000));
    register_repeat_handlers();
    ctx_ = std::make_unique<AppContext>(AppContext{doc_, *this, *drawing_widget_});

    // The toolbar's entries (they need the context).
    main_toolbar_ = std::make_unique<MainToolbar>(
        toolbar_, this, *ctx_, [this](ToolbarCommand command) { run_toolbar_command(command); });
    init_toolbar();

    // The Map entries.
    connect_map_menu();

    // Enable state and every text in the current language.
    update_menu_state();
    _refresh_menu_translations();
    // A failure while refreshing texts is dropped here and below, so it cannot abort the
    // construction of the window.
    try {
        update_statusbar_coords();
    } catch (...) {
    }
    try {
        update_ui_language();
    } catch (...) {
    }
}

// Members are destroyed after this body, and child widgets only after that, by the Qt base class.
// Without the explicit delete the canvas would outlive doc_. Deleting a child also takes it off
// its parent's list, so it is not deleted twice.
MainWindow::~MainWindow() {
    // The canvas refers to the document and to this window; it goes first.
    delete drawing_widget_;
    drawing_widget_ = nullptr;
}

// ---- ShellPort ------------------------------------------------------------------------

void MainWindow::message_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                             Qt::TextFormat format) {
    if (hooks.message) {
        hooks.message(icon, title, text, format);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    box.setTextFormat(format);
    box.exec();
}

// Plain text, as in the two methods below, so that a message holding something like <b> in a file
// name shows it literally instead of as markup.
void MainWindow::show_information(const QString& title, const QString& text) {
    message_box(QMessageBox::Information, title, text, Qt::PlainText);
}
void MainWindow::show_warning(const QString& title, const QString& text) {
    message_box(QMessageBox::Warning, title, text, Qt::PlainText);
}
void MainWindow::show_critical(const QString& title, const QString& text) {
    message_box(QMessageBox::Critical, title, text, Qt::PlainText);
}

ShellPort::Answer MainWindow::ask_question(const QString& title, const QString& text,
                                           bool with_cancel, Answer default_answer) {
    if (hooks.question)
        return hooks.question(title, text, with_cancel, default_answer);
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (with_cancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, title, text, buttons, this);
    box.setTextFormat(Qt::PlainText);
    // A default of Cancel without a Cancel button falls back to No, so the default is a button the
    // box really has.
    box.setDefaultButton(default_answer == Answer::Yes  ? QMessageBox::Yes
                         : default_answer == Answer::No ? QMessageBox::No
                         : with_cancel                  ? QMessageBox::Cancel
                                                        : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Any other result, such as the box being dismissed, counts as Cancel if that was offered and
    // as No otherwise. A caller that did not ask for Cancel therefore does not get it from the
    // box.
    default: return with_cancel ? Answer::Cancel : Answer::No;
    }
}

QString MainWindow::get_open_file_name(const QString& caption, const QString& directory,
                                       const QString& filter) {
    if (hooks.open_file_name)
        return hooks.open_file_name(caption, directory, filter);
    return QFileDialog::getOpenFileName(this, caption, directory, filter);
}
QString MainWindow::get_save_file_name(const QString& caption, const QString& directory,
                                       const QString& filter) {
    if (hooks.save_file_name)
        return hooks.save_file_name(caption, directory, filter);
    return QFileDialog::getSaveFileName(this, caption, directory, filter);
}
QString MainWindow::get_existing_directory(const QString& caption, const QString& directory) {
    if (hooks.existing_directory)
        return hooks.existing_directory(caption, directory);
    return QFileDialog::getExistingDirectory(this, caption, directory, QFileDialog::ShowDirsOnly);
}

SaveFileChoice MainWindow::get_save_file_choice(const QString& caption, const QString& directory,
                                                const QString& filter,
                                                const QString& initial_filter) {
    if (hooks.save_file_choice)
        return hooks.save_file_choice(caption, directory, filter, initial_filter);
    // A hook for the plain save dialog serves here as well; it cannot tell the chosen filter, so
    // that part is left empty.
    if (hooks.save_file_name)
        return {hooks.save_file_name(caption, directory, filter), QString()};
    QString selected = initial_filter;
    const QString path = QFileDialog::getSaveFileName(this, caption, directory, filter, &selected);
    // On cancel the filter is dropped too; otherwise selected could still carry initial_filter
    // alongside an empty path.
    if (path.isEmpty())
        return {};
    return {path, selected};
}

std::optional<int> MainWindow::exec_context_menu(const std::vector<ContextMenuEntry>& entries,
                                                 const QPoint& global_pos,
                                                 const QString& style_sheet) {
    if (hooks.context_menu)
        return hooks.context_menu(entries, global_pos, style_sheet);
    QMenu menu(this);
    if (!style_sheet.isEmpty())
        menu.setStyleSheet(style_sheet);
    // The actions match the entries one to one, separators included, so the position of the chosen
    // action is the answer: for Delete, separator, Edit, choosing Edit returns 2. If the menu
    // closes without a choice, exec returns null, the loop does not run and the result is nullopt.
    const std::vector<QAction*> actions = fill_context_menu(menu, entries);
    QAction* chosen = menu.exec(global_pos);
    for (std::size_t i = 0; chosen && i < actions.size(); ++i)
        if (actions[i] == chosen)
            return int(i);
    return std::nullopt;
}

std::optional<double> MainWindow::ask_number(const NumberRequest& request) {
    if (hooks.number)
        return hooks.number(request);
    NumberInputDialog dialog(request, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.value();
}

void MainWindow::show_status(const QString& text, int timeout_ms) {
    statusBar()->showMessage(text, timeout_ms);
}

QString MainWindow::tr(const QString& ru, const QString& en, const QString& zh) const {
    return localisation::tr(settings_.language, ru, en, zh);
}

void MainWindow::set_window_title(const QString& title) { setWindowTitle(title); }

void MainWindow::update_window_title() {
    if (is_project_open(doc_.properties))
        setWindowTitle(app_info::base_title() + QStringLiteral(" - ") + doc_.properties.project_name);
    else
        setWindowTitle(app_info::base_title());
}

// Works from the document's current state, so it has to be called again after a project is opened
// or closed or the points change. Save As needs only points, which lets work without a project be
// saved. An entry not found by its name is skipped.
void MainWindow::update_menu_state() {
    const bool open = is_project_open(doc_.properties);
    const bool has_points = !doc_.points.empty();
    for (const char* field : {"save_action", "save_dxf_action", "export_action", "close_action"})
        if (QAction* a = action(QLatin1String(field)))
            a->setEnabled(open);
    if (QAction* a = action(QStringLiteral("save_as_action")))
        a->setEnabled(open || has_points);
    for (const char* field : {"load_txt_action", "load_dxf_action", "load_geojson_action"})
        if (QAction* a = action(QLatin1String(field)))
            a->setEnabled(true);
}

bool MainWindow::edit_project_properties() {
    // The toolbar fields hold what the user typed last.
    if (main_toolbar_)
        PropertyFields::store_into(main_toolbar_->fields(), doc_.properties);
    if (hooks.project_properties)
        return hooks.project_properties();
    return show_project_properties_dialog(*ctx_, this);
}

void MainWindow::sync_property_fields() {
    if (main_toolbar_)
        PropertyFields::sync(main_toolbar_->fields(), doc_.properties);
}

void MainWindow::set_project_label(const QString& text) {
    if (project_label_)
        project_label_->setText(text);
}

void MainWindow::update_statusbar_coords(double north, double east) {
    // The explicit optionals select the other overload; passing the plain doubles would make this
    // method call itself without end.
    update_statusbar_coords(std::optional<double>(north), std::optional<double>(east));
}

// ---- localisation -------------------------------------------------------------------------

QString MainWindow::_lang_code() const { return localisation::lang_code(settings_.language); }

std::pair<QString, QString> MainWindow::_coord_prefixes() const {
    return localisation::coord_prefixes(settings_.language);
}

QString MainWindow::_localize_command_name(const std::optional<QString>& name) const {
    return command_names::localize_command_name(settings_.language, name);
}

void MainWindow::update_statusbar_coords(std::optional<double> north, std::optional<double> east) {
    if (!nord_label_ || !east_label_)
        return;
    const auto [north_prefix, east_prefix] = _coord_prefixes();
    // One missing value resets both readouts, so a real north is not shown beside a zero east.
    if (!north || !east) {
        nord_label_->setText(north_prefix + QStringLiteral(" 0.000"));
        east_label_->setText(east_prefix + QStringLiteral(" 0.000"));
    } else {
        nord_label_->setText(north_prefix + QLatin1Char(' ') + fixed_text(*north, 3));
        east_label_->setText(east_prefix + QLatin1Char(' ') + fixed_text(*east, 3));
    }
    // The width is fitted on each update because the prefix, and with it the needed width, depends
    // on the language. The texts are already set, so a failure here costs only the fit.
    try {
        fit_east_label();
    } catch (...) {
    }
}

void MainWindow::fit_east_label() {
    // Makes Qt apply the style sheet before the font is read; otherwise the width could be
    // measured with a font the label is not drawn in.
    east_label_->ensurePolished();
    const QFontMetrics metrics(east_label_->font());
    // The width comes from the fixed sample and not from the current number, so the labels beside
    // it do not shift while the digits change. The 10 pixels are spare room.
    east_label_->setFixedWidth(
        metrics.horizontalAdvance(localisation::east_label_sample(settings_.language)) + 10);
}

// Each step after the first has its own guard, so a failure in one, say the toolbar, still lets
// the later ones take the new language. The first is not guarded, which is why callers wrap the
// whole call.
void MainWindow::update_ui_language() {
    // Qt's own buttons and dialogs follow the language too.
    qt_translations::apply(settings_.language);
    try {
        _refresh_menu_translations();
    } catch (...) {
    }
    try {
        init_toolbar();
    } catch (...) {
    }
    try {
        // Called without values, so after a language change both readouts stand at 0.000 until
        // coordinates are next reported.
        update_statusbar_coords();
    } catch (...) {
    }
    try {
        update_window_title();
    } catch (...) {
    }
    try {
        if (drawing_widget_)
            drawing_widget_->retext_tools();
    } catch (...) {
    }
}

void MainWindow::cycle_language() {
    // A blank setting is taken as Russian, so the first step from it leads to English.
    const QString before = settings_.language.isEmpty() ? localisation::kRussian : settings_.language;
    settings_.language = localisation::next_language(before);
    // The result of the write is not looked at: if the file cannot be written, the language still
    // changes for this run.
    save_settings();
    try {
        update_ui_language();
    } catch (...) {
    }
    // Looked up only now because update_ui_language builds the toolbar anew, and the label has to
    // be the one of the current build.
    if (main_toolbar_ && main_toolbar_->lang_code_label())
        main_toolbar_->lang_code_label()->setText(_lang_code());
    try {
        // With a project open, the switch counts as an unsaved change; confirm_exit will then ask
        // about it if the project has points.
        if (settings_.language != before && is_project_open(doc_.properties)) {
            doc_.project_dirty = true;
            update_menu_state();
        }
    } catch (...) {
    }
}

void MainWindow::_refresh_menu_translations() {
    using localisation::MenuText;
    try {
        for (const MenuText& entry : localisation::menu_texts()) {
            const QString ru = QString::fromUtf8(entry.ru);
            const QString en = QString::fromUtf8(entry.en);
            const QString zh = QString::fromUtf8(entry.zh);
            const QString text = tr(ru, en, zh);
            const QString field = QString::fromLatin1(entry.field);
            switch (entry.kind) {
            case MenuText::MenuTitle:
                if (QMenu* m = menu(field))
                    m->setTitle(text);
                break;
            case MenuText::EntryText:
                if (QAction* a = action(field))
                    a->setText(text);
                break;
            case MenuText::StatusTip:
                if (QAction* a = action(field))
                    a->setStatusTip(text);
                break;
            case MenuText::PointsEntryByText:
                // This entry has no field name, so it is found by its present text, which may be
                // in any of the three languages. "Delete in contour", for example, matches the
                // English text and is replaced by the one for the current language. An entry that
                // equals none of the three stays as it is, so its wording must match the table
                // where the menu is built.
                if (QMenu* m = menu(QStringLiteral("points_menu")))
                    for (QAction* a : m->actions())
                        if (a->text() == ru || a->text() == en || a->text() == zh)
                            a->setText(text);
                break;
            }
        }
    } catch (...) {
    }
}

// ---- settings -------------------------------------------------------------------------------

void MainWindow::load_settings() {
    settings_file::load_settings(settings_);
    // Also resets the project's properties, so a call while a project is open would drop its name
    // and the rest. In the constructor this comes before the start folder is worked out from the
    // same properties.
    doc_.properties = ProjectProperties{};
}

bool MainWindow::write_settings(QString* error) {
    return settings_file::save_settings(settings_, settings_file::file_name(), error);
}

// May be called again at any time to change the interval: starting a running timer restarts its
// count from now. An interval of 0 runs as 1 minute and 90 as 60.
void MainWindow::setup_autosave_timer(int minutes) {
    if (!autosave_timer_)
        return;
    autosave_timer_->setSingleShot(false);
    autosave_timer_->start(autosave_interval_ms(std::clamp(minutes, 1, 60)));
}

// ---- frame ----------------------------------------------------------------------------------

QString MainWindow::get_initial_directory() const {
    // The leading :: is needed to reach the free function, because the member of the same name
    // hides it here.
    return ::get_initial_directory(doc_.properties);
}

void MainWindow::build_status_bar() {
    QStatusBar* bar = statusBar();
    nord_label_ = new QLabel(QStringLiteral("North: 0.000"), this);
    nord_label_->setObjectName(QStringLiteral("nord_label"));
    nord_label_->setFixedWidth(140);
    east_label_ = new QLabel(QStringLiteral("East: 0.000"), this);
    east_label_->setObjectName(QStringLiteral("east_label"));
    project_label_ = new QLabel(QStringLiteral("Название проекта"), this);
    project_label_->setObjectName(QStringLiteral("project_label"));
    project_label_->setAlignment(Qt::AlignCenter);
    project_label_->setTextFormat(Qt::PlainText);  // the name comes from the user or a file
    bar->addWidget(nord_label_);
    bar->addWidget(east_label_);
    // The stretch of 2 gives the spare width to the project name, as the two coordinate labels
    // have a stretch of 0.
    bar->addWidget(project_label_, 2);
}

void MainWindow::apply_label_styles() {
    const QString color = settings_.is_dark_theme ? QStringLiteral("#FFFFFF")
                                                  : QStringLiteral("#000000");
    const QString coords = QStringLiteral(
                               "font-family: 'Consolas', 'Courier New', monospace; font-size: 9pt; "
                               "color: %1;")
                               .arg(color);
    // The styles are set before fit_east_label runs below, because it measures with the font they
    // choose.
    nord_label_->setStyleSheet(coords);
    east_label_->setStyleSheet(coords);
    project_label_->setStyleSheet(QStringLiteral("font-size: 9pt; color: %1;").arg(color));
    try {
        fit_east_label();
    } catch (...) {
        // If measuring fails, the label still gets a fixed width, chosen by language.
        east_label_->setFixedWidth(east_label_fallback_width(settings_.language));
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // As with File > Exit, an error on the way out (in the question or the save) keeps
    // the window open, so unsaved work is not closed away.
    bool close = false;
    // close is set only once confirm_exit has returned, so after an exception it is still false
    // and the event is ignored.
    crash_hook::run_guarded([&] { close = confirm_exit(); });
    if (close)
        event->accept();
    else
        event->ignore();
}

void MainWindow::exit_application() {
    if (!confirm_exit())
        return;
    if (hooks.quit)
        hooks.quit();
    else
        QCoreApplication::quit();
}

bool MainWindow::confirm_exit() {
    // The question comes up only for unsaved changes in an open project that has points; in other
    // cases the exit goes on without asking. Answering No skips the save but still writes the
    // settings below.
    if (doc_.project_dirty && !doc_.points.empty() && is_project_open(doc_.properties)) {
        const QString name = doc_.properties.project_name;
        const Answer answer = ask_question(
            tr(QStringLiteral("Сохранить изменения?"), QStringLiteral("Save changes?"),
               QStringLiteral("保存更改？")),
            tr(QStringLiteral("Сохранить изменения в проекте '") + name +
                   QStringLiteral("' перед выходом?"),
               QStringLiteral("Save changes to project '") + name + QStringLiteral("' before exit?"),
               QStringLiteral("在退出前保存項目 '") + name + QStringLiteral("' 的更改？")),
            true, Answer::Yes);
        // Returns before save_settings, so a cancelled exit does not write the settings file.
        if (answer == Answer::Cancel)
            return false;
        if (answer == Answer::Yes) {
            const bool saved = hooks.save_project ? hooks.save_project() : save_project(*ctx_);
            // The work was not saved (overwrite declined, failure, dialog cancelled): the
            // window stays open rather than losing it.
            if (!saved)
                return false;
        }
    }
    // Reached only when the exit goes ahead. A failed write is ignored and does not keep the
    // window open.
    save_settings();
    return true;
}
