#pragma once

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dorvane {

// What the fits of a run say once although many points meet it, such as a
// region of interest that reaches past the channels a spectrum measured:
// once per method and measured length, so that a spectrum whose length
// differs from its siblings' stands out. Told on standard output (the
// window's Message view) and in the Logger. The solver workers of a run
// share one.
class RunNotices {
public:
    // Tells `lines` unless the method's spectra of this many channels were
    // told of since the last clear.
    void tell(const std::string& method, std::size_t channels, const std::vector<std::string>& lines);
    // A new run tells everything again.
    void clear();

private:
    std::mutex mutex;
    std::set<std::pair<std::string, std::size_t>> told;
};

}  // namespace dorvane
