// libFuzzer target: the point text reader (decoding, line ends, fields, numbers).
#include "exchange/point_readers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const PointReadResult r = read_text_points(bytes);
    for (const PointPtr& p : r.points)
        if (!p)
            __builtin_trap();
    return 0;
}
