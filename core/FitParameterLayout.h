#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/ParameterConstraint.h"

namespace dorvane {

// The parameter side of one fit: which named parameters the optimiser moves
// (free entries of Analysis.Parameters and free link masters), their bounds
// and start point, the values of everything else, and the linked-parameter
// constraints that tie parameters to a master value.
struct FitParameterLayout {
    std::vector<std::string> freeParameterNames;   // optimiser order
    std::vector<std::string> allParameterNames;    // sorted by bytes; column order of parameter rows
    std::unordered_map<std::string, double> parameterDefaults;
    std::unordered_map<std::string, double> linkValues;       // configured value by link name
    std::unordered_set<std::string> linkNames;
    std::unordered_set<std::string> linkedParameters;         // targets of any constraint
    std::vector<ParameterConstraint> constraints;
    std::vector<std::pair<double, double>> bounds;            // one per free parameter
    std::vector<double> startPoint;                           // one per free parameter
};

}  // namespace dorvane
