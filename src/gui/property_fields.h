#pragma once

#include "core/app_context.h"

class QToolBar;

// The toolbar's three project-property fields (scale, interval, step).
class PropertyFields {
public:
    // Adds the fields to the toolbar; they write the properties at every edit.
    static void install(QToolBar* toolbar, AppContext& ctx);
    // Shows the current properties in the fields again.
    static void sync(QToolBar* toolbar, const ProjectProperties& properties);
};
