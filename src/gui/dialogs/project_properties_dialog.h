#pragma once

#include "core/app_context.h"

class QWidget;

// File > Project properties: the modal dialog that names and places the project.
// Returns true when the user accepted it.
bool show_project_properties_dialog(AppContext& ctx, QWidget* parent);
