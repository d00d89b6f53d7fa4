#pragma once

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dorvane {

// What the fits of a run say once although many points meet it: once per
// method and subject, such as a region of interest that reaches past the
// channels a spectrum measured (told per measured length, so that a
// spectrum whose length differs from its siblings' stands out) or a time
// that the spectra do not give. Told on standard output (the window's
// Message view) and in the Logger. The solver workers of a run share one.
class RunNotices {
public:
    // Tells `lines` unless the method was told of this subject since the last clear.
    void tell(const std::string& method, const std::string& subject, const std::vector<std::string>& lines);
    // A new run tells everything again.
    void clear();

private:
    std::mutex mutex;
    std::set<std::pair<std::string, std::string>> told;
};

}  // namespace dorvane
