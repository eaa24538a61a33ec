/*
 * Builds the style sheets and the palette of a light and a dark look and applies them to the main
 * window. Two colour tables feed the window, menu bar and toolbar sheets through numbered
 * placeholders, while the palette, dialogs, labels and separate fields have their colours written
 * in place. apply sets the window sheet and the application palette, then gives the menu bar, the
 * toolbar and the labels and line edits outside the toolbar sheets of their own. Those last two
 * groups are found at the moment of the call, so widgets added later need another call to get
 * theirs.
 */
#include "gui/theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

// The arrows of the dialogs' spin boxes and combo boxes are compiled into the library.
static bool load_theme_resources() {
    // The macro must not be used inside a namespace, so this function stands before theme opens.
    // If the library is linked statically, its resources may not be registered without this call,
    // and the arrow urls in the sheets would then find nothing.
    Q_INIT_RESOURCE(theme);
    return true;
}

namespace theme {

namespace {

// The colours that differ between the two themes.
struct Colors {
    // Each colour is text that goes into the style sheets unchanged.
    const char* window;
    const char* bar;            // status bar, menu bar, toolbar
    const char* text;
    const char* bar_selected;   // a menu-bar item under the pointer
    const char* separator;
    const char* hover;          // a toolbar button under the pointer
    const char* field;          // a one-line field: background, text, border
    const char* field_text;
    const char* field_border;
};

// The values follow the field order of Colors. A field added or moved there needs the same change
// in both tables, or the later colours shift by one without a compile error.
const Colors kLight = {"#F0F0F0", "#E1E1E1", "#000000", "#D1D1D1", "#666666",
                       "#D1D1D1", "#FFFFFF", "#000000", "#CCCCCC"};
const Colors kDark = {"#1E1E1E", "#2D2D30", "#FFFFFF", "#707070", "#CCCCCC",
                      "#3E3E42", "#3E3E42", "#FFFFFF", "#555555"};

const Colors& colors(bool dark) { return dark ? kDark : kLight; }

QString menu_bar_rules(const Colors& c) {
    // Shared by the window's sheet and the menu bar's own. The arg call with several values fills
    // all placeholders in one pass, and a number used twice, such as %1, is replaced in both
    // places.
    return QStringLiteral(
               "QMenuBar { background-color: %1; color: %2; }\n"
               "QMenuBar::item { background-color: %1; color: %2; }\n"
               "QMenuBar::item:selected { background-color: %3; }\n")
        .arg(QLatin1String(c.bar), QLatin1String(c.text), QLatin1String(c.bar_selected));
}

// Gives declarations without a selector, so the caller can put them inside the braces of whatever
// rule it needs.
QString field_rule(const char* background, const char* text, const char* border) {
    return QStringLiteral("background-color: %1; color: %2; border: 1px solid %3; padding: 2px;")
        .arg(QLatin1String(background), QLatin1String(text), QLatin1String(border));
}

// Message boxes and input dialogs (Qt's and the shell's number input) stay light in the
// dark theme.
const char kLightBoxes[] =
    "QMessageBox, QInputDialog, NumberInputDialog { background-color: #F0F0F0; color: #000000; }\n"
    "QMessageBox QLabel, QInputDialog QLabel, NumberInputDialog QLabel { color: #000000; }\n"
    "QInputDialog QLineEdit, QInputDialog QAbstractSpinBox, NumberInputDialog QAbstractSpinBox "
    "{ background-color: #FFFFFF; color: #000000; border: 1px solid #CCCCCC; padding: 2px; }\n"
    "QMessageBox QPushButton, QInputDialog QPushButton, NumberInputDialog QPushButton "
    "{ background-color: #E1E1E1; color: #000000; border: 1px solid #CCCCCC; padding: 6px 12px; "
    "border-radius: 3px; }\n"
    "QMessageBox QPushButton:hover, QInputDialog QPushButton:hover, "
    "NumberInputDialog QPushButton:hover { background-color: #D1D1D1; }\n"
    // A spin box with its own border loses the style's arrow buttons: these rules draw them.
    "QInputDialog QAbstractSpinBox::up-button, QInputDialog QAbstractSpinBox::down-button, "
    "NumberInputDialog QAbstractSpinBox::up-button, NumberInputDialog QAbstractSpinBox::down-button "
    "{ subcontrol-origin: border; width: 16px; border-left: 1px solid #CCCCCC; "
    "background-color: #E1E1E1; }\n"
    "QInputDialog QAbstractSpinBox::up-button, NumberInputDialog QAbstractSpinBox::up-button "
    "{ subcontrol-position: top right; }\n"
    "QInputDialog QAbstractSpinBox::down-button, NumberInputDialog QAbstractSpinBox::down-button "
    "{ subcontrol-position: bottom right; border-top: 1px solid #CCCCCC; }\n"
    "QInputDialog QAbstractSpinBox::up-arrow, NumberInputDialog QAbstractSpinBox::up-arrow "
    "{ image: url(:/theme/arrows/arrow_up_on_light.svg); width: 8px; height: 5px; }\n"
    "QInputDialog QAbstractSpinBox::down-arrow, NumberInputDialog QAbstractSpinBox::down-arrow "
    "{ image: url(:/theme/arrows/arrow_down_on_light.svg); width: 8px; height: 5px; }\n";

}  // namespace

QString window_style_sheet(bool dark) {
    // A local static runs the loader once, on the first call; later calls skip it.
    static const bool resources = load_theme_resources();
    (void)resources;
    const Colors& c = colors(dark);
    // The menus have the same white background and black text in both themes; only the window, the
    // bars and the separator take their colours from the table.
    QString sheet =
        QStringLiteral(
            "QMainWindow { background-color: %1; }\n"
            "QStatusBar { background-color: %2; color: %3; }\n"
            "QStatusBar QLabel { color: %3; }\n"
            "QMenu { background-color: #FFFFFF; color: #000000; }\n"
            "QMenu::item:selected { background-color: #D1D1D1; }\n"
            // A style-sheet colour covers every state: disabled entries need their own.
            "QMenu::item:disabled { color: #9A9A9A; }\n")
            .arg(QLatin1String(c.window), QLatin1String(c.bar), QLatin1String(c.text)) +
        menu_bar_rules(c) +
        QStringLiteral("QToolBar::separator { background-color: %1; width: 1px; margin: 0 4px; }\n")
            .arg(QLatin1String(c.separator));
    // The dark palette reaches the whole application, so the boxes need explicit light rules here.
    // In the light theme they need none.
    if (dark)
        sheet += QLatin1String(kLightBoxes);
    return sheet;
}

QString menu_bar_style_sheet(bool dark) { return menu_bar_rules(colors(dark)); }

QString toolbar_style_sheet(bool dark) {
    const Colors& c = colors(dark);
    // Empty in the light theme, so the button rule then sets no text colour. In the dark one it
    // ends as "padding: 2px; color: #FFFFFF; }", which is why the text begins with a blank.
    const QString button_text = dark ? QStringLiteral(" color: #FFFFFF;") : QString();
    // A widget's own sheet wins over its toolbar's. The project-property inputs set theirs when
    // they are installed, so they stay black on white in the dark theme despite the QLineEdit rule
    // here.
    return QStringLiteral(
               "QToolBar { background-color: %1; border: none; }\n"
               "QToolButton { background-color: %1; border: none; padding: 2px;%2 }\n"
               "QToolButton:hover { background-color: %3; }\n"
               "QLabel { color: %4; }\n"
               "QLineEdit { %5 }\n")
        .arg(QLatin1String(c.bar), button_text, QLatin1String(c.hover), QLatin1String(c.text),
             field_rule(c.field, c.field_text, c.field_border));
}

QPalette palette(bool dark) {
    struct Role {
        QPalette::ColorRole role;
        // Three numbers in braces make an opaque colour from red, green and blue.
        QColor light, dark;
    };
    const Role roles[] = {
        {QPalette::Window, {240, 240, 240}, {45, 45, 48}},
        {QPalette::WindowText, {0, 0, 0}, {255, 255, 255}},
        {QPalette::Base, {255, 255, 255}, {30, 30, 30}},
        {QPalette::AlternateBase, {233, 233, 233}, {45, 45, 48}},
        {QPalette::ToolTipBase, {255, 255, 255}, {255, 255, 255}},
        {QPalette::ToolTipText, {0, 0, 0}, {0, 0, 0}},
        {QPalette::Text, {0, 0, 0}, {255, 255, 255}},
        {QPalette::Button, {240, 240, 240}, {45, 45, 48}},
        {QPalette::ButtonText, {0, 0, 0}, {255, 255, 255}},
        {QPalette::BrightText, {255, 0, 0}, {255, 0, 0}},
        {QPalette::Link, {0, 0, 255}, {42, 130, 218}},
        {QPalette::Highlight, {0, 120, 215}, {42, 130, 218}},
        {QPalette::HighlightedText, {255, 255, 255}, {255, 255, 255}},
    };
    // The frame shades (light, mid, dark, shadow) and the disabled texts are derived from
    // the theme's button and window colours; the roles above are set as they stand.
    const QColor window = dark ? QColor(45, 45, 48) : QColor(240, 240, 240);
    // The arguments are the button and the window colour, and Qt works out the remaining roles
    // from them. It must come first, since the loop then overwrites the listed roles.
    QPalette p(window, window);
    for (const Role& r : roles) {
        const QColor& c = dark ? r.dark : r.light;
        // Active and inactive get the same colour, so the look does not change when the window
        // loses the focus.
        p.setColor(QPalette::Active, r.role, c);
        p.setColor(QPalette::Inactive, r.role, c);
        const bool text_role = r.role == QPalette::WindowText || r.role == QPalette::Text ||
                               r.role == QPalette::ButtonText;
        // The three text roles keep the derived disabled colour. Setting them here as well would
        // make disabled entries look like enabled ones.
        if (!text_role)
            p.setColor(QPalette::Disabled, r.role, c);
    }
    return p;
}

QString label_style(bool dark) {
    return dark ? QStringLiteral("font-size: 9pt; color: #FFFFFF;")
                : QStringLiteral("font-size: 9pt; color: #000000;");
}

QString line_edit_style(bool dark) {
    // The light variant is the same text as the property field's, so a change there shows in both.
    return dark ? QStringLiteral("font-size: 9pt; color: #FFFFFF; background-color: #3E3E42; "
                                 "border: 1px solid #555555; padding: 2px;")
                : property_field_style();
}

QString property_field_style() {
    // Takes no theme, so it gives black on white in either one. PropertyFields::install has the
    // same declarations written out, and the two must be changed together to stay alike.
    return QStringLiteral("font-size: 9pt; color: #000000; background-color: #FFFFFF; "
                          "border: 1px solid #CCCCCC; padding: 2px;");
}

QString dialog_style_sheet(bool dark) {
    // Loaded here as well, because a dialog's sheet may be asked for before any window sheet, and
    // its arrows come from the same resources.
    static const bool resources = load_theme_resources();
    (void)resources;
    // These seven choices fill %1 to %7 in the order of the arg call below, not of these lines:
    // the hover colour is %4 and the complete field rule is %6.
    const char* button = dark ? "#404040" : "#E1E1E1";
    const char* text = dark ? "#FFFFFF" : "#000000";
    const char* border = dark ? "#555555" : "#CCCCCC";
    const char* hover = dark ? "#505050" : "#D1D1D1";
    const char* pressed = dark ? "#606060" : "#C1C1C1";
    const char* field = dark ? "#3E3E42" : "#FFFFFF";
    // The end of a file name, not a colour: arrow_up_%7.svg becomes arrow_up_on_dark.svg in the
    // dark theme.
    const char* arrows = dark ? "on_dark" : "on_light";
    // Spin boxes and combo boxes with their own border lose the style's arrow buttons:
    // the buttons and arrows are drawn by these rules.
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 1px solid %3; "
               "padding: 6px 12px; border-radius: 3px; }\n"
               "QPushButton:hover { background-color: %4; }\n"
               "QPushButton:pressed { background-color: %5; }\n"
               "QLineEdit, QSpinBox, QComboBox { %6 }\n"
               "QSpinBox::up-button, QSpinBox::down-button { subcontrol-origin: border; width: 16px; "
               "border-left: 1px solid %3; background-color: %1; }\n"
               "QSpinBox::up-button { subcontrol-position: top right; }\n"
               "QSpinBox::down-button { subcontrol-position: bottom right; border-top: 1px solid %3; }\n"
               "QSpinBox::up-button:hover, QSpinBox::down-button:hover { background-color: %4; }\n"
               "QSpinBox::up-arrow { image: url(:/theme/arrows/arrow_up_%7.svg); width: 8px; height: 5px; }\n"
               "QSpinBox::down-arrow { image: url(:/theme/arrows/arrow_down_%7.svg); width: 8px; height: 5px; }\n"
               "QComboBox::drop-down { subcontrol-origin: border; subcontrol-position: top right; "
               "width: 16px; border-left: 1px solid %3; background-color: %1; }\n"
               "QComboBox::down-arrow { image: url(:/theme/arrows/arrow_down_%7.svg); width: 8px; "
               "height: 5px; }\n")
        .arg(QLatin1String(button), QLatin1String(text), QLatin1String(border), QLatin1String(hover),
             QLatin1String(pressed), field_rule(field, text, border), QLatin1String(arrows));
}

