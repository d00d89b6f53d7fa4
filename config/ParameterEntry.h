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

// Whether a parameter's or a link's status is FREE: the project may spell it
// in any letter case.
inline bool isFreeStatus(const std::string& status) {
    std::string upper = status;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper == "FREE";
}

}  // namespace dorvane
