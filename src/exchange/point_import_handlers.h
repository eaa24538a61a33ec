#pragma once

#include "core/app_context.h"

// Points > Load from txt / dxf / GeoJSON.
void load_points_from_txt(AppContext& ctx);
void menu_points_load_dxf(AppContext& ctx);
void menu_points_load_geojson(AppContext& ctx);
