#pragma once

#include "actions/shell_port.h"
#include "core/commands/canvas_port.h"
#include "core/models/project_document.h"

// What a menu handler works on: the document, the shell and the canvas.
struct AppContext {
    ProjectDocument& doc;
    ShellPort& shell;
    CanvasPort& canvas;
};

// Shows the "project not open" warning and returns false when no project is open.
bool check_project_exists(AppContext& ctx);

// Empties the symbol collections and the grid in place and drops the canvas's layers.
void clear_symbol_layers(AppContext& ctx);
