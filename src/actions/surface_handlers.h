#pragma once

#include "actions/app_context.h"
#include "core/tin/qhull_gate.h"

#include <functional>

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
    int prepared_levels = 0;      // contour records computed while the check ran
    double gate_ms = 0.0;         // the Qhull check on its worker thread
    double triangulate_ms = 0.0;  // boundaries, locked-edge re-imposition, the triangles
    double contours_ms = 0.0;
    double grid_ms = 0.0;
    double overlapped_ms = 0.0;   // this thread's work beside the check: the three above
    double wait_ms = 0.0;         // then waiting for the check's verdict
    double tail_ms = 0.0;         // from the verdict to the end of the command
    double total_ms = 0.0;        // from the handler's start to the end of the command
};

// The Qhull check a build runs: run_qhull_gate unless another is given (tests hand in one
// that fails).
using QhullGateCheck = std::function<QhullGateResult(std::vector<PlanPosition>)>;

// The TIN build behind menu_surface_build_tin, with its messages; true when the new TIN
// was stored.
bool build_tin_surface(AppContext& ctx, TinBuildReport* report = nullptr, const QhullGateCheck& gate = {});

// Forgets the Qhull checks that passed (they are kept per sequence of positions).
void clear_qhull_gate_cache();
