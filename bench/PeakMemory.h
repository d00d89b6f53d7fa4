#pragma once

#include <sys/resource.h>

namespace dorvane::bench {

// The most memory the process has held so far, in MB.
inline double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kB on Linux
}

}  // namespace dorvane::bench
