// Point import benchmark: the text reader on 4,000,000 lines with LF and with CR LF line
// ends, and the GeoJSON reader on 100 MB of coordinates in a geometry whose type comes
// only after them (and is not a point type). Prints one JSON line with the times in ms
// and the GeoJSON reader's peak resident memory in MB.
//
//   import_bench [--lines N] [--geojson-mb M]

#include "bench_support.h"
#include "core/support/number_format.h"
#include "core/support/numbers.h"
#include "exchange/point_readers.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using bench::ms_since;
using bench::peak_rss_mb;
using bench::reset_peak;

double text_ms(int lines, const char* end, std::size_t& points) {
    QByteArray bytes;
    bytes.reserve(lines * 40);
    for (int i = 0; i < lines; ++i) {
        bytes += "P";
        bytes += QByteArray::number(i + 1);
        bytes += " 6123456.789 512345.678 101.25";
        bytes += end;
    }
    const auto t = std::chrono::steady_clock::now();
    const PointReadResult r = read_text_points(bytes);
    points = r.points.size();
    return ms_since(t);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int lines = 4000000, megabytes = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--lines")
            lines = int(parse_number_or(QString::fromLocal8Bit(argv[i + 1]), lines));
        else if (a == "--geojson-mb")
            megabytes = int(parse_number_or(QString::fromLocal8Bit(argv[i + 1]), megabytes));
    }
    std::size_t lf_points = 0, crlf_points = 0;
    const double lf = text_ms(lines, "\n", lf_points);
    const double crlf = text_ms(lines, "\r\n", crlf_points);

    QByteArray json = R"({"type": "FeatureCollection", "features": [{"type": "Feature", "geometry": {"coordinates": [)";
    const QByteArray unit = "1.5, 2, 3, ";
    const int units = megabytes * 1024 * 1024 / unit.size();
    json.reserve(json.size() + units * unit.size() + 64);
    for (int i = 0; i < units; ++i)
        json += unit;
    json += R"(4], "type": "LineString"}}]})";
    reset_peak();
    const double before = peak_rss_mb();
    const auto t = std::chrono::steady_clock::now();
    const PointReadResult r = read_geojson_points(json, 0);
    const double geojson = ms_since(t);
    const double peak = peak_rss_mb() - before;
    std::printf("{\"text_lf_ms\": %s, \"text_crlf_ms\": %s, \"lines\": %d, \"points\": [%zu, %zu], "
                "\"geojson_untyped_ms\": %s, \"geojson_untyped_mb\": %d, \"geojson_points\": %zu, "
                "\"geojson_peak_rss_mb_above_input\": %s}\n",
                format_fixed(lf, 0).c_str(), format_fixed(crlf, 0).c_str(), lines, lf_points, crlf_points,
                format_fixed(geojson, 0).c_str(), megabytes, r.points.size(), format_fixed(peak, 0).c_str());
    return 0;
}
