#pragma once

// What the benchmark programs share: the peak resident memory, the clock and the stream
// of the JSON lines.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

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

// The stream for the JSON lines: standard output as it was, while whatever the program
// itself prints there from now on goes to standard error.
inline FILE* json_stream() {
    std::fflush(stdout);
    FILE* json = fdopen(dup(fileno(stdout)), "w");
    if (!json)
        return stdout;
    dup2(fileno(stderr), fileno(stdout));
    return json;
}

}  // namespace bench
