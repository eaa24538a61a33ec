#pragma once

#include "core/app_context.h"

// Surface > Build/Rebuild TIN surface.
void menu_surface_build_tin(AppContext& ctx);
// Surface > Create boundary automatically.
void menu_surface_create_contour_auto(AppContext& ctx);
