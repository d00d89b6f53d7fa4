#include "core/ErfPolynomialParameterization.h"

#include <cmath>
#include <limits>

namespace dorvane {

ErfPolynomialParameterization::ErfPolynomialParameterization(const std::string& name, int degree)
    : ParameterizationBase(name, degree) {
    updateParams();
    updateBounds();
}

void ErfPolynomialParameterization::updateParams() {
    const std::string prefix = "Erf_" + name + "_";
    params[prefix + "A"] = 0.1;
    params[prefix + "a"] = 0.0;
    params[prefix + "b"] = 0.0;
    params[prefix + "c"] = 1.0;
    for (int k = 1; k <= degree; ++k) params[prefix + "poly_" + std::to_string(k)] = 0.0;
}

void ErfPolynomialParameterization::updateBounds() {
    const std::string prefix = "Erf_" + name + "_";
    bounds[prefix + "A"] = {0.0, 1.0};
    bounds[prefix + "a"] = {-1.0, 1.0};
    bounds[prefix + "b"] = {-2.0, 2.0};
    bounds[prefix + "c"] = {0.0, 1.0};
    for (int k = 1; k <= degree; ++k) bounds[prefix + "poly_" + std::to_string(k)] = {-1.0, 1.0};
}

double ErfPolynomialParameterization::funcImpl(double t) const {
    const std::string prefix = "Erf_" + name + "_";
    const double amplitude = params.at(prefix + "A");
    const double stepHeight = params.at(prefix + "a");
    const double stepPosition = params.at(prefix + "b");
    const double stepWidth = params.at(prefix + "c");

    double step;
    if (stepWidth != 0.0) {
        step = std::erf((t - stepPosition) / stepWidth);
    } else if (std::isnan(t)) {
        step = std::numeric_limits<double>::quiet_NaN();
    } else {
        // Width 0 is the lower fit bound: take the sharp-step limit instead of
        // the 0/0 at the step itself, which would drop the element from the stack.
        step = t > stepPosition ? 1.0 : (t < stepPosition ? -1.0 : 0.0);
    }

    double polynomial = 1.0;
    double power = 1.0;
    for (int k = 1; k <= degree; ++k) {
        power *= t;
        polynomial += params.at(prefix + "poly_" + std::to_string(k)) * power;
    }
    return amplitude * (1.0 + stepHeight * step) * polynomial;
}

}  // namespace dorvane
