#include "core/PolynomialParameterization.h"

namespace dorvane {

namespace {

std::string coefficientName(const std::string& name, int k) {
    return "Poly_" + name + "_" + std::to_string(k);
}

}  // namespace

PolynomialParameterization::PolynomialParameterization(const std::string& name, int degree)
    : ParameterizationBase(name, degree) {
    updateParams();
    updateBounds();
}

void PolynomialParameterization::updateParams() {
    for (int k = 0; k <= degree; ++k) params[coefficientName(name, k)] = k == 0 ? 0.1 : 0.0;
}

void PolynomialParameterization::updateBounds() {
    for (int k = 0; k <= degree; ++k) {
        bounds[coefficientName(name, k)] = k == 0 ? std::pair{0.0, 1.0} : std::pair{-1.0, 1.0};
    }
}

double PolynomialParameterization::funcImpl(double t) const {
    if (degree < 0) return 0.0;
    // The constant term is taken as it stands, so a degree-0 profile keeps its
    // value even where t is undefined (a layer of thickness 0).
    double sum = params.at(coefficientName(name, 0));
    double power = 1.0;
    for (int k = 1; k <= degree; ++k) {
        power *= t;
        sum += params.at(coefficientName(name, k)) * power;
    }
    return sum;
}

}  // namespace dorvane
