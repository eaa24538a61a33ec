#pragma once

#include "actions/app_context.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <utility>

class QAction;
class QToolBar;

// The toolbar's three project-property fields (scale, interval, step) with their labels.
class PropertyFields {
public:
    enum class Field { Scale, Height, Step };

    // The labels and fields of one toolbar build. The pointers turn null once a
    // rebuild has replaced and deleted them.
    struct Set {
        QPointer<QLabel> scale_label, height_label, step_label;
        QPointer<QLineEdit> scale_input, height_input, step_input;
        QPointer<QLabel>& label(Field field);
        QPointer<QLineEdit>& input(Field field);
        QLineEdit* input(Field field) const;
    };

    // Adds one label and its field to the toolbar, texts in the current language and the
    // field showing the property; every edit of the field writes the property. The label
    // is the field's buddy. Returns the toolbar's two new actions (label, field).
    static std::pair<QAction*, QAction*> add(QToolBar* toolbar, AppContext& ctx, Field field,
                                             Set& set);
    // Shows the current properties in the fields again.
    static void sync(const Set& set, const ProjectProperties& properties);
    // Copies the fields' non-blank texts into the properties.
    static void store_into(const Set& set, ProjectProperties& properties);
    // The three labels get the label style of the theme.
    static void style_labels(const Set& set, bool dark);

    // on_scale_changed / on_height_changed / on_step_changed: a text with blanks
    // trimmed becomes the property; a blank text leaves it unchanged.
    static void on_changed(ProjectProperties& properties, Field field, const QString& text);
};
