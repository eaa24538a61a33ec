#pragma once

#include "actions/app_context.h"

#include <QString>

// File > Export...: the TIN as OBJ, the whole plan as GeoJSON or the visible plan as PDF,
// chosen by the save dialog's filter or by the file name's ending.
void menu_file_export(AppContext& ctx);

// The dialog's filter list, the same in every language.
QString export_filters();

enum class ExportFormat { Unknown, Obj, GeoJson, Pdf };

// The path with the extension of the chosen filter appended unless it already ends in it
// (compared without regard to case): (plan, PDF) gives plan.pdf, (PLAN.PDF, PDF) stays,
// (plan.pdf, OBJ) gives plan.pdf.obj. No filter leaves the path as it is.
QString export_path_for_filter(const QString& path, const QString& selected_filter);

// The writer a path's ending asks for, without regard to case.
ExportFormat export_format_of(const QString& path);
