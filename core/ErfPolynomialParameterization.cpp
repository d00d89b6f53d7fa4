#include "core/ErfPolynomialParameterization.h"

#include "core/DepthSearch.h"
#include "core/PolynomialRoots.h"
#include "core/PolynomialValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dorvane {

namespace {

// Steps from the layer's top to its bottom at which the profile is sampled
// before its least values are refined.
constexpr int kGridSteps = 1024;

// The unit roundoff, and the least normal double: below it a rounded
// result is within kUnit times it of the exact one.
constexpr double kUnit = std::numeric_limits<double>::epsilon() / 2;
constexpr double kLeastNormal = std::numeric_limits<double>::min();

// std::erf is correct to a unit in the last place on the C libraries this
// program is built with (glibc lists one for double): two are allowed.
constexpr double kErfUnits = 2.0;

// 2 / sqrt(pi): the steepest slope of erf, at 0.
constexpr double kErfSlope = 1.1283791670955126;

// The rounding of an operation whose rounded result is `result`.
double roundingOf(double result) { return kUnit * std::max(std::fabs(result), kLeastNormal); }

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

std::vector<double> ErfPolynomialParameterization::polynomialOf(const Coefficients& coefficients) {
    std::vector<double> polynomial{1.0};
    polynomial.insert(polynomial.end(), coefficients.polynomial.begin(), coefficients.polynomial.end());
    return polynomial;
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

std::vector<double> ErfPolynomialParameterization::judgedDepths() const {
    const Coefficients read = coefficients();
    const auto value = [&read](double t) { return valueOf(read, t); };

    // The profile is the product of the step and the polynomial: it dips
    // below 0 only where one of them does, and a dip narrower than the grid
    // lies beside a depth where one of them turns or crosses 0.
    std::vector<double> depths;
    for (int step = 0; step <= kGridSteps; ++step) depths.push_back(static_cast<double>(step) / kGridSteps);
    const std::vector<double> polynomial = polynomialOf(read);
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
    // Refined by the precise values, which the rounding of an
    // ill-conditioned polynomial does not scatter around its least one.
    const auto precise = [&read, &polynomial](double t) {
        return read.amplitude * (1.0 + read.stepHeight * stepAt(read, t)) * judgedPolynomialValue(polynomial, t).value;
    };
    std::vector<double> least{0.0};
    for (double t : refinedMinima(precise, depths, values)) {
        if (t > 0.0 && t < 1.0) least.push_back(t);
    }
    // The largest in size, which tells how many digits of the profile its
    // rounding leaves.
    const auto largest = std::max_element(values.begin(), values.end(), [](double a, double b) {
        return std::fabs(a) < std::fabs(b) || (std::isnan(a) && !std::isnan(b));
    });
    least.push_back(depths[static_cast<std::size_t>(largest - values.begin())]);
    least.push_back(1.0);
    std::sort(least.begin(), least.end());
    least.erase(std::unique(least.begin(), least.end()), least.end());
    return least;
}

ParameterizationBase::JudgedValue ErfPolynomialParameterization::judgedValueOf(const Coefficients& read,
                                                                               const std::vector<double>& polynomial,
                                                                               double t) {
    const double plain = valueOf(read, t);
    if (!std::isfinite(plain)) return {plain, 0.0};
    const double height = read.stepHeight;
    const double position = read.stepPosition;
    const double width = read.stepWidth;

    // How far erf may lie from its value where the project's b and c put
    // the step: the sharp step flips within half a unit of b's last place;
    // a smooth one's argument moves with the rounding of b, c, the
    // difference and the quotient, which erf's slope there carries over.
    const double erfValue = stepAt(read, t);
    double erfError = 0.0;
    if (width == 0.0) {
        if (std::fabs(t - position) <= kUnit * std::fabs(position)) erfError = 2.0;
    } else {
        const double shifted = t - position;
        const double argument = shifted / width;
        const double argumentError =
            kUnit * (std::fabs(position) + std::fabs(shifted)) / std::fabs(width) + kUnit * std::fabs(argument) +
            roundingOf(argument);
        const double nearest = std::max(std::fabs(argument) - argumentError, 0.0);
        erfError = kErfUnits * 2.0 * roundingOf(erfValue) + kErfSlope * std::exp(-nearest * nearest) * argumentError;
    }
    // erf lies between -1 and 1, whatever the argument.
    if (!(erfError <= 2.0)) erfError = 2.0;

    // The step 1 + a erf, with a's rounding, the product's and the sum's.
    const double scaledStep = height * erfValue;
    const double step = 1.0 + scaledStep;
    const bool exactProduct = height == 0.0 || erfValue == 0.0;
    const double stepError = std::fabs(height) * erfError +
                             (exactProduct ? 0.0 : kUnit * std::fabs(scaledStep) + roundingOf(scaledStep)) +
                             roundingOf(step);

    // The polynomial, its 1 rounded as though it were read too, which errs
    // by half a unit on the side of 0.
    const JudgedValue factor = judgedPolynomialValue(polynomial, t);
    if (!std::isfinite(factor.value)) return {plain, 0.0};

    // A times both factors: A's rounding, the factors' errors carried into
    // the product, and the two products' own roundings.
    const double value = read.amplitude * step * factor.value;
    const double stepSize = std::fabs(step) + stepError;
    const double factorSize = std::fabs(factor.value) + factor.rounding;
    const double rounding = (std::fabs(read.amplitude) * ((1.0 + kUnit) * stepSize * factorSize -
                                                          std::fabs(step) * std::fabs(factor.value)) +
                             2.0 * roundingOf(value)) *
                            (1.0 + 8.0 * kUnit);
    return {value, rounding};
}

std::vector<ParameterizationBase::JudgedValue> ErfPolynomialParameterization::judgedValuesAt(
    const std::vector<double>& ts) const {
    const Coefficients read = coefficients();
    const std::vector<double> polynomial = polynomialOf(read);
    std::vector<JudgedValue> values;
    values.reserve(ts.size());
    for (double t : ts) values.push_back(judgedValueOf(read, polynomial, t));
    return values;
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
