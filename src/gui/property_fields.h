#pragma once

#include "actions/app_context.h"

class QToolBar;
class QWidget;

// The toolbar's three project-property fields (scale, interval, step).
class PropertyFields {
public:
    enum class Field { Scale, Height, Step };

    // Adds the labels and fields to the toolbar; every edit writes the property.
    static void install(QToolBar* toolbar, AppContext& ctx);
    // Shows the current properties in the fields again.
    static void sync(QToolBar* toolbar, const ProjectProperties& properties);
    // Copies the non-blank texts of the window's toolbar fields into the properties.
    static void store_into(QWidget* window, ProjectProperties& properties);

    // on_scale_changed / on_height_changed / on_step_changed: a text with blanks
    // trimmed becomes the property; a blank text leaves it unchanged.
    static void on_changed(ProjectProperties& properties, Field field, const QString& text);
};
