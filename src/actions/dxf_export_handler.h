#pragma once

#include "actions/app_context.h"
#include "exchange/dxf_writer.h"

#include <QString>

// File > Save DXF: the save dialog with its four version filters, the export and its
// boxes.
void menu_file_save_dxf(AppContext& ctx);

// The version a filter of the Save DXF dialog names: "2000", "2004" or "2007" in its text,
// else R2010.
DxfVersion dxf_version_for_filter(const QString& filter);
