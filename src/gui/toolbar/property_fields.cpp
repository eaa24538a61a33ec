/*
 * Builds the toolbar's three project property fields and keeps their texts and the document's
 * properties in agreement. The table kFields ties each field to its widgets' names, its texts and
 * one member of ProjectProperties, so the same code serves all three. Typing goes through
 * on_changed into the document, sync() carries values from properties to the widgets, and
 * store_into() carries them back. Widgets are held through guarded pointers, so a deleted one is
 * skipped.
 */
#include "gui/toolbar/property_fields.h"

#include "gui/theme/theme.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

namespace {

// Filled by position, so the order here must match the rows of kFields.
struct FieldInfo {
    PropertyFields::Field field;
    const char* input;
    const char* label;
    const char* ru_label; const char* en_label; const char* zh_label;
    const char* ru_tip; const char* en_tip; const char* zh_tip;
    // Pointer to the member that holds the value; applied to a ProjectProperties object with .*.
    QString ProjectProperties::*property;
};

const FieldInfo kFields[] = {
    {PropertyFields::Field::Scale, "scale_input", "scale_label", " М 1:", " Scale 1:", " 比例 1:",
     "Масштаб чертежа (например, 1000)", "Drawing scale (e.g., 1000)", "圖紙比例 (例如 1000)",
     &ProjectProperties::survey_scale},
    {PropertyFields::Field::Height, "height_input", "height_label", " Выс. сеч., м:", " Contour, m:",
     " 等高距, 米:", "Высота сечения рельефа, м", "Contour interval, m", "等高距 (米)",
     &ProjectProperties::contour_height},
    {PropertyFields::Field::Step, "step_input", "step_label", " Утолщ., м:", " Index, m:", " 加粗, 米:",
     "Шаг утолщённых горизонталей, м", "Index contour step, m", "加粗等高線步距 (米)",
     &ProjectProperties::thick_contour_step},
};

const FieldInfo& info(PropertyFields::Field f) {
    for (const FieldInfo& i : kFields)
        if (i.field == f)
            return i;
    // A field without a row is treated as Scale, the same choice as the default branches in
    // Set::label and Set::input.
    return kFields[0];
}

QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Returns a reference to the stored pointer, so add() can assign a new label through it.
QPointer<QLabel>& PropertyFields::Set::label(Field field) {
    switch (field) {
    case Field::Height: return height_label;
    case Field::Step: return step_label;
    default: return scale_label;
    }
}

QPointer<QLineEdit>& PropertyFields::Set::input(Field field) {
    switch (field) {
    case Field::Height: return height_input;
    case Field::Step: return step_input;
    default: return scale_input;
    }
}

QLineEdit* PropertyFields::Set::input(Field field) const {
    // Reuses the switch of the non-const overload; the cast only reads. The result is null if the
    // widget is gone.
    return const_cast<Set*>(this)->input(field).data();
}

// Blank text is ignored, so the last value stays: clearing "1000" and typing " 500 " leaves
// "1000", then stores "5", "50" and "500" as the keys arrive.
void PropertyFields::on_changed(ProjectProperties& properties, Field field, const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        properties.*(info(field).property) = trimmed;
}

std::pair<QAction*, QAction*> PropertyFields::add(QToolBar* toolbar, AppContext& ctx, Field field,
                                                  Set& set) {
    const FieldInfo& f = info(field);
    ProjectDocument* doc = &ctx.doc;  // lives as long as the window
    auto* label = new QLabel(ctx.shell.tr(u(f.ru_label), u(f.en_label), u(f.zh_label)));
    label->setObjectName(QLatin1String(f.label));
    label->setStyleSheet(theme::label_style(ctx.shell.settings().is_dark_theme));
    auto* input = new QLineEdit;
    input->setObjectName(QLatin1String(f.input));
    input->setFixedWidth(50);
    input->setStyleSheet(theme::property_field_style());
    // Set before the connection below is made, so the initial text is not written back into the
    // document.
    input->setText(doc->properties.*(f.property));
    input->setToolTip(ctx.shell.tr(u(f.ru_tip), u(f.en_tip), u(f.zh_tip)));
    label->setBuddy(input);
    // With the input as context, the connection ends together with the field.
    QObject::connect(input, &QLineEdit::textChanged, input, [doc, field](const QString& text) {
        on_changed(doc->properties, field, text);
    });
    set.label(field) = label;
    set.input(field) = input;
    QAction* label_action = toolbar->addWidget(label);
    QAction* input_action = toolbar->addWidget(input);
    return {label_action, input_action};
}

void PropertyFields::sync(const Set& set, const ProjectProperties& properties) {
    const ProjectProperties values = properties;  // setText writes back into properties
    // An empty value clears its field, and on_changed then ignores the empty text.
    for (const FieldInfo& f : kFields)
        if (QLineEdit* input = set.input(f.field))
            input->setText(values.*(f.property));
}

// Follows the rule of on_changed: a blank field leaves its property as it was.
void PropertyFields::store_into(const Set& set, ProjectProperties& properties) {
    for (const FieldInfo& f : kFields)
        if (QLineEdit* input = set.input(f.field))
            on_changed(properties, f.field, input->text());
}

// Restyles only the labels; the inputs keep one style in both themes.
void PropertyFields::style_labels(const Set& set, bool dark) {
    for (const QPointer<QLabel>& label : {set.scale_label, set.height_label, set.step_label})
        if (label)
            label->setStyleSheet(theme::label_style(dark));
}
