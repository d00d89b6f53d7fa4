#pragma once

#include <functional>

namespace dorvane {

// Asked between samples or grid rows by the long gridding loops; answering
// true ends the computation early with no result. A map request whose answer
// nobody waits for any more (a newer redraw has started) thus frees its
// worker quickly. An empty check never cancels.
using CancellationCheck = std::function<bool()>;

inline bool isCancelled(const CancellationCheck& check) { return check && check(); }

}  // namespace dorvane