void apply(QMainWindow& window, QToolBar* toolbar, bool dark) {
    window.setStyleSheet(window_style_sheet(dark));
    // This changes the whole application, not just this window, so dialogs without a sheet of
    // their own follow the theme too.
    QApplication::setPalette(palette(dark));
    // menuBar() creates an empty menu bar if the window has none yet.
    window.menuBar()->setStyleSheet(menu_bar_style_sheet(dark));
    if (toolbar)
        toolbar->setStyleSheet(toolbar_style_sheet(dark));
    // Widgets inside the toolbar are left to the toolbar's sheet and to the styles they set
    // themselves; a sheet given here would replace the latter. Without a toolbar every widget
    // counts as outside.
    auto outside_toolbar = [toolbar](const QWidget* w) {
        return !toolbar || !toolbar->isAncestorOf(w);
    };
    // The search goes down through all levels, so labels in the status bar are included, and the
    // sheet set here wins over the window's rule for them.
    for (QLabel* label : window.findChildren<QLabel*>())
        if (outside_toolbar(label))
            label->setStyleSheet(label_style(dark));
    // As with the labels, setting a sheet replaces whatever sheet the field had before, so a field
    // outside the toolbar keeps no special style through a theme change.
    for (QLineEdit* field : window.findChildren<QLineEdit*>())
        if (outside_toolbar(field))
            field->setStyleSheet(line_edit_style(dark));
}

}  // namespace theme
