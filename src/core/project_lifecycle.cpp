/*
 * Sends the project commands to report_not_built, with both saves returning false, and converts
 * the autosave interval.
 */
#include "core/project_lifecycle.h"

#include "core/not_built.h"

#include <algorithm>

void new_project(AppContext& ctx) { report_not_built(ctx, QStringLiteral("New")); }
void open_project(AppContext& ctx) { report_not_built(ctx, QStringLiteral("Open")); }
bool save_project(AppContext& ctx) {
    report_not_built(ctx, QStringLiteral("Save"));
    return false;
}
bool save_project_as(AppContext& ctx) {
    report_not_built(ctx, QStringLiteral("Save As"));
    return false;
}
void close_project(AppContext& ctx) { report_not_built(ctx, QStringLiteral("Close Project")); }
void perform_autosave(AppContext&) {}
// Clamping before multiplying keeps the result between 60000 and 3600000, so it cannot overflow: 0
// gives 60000, 5 gives 300000.
int autosave_interval_ms(int minutes) { return std::clamp(minutes, 1, 60) * 60 * 1000; }
