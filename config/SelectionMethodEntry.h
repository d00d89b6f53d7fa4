#pragma once

#include <string>

namespace dorvane {

// One rule that decides whether a sample takes part in a custom selection.
struct SelectionMethodEntry {
    std::string key;     // "Chi2", "Chi2-" + method name, or a parameter name
    std::string method;  // "Minimum" or "Maximum", any letter case
    double threshold = 0.0;
};

}  // namespace dorvane
