/*
 * Each handler passes its menu caption to report_not_built and does nothing else, so no points are
 * read here.
 */
#include "exchange/point_import_handlers.h"

#include "core/not_built.h"

void load_points_from_txt(AppContext& ctx) { report_not_built(ctx, QStringLiteral("Load from txt")); }
void menu_points_load_dxf(AppContext& ctx) { report_not_built(ctx, QStringLiteral("Load from dxf")); }
void menu_points_load_geojson(AppContext& ctx) {
    report_not_built(ctx, QStringLiteral("Load from GeoJSON"));
}
