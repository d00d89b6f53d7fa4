/*
 * Provides two one-dimensional searches over depth. rootBetween narrows a sign-changing bracket to
 * a root by Brent's method. refinedMinima finds each local minimum among sampled values and
 * refines it by golden-section search between the neighbouring samples. Both stop after at most
 * kMostSteps iterations, so they end even when floating-point limits stop the bracket from
 * shrinking.
 */
#include "core/DepthSearch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace dorvane {

namespace {

// More steps than halving a bracket inside [0, 1] takes to reach
// neighbouring doubles, the subnormal ones included.
constexpr int kMostSteps = 1100;

// (3 - sqrt(5)) / 2: where golden-section search places its inner points.
constexpr double kGoldenShare = 0.38196601125010515;

// The depth of the least value of `f` between `lo` and `hi`, starting from
// `best` (a depth between them) with its value `bestValue`.
double goldenMinimum(const std::function<double(double)>& f, double lo, double hi, double best, double bestValue) {
    // The inner points sit a golden share in from each end, 0.382 and 0.618 on [0, 1]. After each
    // shrink one old point is reused, so every step costs a single evaluation.
    double inner = lo + kGoldenShare * (hi - lo);
    double outer = hi - kGoldenShare * (hi - lo);
    double innerValue = f(inner);
    double outerValue = f(outer);
    // Equal values go to the shallower depth, so the result does not hang on the order of
    // evaluation.
    const auto keep = [&](double depth, double value) {
        if (value < bestValue || (value == bestValue && depth < best)) {
            best = depth;
            bestValue = value;
        }
    };
    keep(inner, innerValue);
    keep(outer, outerValue);
    // Stops once the points are no longer strictly ordered, meaning the bracket has shrunk to
    // neighbouring doubles, or after kMostSteps.
    for (int step = 0; step < kMostSteps && lo < inner && inner < outer && outer < hi; ++step) {
        // On equal values the shallower half is kept.
        if (innerValue <= outerValue) {
            hi = outer;
            outer = inner;
            outerValue = innerValue;
            inner = lo + kGoldenShare * (hi - lo);
            innerValue = f(inner);
            keep(inner, innerValue);
        } else {
            lo = inner;
            inner = outer;
            innerValue = outerValue;
            outer = hi - kGoldenShare * (hi - lo);
            outerValue = f(outer);
            keep(outer, outerValue);
        }
    }
    return best;
}

}  // namespace

// Starts with hi as the estimate and lo as the point of the other sign; flo and fhi are taken as
// f's values there, and f is not evaluated at the ends.
double rootBetween(const std::function<double(double)>& f, double lo, double hi, double flo, double fhi) {
    // Brent's method: secant and inverse quadratic steps where they keep
    // well inside the bracket [best, other], halving it where they do not.
    double best = hi;
    double fBest = fhi;
    double last = lo;  // the previous best
    double fLast = flo;
    double other = lo;  // where f has the other sign
    double fOther = flo;
    double step = hi - lo;
    double stepBefore = step;
    for (int count = 0; count < kMostSteps; ++count) {
        // When the new estimate has the same sign as other, the bracket is rebuilt from the
        // previous estimate, which lay on the other side.
        if ((fBest > 0.0 && fOther > 0.0) || (fBest < 0.0 && fOther < 0.0)) {
            other = last;
            fOther = fLast;
            step = stepBefore = best - last;
        }
        // Keeps best at the end with the smaller |f|, so each step starts from the better end.
        if (std::fabs(fOther) < std::fabs(fBest)) {
            last = best;
            best = other;
            other = last;
            fLast = fBest;
            fBest = fOther;
            fOther = fLast;
        }
        // Two epsilons relative to best, plus the smallest subnormal so the tolerance is never
        // zero at best = 0.
        const double tolerance = 2.0 * std::numeric_limits<double>::epsilon() * std::fabs(best) +
                                 std::numeric_limits<double>::denorm_min();
        const double half = (other - best) / 2.0;
        if (std::fabs(half) <= tolerance || fBest == 0.0) break;
        // Interpolates only when the step before was not negligible and f shrank with it;
        // otherwise it bisects.
        if (std::fabs(stepBefore) >= tolerance && std::fabs(fLast) > std::fabs(fBest)) {
            const double s = fBest / fLast;
            double p;
            double q;
            // With two distinct points a secant step, with three an inverse quadratic one.
            if (last == other) {
                p = 2.0 * half * s;
                q = 1.0 - s;
            } else {
                const double r = fLast / fOther;
                const double u = fBest / fOther;
                p = s * (2.0 * half * r * (r - u) - (best - last) * (u - 1.0));
                q = (r - 1.0) * (u - 1.0) * (s - 1.0);
            }
            if (p > 0.0) {
                q = -q;
            } else {
                p = -p;
            }
            // Accepts the interpolated step only when it lands within three quarters of the
            // bracket and is under half the step before last; otherwise it bisects, which
            // guarantees progress.
            if (2.0 * p < std::min(3.0 * half * q - std::fabs(tolerance * q), std::fabs(stepBefore * q))) {
                stepBefore = step;
                step = p / q;
            } else {
                step = stepBefore = half;
            }
        } else {
            step = stepBefore = half;
        }
        last = best;
        fLast = fBest;
        // A step below the tolerance is widened to it, towards other, so best always moves.
        best += std::fabs(step) > tolerance ? step : (half > 0.0 ? tolerance : -tolerance);
        fBest = f(best);
    }
    return best;
}

std::vector<double> refinedMinima(const std::function<double(double)>& f, const std::vector<double>& depths,
                                  const std::vector<double>& values) {
    std::vector<double> minima;
    const std::size_t count = depths.size();
    for (std::size_t k = 0; k < count; ++k) {
        // No higher than the sample above and strictly below the one beneath, so a flat run
        // reports only its last sample.
        const bool noHigherThanAbove = k == 0 || values[k] <= values[k - 1];
        const bool belowBeneath = k + 1 == count || values[k] < values[k + 1];
        if (!(noHigherThanAbove && belowBeneath)) continue;
        // Searches between the neighbouring samples, and at either end the bracket stops at the
        // end sample: depths {0, 1, 2} with values {3, 1, 2} search [0, 2] from depth 1.
        const double lo = k == 0 ? depths[k] : depths[k - 1];
        const double hi = k + 1 == count ? depths[k] : depths[k + 1];
        minima.push_back(goldenMinimum(f, lo, hi, depths[k], values[k]));
    }
    return minima;
}

}  // namespace dorvane
