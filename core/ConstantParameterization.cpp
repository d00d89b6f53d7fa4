/*
 * Implements a depth profile with a single parameter, stored under "Cons_" plus the profile name,
 * which is its value at every depth. It starts at 0.1 within the bounds 0 to 1.
 */
#include "core/ConstantParameterization.h"

#include <cmath>
#include <limits>

namespace dorvane {

ConstantParameterization::ConstantParameterization(const std::string& name)
    : ParameterizationBase(name, 0) {
    updateParams();
    updateBounds();
}

void ConstantParameterization::updateParams() { params["Cons_" + name] = 0.1; }

void ConstantParameterization::updateBounds() { bounds["Cons_" + name] = {0.0, 1.0}; }

std::vector<double> ConstantParameterization::judgedDepths() const { return {0.0}; }

std::vector<ParameterizationBase::JudgedValue> ConstantParameterization::judgedValuesAt(
    const std::vector<double>& ts) const {
    const double value = params.at("Cons_" + name);
    // Half an epsilon times the value is the most a double of that size can be off by rounding; a
    // non-finite value gets none.
    const double rounding = std::isfinite(value) ? std::numeric_limits<double>::epsilon() / 2 * std::fabs(value) : 0.0;
    return std::vector<JudgedValue>(ts.size(), JudgedValue{value, rounding});
}

double ConstantParameterization::funcImpl(double) const { return params.at("Cons_" + name); }

std::vector<double> ConstantParameterization::funcImplEach(const std::vector<double>& ts) const {
    return std::vector<double>(ts.size(), params.at("Cons_" + name));
}

}  // namespace dorvane
