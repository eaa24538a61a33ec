// libFuzzer target: the GeoJSON point reader and the content test that picks it.
#include "exchange/point_readers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    (void)looks_like_geojson(bytes);
    const PointReadResult r = read_geojson_points(bytes, 7);
    if (!r.ok && !r.points.empty())
        __builtin_trap();
    if (r.error.size() > 1000)  // error texts quote the input briefly
        __builtin_trap();
    for (const PointPtr& p : r.points)
        if (!p || !std::isfinite(p->north) || !std::isfinite(p->east) || !std::isfinite(p->height))
            __builtin_trap();
    return 0;
}
