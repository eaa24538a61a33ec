#pragma once

#include "actions/app_context.h"

#include <QByteArray>
#include <QString>

// Points > Load from txt / dxf / GeoJSON.
void load_points_from_txt(AppContext& ctx);
void menu_points_load_dxf(AppContext& ctx);
void menu_points_load_geojson(AppContext& ctx);

// The largest points file an import reads. A file's bytes are read whole, and everything
// the readers build grows with them, so this bounds every allocation a file can cause.
constexpr qint64 kMaxImportFileBytes = 256LL * 1024 * 1024;

// Reads a whole file of at most max_bytes; false with a readable reason otherwise.
bool read_import_file(const QString& path, QByteArray& bytes, QString& error,
                      qint64 max_bytes = kMaxImportFileBytes);
