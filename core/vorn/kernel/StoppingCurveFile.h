#pragma once

#include "core/vorn/kernel/StoppingCurveSet.h"

#include <string>

namespace vorn::kernel {

// Reads a stopping-curve file (TOML, array of tables "entries"). Curves that
// cannot be used are dropped without a message; toml++'s parse error
// propagates for a file that cannot be read (also for anything but a regular
// file, which is refused without waiting) or parsed.
StoppingCurveSet parseStoppingCurveFile(const std::string& path);

// The curve set of a file, read once per process and shared read-only; null
// for an empty path. The pointer stays valid until the process ends. Throws
// what the path canonicalisation and the reader throw, caching nothing then.
const StoppingCurveSet* loadStoppingCurveSetCached(const std::string& path);

}  // namespace vorn::kernel
