#pragma once

#include "config/ParameterConstraint.h"
#include "config/CLocaleNumber.h"
#include "config/ParameterEntry.h"

#include <string>
#include <vector>

namespace dorvane {

// What a fit may hand one parameter: what a link that holds it gives (its
// value, and its bounds too when the link is FREE, times the parameter's
// ratio), or else what the parameter's own row gives (its value, and its
// bounds too when FREE). A parameter a link holds never takes its own row.
struct ParameterReach {
    const ParameterConstraint* link = nullptr;  // the link that holds the parameter
    double ratio = 1.0;                         // its ratio in that link
    const ParameterEntry* row = nullptr;        // else its row

    // Whether a link or a row gives the parameter a value at all.
    bool known() const { return link != nullptr || row != nullptr; }
    // Whether the fit moves it: the link's or the row's status is FREE.
    bool fitted() const;
    // The value the fit starts from, or keeps when it does not move it.
    double value() const;
    // The bounds of the link or the row, the link's times the ratio; what
    // the fit may reach besides the value when it moves it.
    double lowerBound() const;
    double upperBound() const;
    // The least and the greatest value the fit may hand it: the value, and
    // the bounds too when it is fitted.
    double lowest() const;
    double highest() const;
    // Whether every value the fit may hand it is one and the same.
    bool held() const { return lowest() == highest(); }
    // The Analysis key whose entry gives it: Parameter_constraints or Parameters.
    std::string key() const;
    // How the fit holds it, for a finding: "FIXED at 0.5", "fitted from 0 to
    // 1", "set by the link L to 0.5", "set by the link L to values from 0.1
    // to 0.9"; its numbers in six significant digits, or written by
    // `numberText` (exactNumberText where the verdict hangs on every digit).
    std::string described(std::string (*numberText)(double) = cLocaleNumberText) const;
};

// The reach of the parameter `name`: the first link whose members name it,
// else its last row; neither when the project gives it no value.
ParameterReach reachOf(const std::string& name, const std::vector<ParameterEntry>* rows,
                       const std::vector<ParameterConstraint>* links);

}  // namespace dorvane
