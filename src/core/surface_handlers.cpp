/*
 * Answers two surface menu actions by passing the context and a fixed label to report_not_built.
 */
#include "core/surface_handlers.h"

#include "core/not_built.h"

void menu_surface_build_tin(AppContext& ctx) {
    report_not_built(ctx, QStringLiteral("Build/Rebuild TIN surface"));
}
void menu_surface_create_contour_auto(AppContext& ctx) {
    report_not_built(ctx, QStringLiteral("Create boundary automatically"));
}
