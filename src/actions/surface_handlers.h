#pragma once

#include "actions/app_context.h"

// Surface > Build/Rebuild TIN surface.
void menu_surface_build_tin(AppContext& ctx);
// Surface > Create boundary automatically.
void menu_surface_create_contour_auto(AppContext& ctx);

// What one TIN build did and what it cost, for the benchmark.
struct TinBuildReport {
    bool ok = false;
    int triangles = 0;
    int regions = 0;
    bool gate_cached = false;
    double gate_ms = 0.0;         // the Qhull check on its worker thread
    double triangulate_ms = 0.0;  // boundaries, concatenation and locked-edge re-imposition
    double contours_ms = 0.0;
    double grid_ms = 0.0;
    double total_ms = 0.0;        // from the handler's start to the end of the command
};

// The TIN build behind menu_surface_build_tin, with its messages; true when the new TIN
// was stored.
bool build_tin_surface(AppContext& ctx, TinBuildReport* report = nullptr);

// Forgets the Qhull checks that passed (they are kept per sequence of positions).
void clear_qhull_gate_cache();
