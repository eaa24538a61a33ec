#pragma once

#include "core/models/point.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The result of reading a points file: the points, or an error.
struct PointReadResult {
    bool ok = false;
    std::vector<PointPtr> points;
    QStringList warnings;   // per-line diagnostics (standard output lines)
    QString error;          // why the file could not be read, when !ok
};

// Text lines "name north east height [annotation]".
PointReadResult read_text_points(const QByteArray& bytes);
// Points and vertices of model-space DXF entities, named "1", "2", ... per file.
PointReadResult read_dxf_points(const QByteArray& bytes);
// Point and MultiPoint features, named from current_count + 1.
PointReadResult read_geojson_points(const QByteArray& bytes, int current_count);
