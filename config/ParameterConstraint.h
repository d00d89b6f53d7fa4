#pragma once

#include <string>
#include <vector>

namespace dorvane {

// A link that ties several fit parameters to one value through fixed ratios.
struct ParameterConstraint {
    std::string name;
    std::vector<std::string> parameters;
    std::vector<double> ratios;  // one per entry of parameters
    double value = 0.0;
    double lower = 0.0;
    double upper = 0.0;
    std::string status;  // "FIXED" or "FREE", any letter case
};

}  // namespace dorvane
