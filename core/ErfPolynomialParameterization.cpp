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

ErfPolynomialParameterization::Coefficients ErfPolynomialParameterization::coefficients() const {
    const std::string prefix = "Erf_" + name + "_";
    Coefficients read{params.at(prefix + "A"), params.at(prefix + "a"), params.at(prefix + "b"),
                      params.at(prefix + "c"), {}};
    for (int k = 1; k <= degree; ++k) read.polynomial.push_back(params.at(prefix + "poly_" + std::to_string(k)));
    return read;
}

double ErfPolynomialParameterization::valueOf(const Coefficients& coefficients, double t) {
    double step;
    if (coefficients.stepWidth != 0.0) {
        step = std::erf((t - coefficients.stepPosition) / coefficients.stepWidth);
    } else if (std::isnan(t)) {
        step = std::numeric_limits<double>::quiet_NaN();
    } else {
        // Width 0 is the lower fit bound: take the sharp-step limit instead of
        // the 0/0 at the step itself, which would drop the element from the stack.
        step = t > coefficients.stepPosition ? 1.0 : (t < coefficients.stepPosition ? -1.0 : 0.0);
    }

    double polynomial = 1.0;
    double power = 1.0;
    for (double term : coefficients.polynomial) {
        power *= t;
        polynomial += term * power;
    }
    return coefficients.amplitude * (1.0 + coefficients.stepHeight * step) * polynomial;
}

double ErfPolynomialParameterization::funcImpl(double t) const { return valueOf(coefficients(), t); }

std::vector<double> ErfPolynomialParameterization::funcImplEach(const std::vector<double>& ts) const {
    const Coefficients read = coefficients();
    std::vector<double> values;
    values.reserve(ts.size());
    for (double t : ts) values.push_back(valueOf(read, t));
    return values;
}

}  // namespace dorvane
