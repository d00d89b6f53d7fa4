/*
 * Computes the goodness-of-fit sum for the named form by applying that form's per-channel term
 * over paired measured and simulated counts. Mismatched lengths throw, while empty or non-finite
 * input scores +infinity, so the fit treats such a candidate as unusable rather than failing.
 */
#include "core/Chi2Form.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/species/AsciiClass.h"
#include "core/Chi2Error.h"

namespace dorvane {

namespace {

template <typename Term>
double sumTerms(const std::vector<double>& data, const std::vector<double>& theo, Term term) {
    double sum = 0.0;
    for (std::size_t i = 0; i < data.size(); ++i) sum += term(data[i], theo[i]);
    return sum;
}

bool allFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

double Chi2Form::calc(const std::vector<double>& data, const std::vector<double>& theo) const {
    // Checked before the empty test, so two empty vectors give infinity but one empty and one
    // non-empty vector throws.
    if (data.size() != theo.size()) throw Chi2Error("Chi2Form: data and theo size mismatch");
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (data.empty()) return infinity;
    if (!allFinite(data) || !allFinite(theo)) return infinity;

    // The name is lowered on every call, so "NEYMAN" and "neyman" pick the same term.
    std::string mode = name;
    for (char& c : mode) c = ascii::toLower(static_cast<unsigned char>(c));

    // The max(1, .) guards keep denominators and logarithm arguments at 1 or
    // more, so empty channels neither divide by zero nor dominate the sum.
    if (mode == "neyman") {
        return sumTerms(data, theo, [](double d, double t) {
            return (d - t) * (d - t) / std::max(1.0, d);
        });
    }
    if (mode == "pearson") {
        return sumTerms(data, theo, [](double d, double t) {
            return (d - t) * (d - t) / std::max(1.0, t);
        });
    }
    if (mode == "mse") {
        return sumTerms(data, theo, [](double d, double t) { return (d - t) * (d - t); });
    }
    if (mode == "poisson") {
        return sumTerms(data, theo, [](double d, double t) {
            // Poisson deviance, where d = t gives 0: with d = 4 and t = 2 the term is 2(4 ln 2 + 2
            // - 4) ≈ 1.545.
            return 2.0 * (d * std::log(std::max(1.0, d) / std::max(1.0, t)) + t - d);
        });
    }
    if (mode == "gaussian") {
        return sumTerms(data, theo, [](double d, double t) {
            // g is the t that minimises ln t + (d - t)^2 / t, so a perfect match scores 0.
            const double g = std::sqrt(d * d + 0.25) - 0.5;
            const double tc = std::max(1.0, t);
            const double gc = std::max(1.0, g);
            return std::log(tc / gc) + (d - t) * (d - t) / tc - (g - d) * (g - d) / gc;
        });
    }
    // An unknown name fails only here, at the first evaluation, not when the form is built.
    throw Chi2Error("Chi2Form: unsupported mode " + name);
}

}  // namespace dorvane
