#pragma once

#include <string>

namespace dorvane {

// One fit parameter of a project.
struct ParameterEntry {
    std::string name;
    double value = 0.0;
    double lower = 0.0;
    double upper = 0.0;
    std::string status;  // "FIXED" or "FREE", any letter case
};

}  // namespace dorvane
