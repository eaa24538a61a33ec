/*
 * Puts three labelled line edits on the toolbar and keeps them in step with the project's
 * properties in both directions. One table ties each field to its object names, its texts in three
 * languages and the property it edits, so installing, refreshing and storing loop over the same
 * rows. An edit travels from textChanged through on_changed into the live document, while sync
 * goes the other way and finds the widgets again by object name. No widget pointer is kept between
 * calls.
 */
#include "gui/property_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

namespace {

struct FieldInfo {
    PropertyFields::Field field;
    const char* input;
    const char* label;
    const char* ru_label; const char* en_label; const char* zh_label;
    const char* ru_tip; const char* en_tip; const char* zh_tip;
    // A pointer to member: the row says which property is meant and the caller supplies the
    // object, as in properties.*(f.property).
    QString ProjectProperties::*property;
};

// The row order is also the order on the toolbar. The object names must stay unique and stable,
// because sync and store_into find the inputs by them.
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
    // Reached only for a value without a row; each of the three enumerators has one.
    return kFields[0];
}

QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

void PropertyFields::on_changed(ProjectProperties& properties, Field field, const QString& text) {
    const QString trimmed = text.trimmed();
    // " 500 " is stored as "500"; "   " trims to nothing and the old value stays.
    if (!trimmed.isEmpty())
        properties.*(info(field).property) = trimmed;
}

void PropertyFields::install(QToolBar* toolbar, AppContext& ctx) {
    if (!toolbar)
        return;
    ProjectDocument* doc = &ctx.doc;  // lives as long as the window
    const bool dark = ctx.shell.settings().is_dark_theme;
    for (const FieldInfo& f : kFields) {
        auto* label = new QLabel(ctx.shell.tr(u(f.ru_label), u(f.en_label), u(f.zh_label)), toolbar);
        label->setObjectName(QLatin1String(f.label));
        label->setStyleSheet(dark ? QStringLiteral("font-size: 9pt; color: #FFFFFF;")
                                  : QStringLiteral("font-size: 9pt; color: #000000;"));
        auto* input = new QLineEdit(toolbar);
        input->setObjectName(QLatin1String(f.input));
        input->setFixedWidth(50);
        input->setStyleSheet(QStringLiteral("font-size: 9pt; color: #000000; background-color: #FFFFFF; "
                                            "border: 1px solid #CCCCCC; padding: 2px;"));
        input->setText(doc->properties.*(f.property));
        const QString tip = ctx.shell.tr(u(f.ru_tip), u(f.en_tip), u(f.zh_tip));
        input->setToolTip(tip);
        input->setAccessibleName(tip);
        label->setBuddy(input);
        const Field which = f.field;
        // Connected after the first setText, so filling the field does not write back. The input
        // is also the context object, so the connection ends with it.
        QObject::connect(input, &QLineEdit::textChanged, input,
                         [doc, which](const QString& text) { on_changed(doc->properties, which, text); });
        toolbar->addWidget(label);
        toolbar->addWidget(input);
    }
}

void PropertyFields::sync(QToolBar* toolbar, const ProjectProperties& properties) {
    if (!toolbar)
        return;
    const ProjectProperties values = properties;  // setText may write back into properties
    for (const FieldInfo& f : kFields)
        for (QLineEdit* input : toolbar->findChildren<QLineEdit*>(QLatin1String(f.input)))
            input->setText(values.*(f.property));
}

void PropertyFields::store_into(QWidget* window, ProjectProperties& properties) {
    if (!window)
        return;
    for (QToolBar* toolbar : window->findChildren<QToolBar*>())
        for (const FieldInfo& f : kFields)
            if (QLineEdit* input = toolbar->findChild<QLineEdit*>(QLatin1String(f.input)))
                on_changed(properties, f.field, input->text());
}
