#pragma once

// What the benchmark programs share: the peak resident memory and the clock.

#include <chrono>
#include <fstream>
#include <string>

namespace bench {

// VmHWM of this process in MB; reset_peak() starts a new phase.
inline double peak_rss_mb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

inline void reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

inline double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

inline double seconds_since(std::chrono::steady_clock::time_point t) { return ms_since(t) / 1000.0; }

}  // namespace bench
