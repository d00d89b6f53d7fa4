#pragma once

#include <string>
#include <vector>

namespace dorvane {

// The allowed spellings of a string setting (exact, case-sensitive).
struct ChoiceBound {
    std::vector<std::string> allowed;
};

}  // namespace dorvane
