#include "core/ErfPolynomialParameterization.h"

#include "core/DepthSearch.h"
#include "core/PolynomialRoots.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dorvane {

namespace {

// Steps from the layer's top to its bottom at which the profile is sampled
// before its least values are refined.
constexpr int kGridSteps = 1024;

}  // namespace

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

double ErfPolynomialParameterization::stepAt(const Coefficients& coefficients, double t) {
    if (coefficients.stepWidth != 0.0) return std::erf((t - coefficients.stepPosition) / coefficients.stepWidth);
    if (std::isnan(t)) return std::numeric_limits<double>::quiet_NaN();
    // Width 0 is the lower fit bound: take the sharp-step limit instead of
    // the 0/0 at the step itself, which would drop the element from the stack.
    return t > coefficients.stepPosition ? 1.0 : (t < coefficients.stepPosition ? -1.0 : 0.0);
}

double ErfPolynomialParameterization::valueOf(const Coefficients& coefficients, double t) {
    double polynomial = 1.0;
    double power = 1.0;
    for (double term : coefficients.polynomial) {
        power *= t;
        polynomial += term * power;
    }
    return coefficients.amplitude * (1.0 + coefficients.stepHeight * stepAt(coefficients, t)) * polynomial;
}

std::vector<double> ErfPolynomialParameterization::leastValueDepths() const {
    const Coefficients read = coefficients();
    const auto value = [&read](double t) { return valueOf(read, t); };

    // The profile is the product of the step and the polynomial: it dips
    // below 0 only where one of them does, and a dip narrower than the grid
    // lies beside a depth where one of them turns or crosses 0.
    std::vector<double> depths;
    for (int step = 0; step <= kGridSteps; ++step) depths.push_back(static_cast<double>(step) / kGridSteps);
    std::vector<double> polynomial{1.0};
    polynomial.insert(polynomial.end(), read.polynomial.begin(), read.polynomial.end());
    for (const std::vector<double>& more : {polynomialRootsInLayer(polynomial), polynomialTurnsInLayer(polynomial)}) {
        depths.insert(depths.end(), more.begin(), more.end());
    }
    if (read.stepPosition > 0.0 && read.stepPosition < 1.0) depths.push_back(read.stepPosition);
    const auto step = [&read](double t) { return 1.0 + read.stepHeight * stepAt(read, t); };
    const double top = step(0.0);
    const double bottom = step(1.0);
    if ((top < 0.0 && bottom > 0.0) || (top > 0.0 && bottom < 0.0)) {
        depths.push_back(rootBetween(step, 0.0, 1.0, top, bottom));
    }
    std::sort(depths.begin(), depths.end());
    depths.erase(std::unique(depths.begin(), depths.end()), depths.end());

    std::vector<double> values;
    values.reserve(depths.size());
    for (double t : depths) values.push_back(value(t));
    std::vector<double> least{0.0};
    for (double t : refinedMinima(value, depths, values)) {
        if (t > 0.0 && t < 1.0) least.push_back(t);
    }
    least.push_back(1.0);
    std::sort(least.begin(), least.end());
    least.erase(std::unique(least.begin(), least.end()), least.end());
    return least;
}

double ErfPolynomialParameterization::valueSize(double t) const {
    const Coefficients read = coefficients();
    double polynomial = 1.0;
    double power = 1.0;
    for (double term : read.polynomial) {
        power *= std::fabs(t);
        polynomial += std::fabs(term) * power;
    }
    return std::fabs(read.amplitude) * (1.0 + std::fabs(read.stepHeight * stepAt(read, t))) * polynomial;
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
