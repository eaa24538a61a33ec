#pragma once

#include "exchange/point_readers.h"

#include <QByteArray>

// Reads the Point and MultiPoint features of a GeoJSON file in one streaming pass: no
// document tree is built, nesting is capped, and the points are handed out only when the
// whole file has been read (all of them or none).
namespace geojson {

// Deepest nesting of arrays and objects accepted.
constexpr int kMaxDepth = 128;

PointReadResult read_points(const QByteArray& bytes, int current_count);

// A JSON object with "features" or a GeoJSON "type", and no "project_info".
bool looks_like_geojson(const QByteArray& bytes);

}  // namespace geojson
