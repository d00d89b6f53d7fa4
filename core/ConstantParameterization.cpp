#include "core/ConstantParameterization.h"

#include <cmath>

namespace dorvane {

ConstantParameterization::ConstantParameterization(const std::string& name)
    : ParameterizationBase(name, 0) {
    updateParams();
    updateBounds();
}

void ConstantParameterization::updateParams() { params["Cons_" + name] = 0.1; }

void ConstantParameterization::updateBounds() { bounds["Cons_" + name] = {0.0, 1.0}; }

std::vector<double> ConstantParameterization::leastValueDepths() const { return {0.0}; }

double ConstantParameterization::valueSize(double) const { return std::fabs(params.at("Cons_" + name)); }

double ConstantParameterization::funcImpl(double) const { return params.at("Cons_" + name); }

std::vector<double> ConstantParameterization::funcImplEach(const std::vector<double>& ts) const {
    return std::vector<double>(ts.size(), params.at("Cons_" + name));
}

}  // namespace dorvane
