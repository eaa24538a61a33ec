// libFuzzer target: the DXF point reader (group codes, sections, entities, code pages).
#include "exchange/point_readers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const PointReadResult r = read_dxf_points(bytes);
    // All or nothing, and only finite coordinates.
    if (!r.ok && !r.points.empty())
        __builtin_trap();
    for (const PointPtr& p : r.points)
        if (!p || !std::isfinite(p->north) || !std::isfinite(p->east) || !std::isfinite(p->height))
            __builtin_trap();
    return 0;
}
