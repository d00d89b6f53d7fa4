#include "core/PolynomialParameterization.h"

#include "core/PolynomialRoots.h"

#include <cmath>

namespace dorvane {

namespace {

std::string coefficientName(const std::string& name, int k) {
    return "Poly_" + name + "_" + std::to_string(k);
}

// The constant term is taken as it stands, so a degree-0 profile keeps its
// value even where t is undefined (a layer of thickness 0).
double valueOf(const std::vector<double>& coefficients, double t) {
    double sum = coefficients.front();
    double power = 1.0;
    for (std::size_t k = 1; k < coefficients.size(); ++k) {
        power *= t;
        sum += coefficients[k] * power;
    }
    return sum;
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

std::vector<double> PolynomialParameterization::coefficients() const {
    std::vector<double> values;
    for (int k = 0; k <= degree; ++k) values.push_back(params.at(coefficientName(name, k)));
    return values;
}

std::vector<double> PolynomialParameterization::leastValueDepths() const {
    std::vector<double> depths{0.0};
    if (degree > 0) {
        for (double turn : polynomialTurnsInLayer(coefficients())) {
            if (turn > depths.back() && turn < 1.0) depths.push_back(turn);
        }
    }
    depths.push_back(1.0);
    return depths;
}

double PolynomialParameterization::valueSize(double t) const {
    if (degree < 0) return 0.0;
    std::vector<double> sizes = coefficients();
    for (double& size : sizes) size = std::fabs(size);
    return valueOf(sizes, std::fabs(t));
}

double PolynomialParameterization::funcImpl(double t) const {
    if (degree < 0) return 0.0;
    return valueOf(coefficients(), t);
}

std::vector<double> PolynomialParameterization::funcImplEach(const std::vector<double>& ts) const {
    if (degree < 0) return std::vector<double>(ts.size(), 0.0);
    const std::vector<double> terms = coefficients();
    std::vector<double> values;
    values.reserve(ts.size());
    for (double t : ts) values.push_back(valueOf(terms, t));
    return values;
}

}  // namespace dorvane
