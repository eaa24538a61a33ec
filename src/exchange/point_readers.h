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
    // GeoJSON: how many of the points carry a height of their own.
    int points_with_height = 0;
    // GeoJSON: the top level is not an object or has no "features" (as opposed to a
    // file that is not JSON at all or breaks down part-way).
    bool not_geojson = false;
};

// Text lines "name north east height [annotation]".
PointReadResult read_text_points(const QByteArray& bytes);
// Points and vertices of model-space DXF entities, named "1", "2", ... per file.
PointReadResult read_dxf_points(const QByteArray& bytes);
// Point and MultiPoint features, named from current_count + 1.
PointReadResult read_geojson_points(const QByteArray& bytes, int current_count);

// The text parser behind read_text_points, on text already decoded.
PointReadResult parse_points_from_text(const QString& text);

// Which reader a points file needs: ".dxf" files are DXF; ".json" and ".geojson" files
// are GeoJSON when their content says so (else Other: a project file, say); the rest text.
enum class PointFileKind { Text, Dxf, GeoJson, Other };
PointFileKind point_file_kind(const QString& path, const QByteArray& bytes);

// True when the bytes hold a JSON object that reads as GeoJSON (a "features" member or
// a GeoJSON "type") and not as a project file.
bool looks_like_geojson(const QByteArray& bytes);
