#include "core/PolynomialValue.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace dorvane {

namespace {

// The unit roundoff: a rounded operation's result is within this share of
// itself from the exact one, or below the normal range within half the
// least subnormal, which kTiny covers many times over: the least normal
// double, so that the bounds that carry it do no arithmetic on subnormal
// numbers, which costs a processor many times a normal operation.
constexpr double kUnit = std::numeric_limits<double>::epsilon() / 2;
constexpr double kTiny = std::numeric_limits<double>::min();

// The rounding of an operation whose rounded result is `result`: relative
// where it is a normal double, absolute below.
double roundingOf(double result) { return kUnit * std::max(std::fabs(result), std::numeric_limits<double>::min()); }

// The share k u / (1 - k u) by which k roundings in a row may move a
// result at most.
double roundingsShare(std::size_t k) {
    const double ku = static_cast<double>(k) * kUnit;
    return ku / (1.0 - ku);
}

}  // namespace

double powerSumValue(const std::vector<double>& coefficients, double t) {
    double sum = coefficients.front();
    double power = 1.0;
    for (std::size_t k = 1; k < coefficients.size(); ++k) {
        power *= t;
        sum += coefficients[k] * power;
    }
    return sum;
}

ParameterizationBase::JudgedValue judgedPolynomialValue(const std::vector<double>& coefficients, double t) {
    // The power sum as powerSumValue works it out, with the rounding of its
    // coefficients as written (kUnit times the size of its terms, added up
    // as shares so that no sum of sizes overflows where the terms cancel)
    // and its running error bound: a power's error carried to the next,
    // each product's and sum's rounding added as it happens.
    double sum = coefficients.front();
    double sizeShare = kUnit * std::fabs(sum);
    double power = 1.0;
    double powerError = 0.0;
    double error = 0.0;
    for (std::size_t k = 1; k < coefficients.size(); ++k) {
        const double before = power;
        power *= t;
        powerError = powerError * std::fabs(t) + (before != 0.0 && t != 0.0 ? roundingOf(power) : 0.0);
        const double term = coefficients[k] * power;
        sum += term;
        sizeShare += kUnit * std::fabs(term);
        const bool exactProduct = coefficients[k] == 0.0 || power == 0.0;
        error += std::fabs(coefficients[k]) * powerError + (exactProduct ? 0.0 : roundingOf(term)) + roundingOf(sum);
    }
    if (!std::isfinite(sum)) return {sum, 0.0};
    const std::size_t count = coefficients.size();
    // The size of the terms is itself a sum of rounded products, each share
    // exact but below the normal range, where it loses up to kTiny.
    const double written = sizeShare * (1.0 + roundingsShare(count + 2)) + static_cast<double>(count) * kTiny;
    // The bound's own roundings, as many as those of the sum it bounds.
    error *= 1.0 + roundingsShare(2 * count + 4);
    // A sum above its whole rounding is taken as it is: it is above 0, and
    // known to at least its first digit.
    if (sum > written + error) return {sum, written + error};

    const double precise = compensatedHornerValue(coefficients.data(), coefficients.data() + count, t);
    if (!std::isfinite(precise)) return {sum, written + error};
    const double square = roundingsShare(2 * count) * roundingsShare(2 * count);
    const double preciseError = (kUnit * std::fabs(precise) + square / kUnit * written +
                                 4.0 * static_cast<double>(count) * kTiny) *
                                (1.0 + roundingsShare(4));
    return {precise, written + preciseError};
}

}  // namespace dorvane
