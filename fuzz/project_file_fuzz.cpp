// libFuzzer target: the project file reader (streamed JSON, links, guarded lists).
#include "core/io/project_file_reader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const ProjectFileData d = read_project_stream(in, QStringLiteral("/fuzz"));
        for (const TinTriangle& t : d.triangles)
            for (const PointPtr& p : t)
                if (!p)
                    __builtin_trap();
    } catch (const ProjectLoadError& e) {
        if (std::string(e.what()).size() > 1000)  // error texts quote the input briefly
            __builtin_trap();
    }
    return 0;
}
