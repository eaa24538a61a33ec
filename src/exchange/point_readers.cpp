#include "exchange/point_readers.h"

PointReadResult read_text_points(const QByteArray&) {
    PointReadResult r;
    r.error = QStringLiteral("text reader not built yet");
    return r;
}
PointReadResult read_dxf_points(const QByteArray&) {
    PointReadResult r;
    r.error = QStringLiteral("DXF reader not built yet");
    return r;
}
PointReadResult read_geojson_points(const QByteArray&, int) {
    PointReadResult r;
    r.error = QStringLiteral("GeoJSON reader not built yet");
    return r;
}
