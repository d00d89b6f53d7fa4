#include "platform/simnra/GammaThicknessSteps.h"

#include <algorithm>
#include <cmath>

#include <math.h>

namespace {

constexpr double kLn2 = 0.6931471805599453;
constexpr double kFwhmOverSigma = 2.3548200450309493;
// The shape of the Gamma distribution whose width relative to its mean is largest.
constexpr double kWidestShape = 1.835;

// Full width at half maximum of the Gamma distribution of mean 1 and shape
// k > 1, whose log density is (k - 1) ln x - k x up to a constant.
double relativeWidthOfShape(double k) {
    const double mode = (k - 1.0) / k;
    const auto logDensity = [k](double x) { return (k - 1.0) * std::log(x) - k * x; };
    const double half = logDensity(mode) - kLn2;
    double below = 0.0, above = mode;
    for (int i = 0; i < 60; ++i) {
        const double middle = 0.5 * (below + above);
        (middle > 0.0 && logDensity(middle) > half ? above : below) = middle;
    }
    const double lower = 0.5 * (below + above);
    double inside = mode, outside = mode + 1.0;
    while (logDensity(outside) > half) outside += 1.0;
    for (int i = 0; i < 60; ++i) {
        const double middle = 0.5 * (inside + outside);
        (logDensity(middle) > half ? inside : outside) = middle;
    }
    return 0.5 * (inside + outside) - lower;
}

}  // namespace

double gammaShapeForWidth(double relativeFwhm) {
    // The width relative to the mean grows from ln 2 at k = 1 to its largest
    // value near k = 1.835 and falls beyond; the shapes from there on are
    // the ones that narrow as k grows.
    const double widestWidth = relativeWidthOfShape(kWidestShape);
    if (!(relativeFwhm < widestWidth)) return kWidestShape;
    // Far from the widest the shape is Gaussian enough for the Gaussian
    // relation; the bisection below covers the rest.
    const double gaussian = std::pow(kFwhmOverSigma / relativeFwhm, 2);
    if (gaussian > 1e8) return gaussian;
    double narrow = 1e8, wide = kWidestShape;
    for (int i = 0; i < 48; ++i) {
        const double middle = std::sqrt(narrow * wide);
        (relativeWidthOfShape(middle) > relativeFwhm ? wide : narrow) = middle;
    }
    return std::sqrt(narrow * wide);
}

std::vector<ThicknessStep> gammaThicknessSteps(double mean, double fwhm, int steps) {
    if (!(mean > 0.0) || !(fwhm > 0.0) || steps < 2) return {{mean, 1.0}};
    const double k = gammaShapeForWidth(fwhm / mean);
    // The density of x = thickness / mean on a fine grid over all but a
    // negligible part of the distribution; its cumulative probability and
    // first moment by the trapezoidal rule.
    const double sigma = 1.0 / std::sqrt(k);
    const double low = std::max(1.0 - 14.0 * sigma, 0.0);
    const double high = 1.0 + 20.0 * sigma;
    constexpr int intervals = 8000;
    const double h = (high - low) / intervals;
    // The reentrant log-gamma: std::lgamma writes its sign into the global
    // signgam, which two methods' workers calculating rough layers at once
    // would race on.
    int sign = 0;
    const double logNorm = k * std::log(k) - ::lgamma_r(k, &sign);
    std::vector<double> x(intervals + 1), probability(intervals + 1, 0.0), moment(intervals + 1, 0.0);
    double previousDensity = 0.0;
    for (int i = 0; i <= intervals; ++i) {
        x[i] = low + h * i;
        const double density =
            x[i] > 0.0 ? std::exp(logNorm + (k - 1.0) * std::log(x[i]) - k * x[i]) : (k == 1.0 ? k : 0.0);
        if (i > 0) {
            probability[i] = probability[i - 1] + 0.5 * h * (previousDensity + density);
            moment[i] = moment[i - 1] + 0.5 * h * (previousDensity * x[i - 1] + density * x[i]);
        }
        previousDensity = density;
    }
    const double total = probability.back();
    // The moment at the point where the cumulative probability reaches p.
    const auto momentAt = [&](double p) {
        const auto it = std::lower_bound(probability.begin(), probability.end(), p * total);
        if (it == probability.begin()) return 0.0;
        if (it == probability.end()) return moment.back();
        const auto i = static_cast<std::size_t>(it - probability.begin());
        const double t = (p * total - probability[i - 1]) / std::max(probability[i] - probability[i - 1], 1e-300);
        return moment[i - 1] + t * (moment[i] - moment[i - 1]);
    };
    std::vector<ThicknessStep> result;
    const double weight = 1.0 / steps;
    // Scaled so that the steps' mean is exactly the layer's mean thickness.
    const double scale = mean / moment.back();
    for (int j = 0; j < steps; ++j) {
        const double part = momentAt(static_cast<double>(j + 1) / steps) - momentAt(static_cast<double>(j) / steps);
        result.push_back({scale * part / weight, weight});
    }
    return result;
}
