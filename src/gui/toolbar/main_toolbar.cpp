/*
 * Fills the window's toolbar and turns each button press into a ToolbarCommand for the window's
 * Runner. rebuild() first discards the old entries, then appends the new ones in display order,
 * and each add step notes its actions in entries_ so that the next rebuild can delete them.
 * Language and theme are read from the shell's settings while an entry is built, so a change shows
 * only after another rebuild; the theme icon alone can be refreshed separately.
 */
#include "gui/toolbar/main_toolbar.h"

#include "core/support/language.h"
#include "gui/crash_hook.h"
#include "gui/toolbar/toolbar_icons.h"
#include "gui/toolbar/toolbar_texts.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

// Builds nothing yet: the entries appear with the first rebuild(). The bar, the window and the
// context are only referred to and must outlive this object.
MainToolbar::MainToolbar(QToolBar* bar, QWidget* window, AppContext& ctx, Runner run)
    : bar_(bar), window_(window), ctx_(ctx), run_(std::move(run)) {}

QAction* MainToolbar::add_action(const QString& icon_name, const QString& text_key,
                                 const QString& tooltip_key) {
    const GlobalSettings& settings = ctx_.shell.settings();
    const QString text = toolbar_texts::text(settings.language, text_key);
    // The action belongs to the window, not to the bar, so taking it off the bar does not delete
    // it; discard_entries() has to.
    auto* action = new QAction(toolbar_icons::load_icon(icon_name, settings.is_dark_theme), text,
                               window_);
    action->setToolTip(toolbar_texts::tooltip(settings.language, tooltip_key));
    bar_->addAction(action);
    // The button exists only once the action is on the bar, so this must follow addAction. The
    // accessible name lets screen readers announce a button that shows just an icon.
    if (QWidget* button = bar_->widgetForAction(action))
        button->setAccessibleName(text);
    entries_.emplace_back(action);
    return action;
}

void MainToolbar::add_button(const char* icon, const char* text, const char* tooltip,
                             ToolbarCommand command, QPointer<QAction>* field) {
    QAction* action = add_action(QLatin1String(icon), QLatin1String(text), QLatin1String(tooltip));
    // The lambda takes a copy of the runner instead of this, so a press does not depend on the
    // toolbar object. With window_ as the context, the connection ends when the window is
    // destroyed.
    Runner run = run_;
    QObject::connect(action, &QAction::triggered, window_,
                     crash_hook::guarded([run, command] { run(command); }));
    if (field)
        *field = action;
}

void MainToolbar::add_separator() { entries_.emplace_back(bar_->addSeparator()); }

void MainToolbar::add_property_field(PropertyFields::Field field) {
    // A field is two entries on the bar, and both actions must be noted or a rebuild would leave
    // one of them behind undeleted. add() also puts the two widgets into fields_.
    const auto [label, input] = PropertyFields::add(bar_, ctx_, field, fields_);
    entries_.emplace_back(label);
    entries_.emplace_back(input);
}

void MainToolbar::add_language_code() {
    // The language code is optional: if it fails, the exception stops here and rebuild() goes on
    // to the theme button.
    try {
        auto* label = new QLabel(language_code(ctx_.shell.settings().language));
        label->setObjectName(QStringLiteral("lang_code_label"));
        label->setStyleSheet(QStringLiteral("font-size: 9pt; font-weight: bold; padding: 0 6px;"));
        lang_code_label_ = label;
        entries_.emplace_back(bar_->addWidget(label));
    } catch (...) {
    }
}

void MainToolbar::discard_entries() {
    // clear() only takes the entries off the bar: the widgets come back hidden and without
    // a parent, and nothing is deleted. Each widget's action owns its widget.
    bar_->clear();
    for (const QPointer<QAction>& entry : entries_)
        if (entry)
            entry->deleteLater();
    entries_.clear();
    // Deletion is deferred, so these pointers would not turn null by themselves yet. Resetting
    // them now keeps the accessors from handing out widgets of the old build.
    fields_ = {};
    edit_tin_edge_btn_ = nullptr;
    theme_action_ = nullptr;
    lang_code_label_ = nullptr;
}

void MainToolbar::rebuild() {
    using C = ToolbarCommand;
    using F = PropertyFields::Field;
    // Must come first: it empties entries_ and the kept pointers, which the calls below fill
    // again.
    discard_entries();
    add_button("new_file", "New", "Create a new file", C::NewProject);
    add_button("open_file", "Open", "Open an existing file", C::OpenProject);
    add_button("save_file", "Save", "Save the current file", C::SaveProject);
    add_separator();
    add_property_field(F::Scale);
    add_property_field(F::Height);
    add_property_field(F::Step);
    add_separator();
    add_button("import_txt", "Import TXT", "Import data from TXT file", C::ImportTxt);
    add_button("import_dxf", "Import DXF", "Import data from DXF file", C::ImportDxf);
    add_separator();
    add_button("new_point", "New Point", "Create a new point", C::NewPoint);
    add_button("edit_point_height", "Edit Point Height", "Edit the height of a point",
               C::EditPointHeight);
    add_button("auto_contour", "Auto Contour", "Create contour automatically", C::AutoContour);
    add_button("structural_line", "Structural Line", "Create a structural line", C::StructuralLine);
    add_button("create_tin", "Create TIN", "Create a TIN surface", C::CreateTin);
    add_button("edit_tin_edge", "Edit TIN Edge", "Edit TIN edge", C::EditTinEdge, &edit_tin_edge_btn_);
    add_separator();
    add_button("forest", "Forest", "Add forest symbol", C::Forest);
    add_button("grass", "Grass", "Add grass symbol", C::Grass);
    add_button("bushes", "Bushes", "Add bushes symbol", C::Bushes);
    add_button("cliff", "Cliff", "Add cliff symbol", C::Cliff);
    add_button("slope", "Slope", "Add slope symbol", C::Slope);
    add_separator();
    add_button("undo", "Undo", "Undo the last action", C::Undo);
    add_button("redo", "Redo", "Redo the last action", C::Redo);
    add_button("zoom_in", "Zoom In", "Increase zoom level", C::ZoomIn);
    add_button("zoom_out", "Zoom Out", "Decrease zoom level", C::ZoomOut);
    add_button("zoom_in_box", "Zoom Window", "Zoom window selection", C::ZoomWindow);
    add_button("zoom_fit", "Fit View", "Fit view to screen", C::FitView);
    add_separator();
    add_button("language", "Language", "Change language", C::Language);
    add_language_code();
    add_button("theme", "Theme", "Toggle light/dark theme", C::Theme, &theme_action_);
}

// Replaces just this icon; the other buttons keep theirs until the next rebuild(). Before the
// first rebuild there is no action and nothing happens.
void MainToolbar::update_theme_icon() {
    if (theme_action_)
        theme_action_->setIcon(
            toolbar_icons::load_icon(QStringLiteral("theme"), ctx_.shell.settings().is_dark_theme));
}
