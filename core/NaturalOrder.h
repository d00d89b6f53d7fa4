#pragma once

#include <string>

namespace dorvane {

// Orders names as a reader counts: a run of digits compares by the number it
// writes, so Thickness_2 comes before Thickness_10, and everything else
// compares character by character. Names that differ only in the zeros
// before a number keep an order of their own (the fewer zeros first), so
// that the order is strict.
bool naturalLess(const std::string& left, const std::string& right);

}  // namespace dorvane
