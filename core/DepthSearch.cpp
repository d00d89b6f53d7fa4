#include "core/DepthSearch.h"

#include <cmath>
#include <cstddef>

namespace dorvane {

namespace {

// More halvings than a bracket inside [0, 1] takes to reach neighbouring
// doubles, the subnormal ones included.
constexpr int kMostSteps = 1100;

// (3 - sqrt(5)) / 2: where golden-section search places its inner points.
constexpr double kGoldenShare = 0.38196601125010515;

// The depth of the least value of `f` between `lo` and `hi`, starting from
// `best` (a depth between them) with its value `bestValue`.
double goldenMinimum(const std::function<double(double)>& f, double lo, double hi, double best, double bestValue) {
    double inner = lo + kGoldenShare * (hi - lo);
    double outer = hi - kGoldenShare * (hi - lo);
    double innerValue = f(inner);
    double outerValue = f(outer);
    const auto keep = [&](double depth, double value) {
        if (value < bestValue || (value == bestValue && depth < best)) {
            best = depth;
            bestValue = value;
        }
    };
    keep(inner, innerValue);
    keep(outer, outerValue);
    for (int step = 0; step < kMostSteps && lo < inner && inner < outer && outer < hi; ++step) {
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

double rootBetween(const std::function<double(double)>& f, double lo, double hi, double flo, double fhi) {
    for (int step = 0; step < kMostSteps; ++step) {
        const double mid = lo + (hi - lo) / 2.0;
        if (!(lo < mid && mid < hi)) break;
        const double fmid = f(mid);
        if (fmid == 0.0) return mid;
        if ((fmid < 0.0) == (flo < 0.0)) {
            lo = mid;
            flo = fmid;
        } else {
            hi = mid;
            fhi = fmid;
        }
    }
    return std::fabs(fhi) < std::fabs(flo) ? hi : lo;
}

std::vector<double> refinedMinima(const std::function<double(double)>& f, const std::vector<double>& depths,
                                  const std::vector<double>& values) {
    std::vector<double> minima;
    const std::size_t count = depths.size();
    for (std::size_t k = 0; k < count; ++k) {
        const bool noHigherThanAbove = k == 0 || values[k] <= values[k - 1];
        const bool belowBeneath = k + 1 == count || values[k] < values[k + 1];
        if (!(noHigherThanAbove && belowBeneath)) continue;
        const double lo = k == 0 ? depths[k] : depths[k - 1];
        const double hi = k + 1 == count ? depths[k] : depths[k + 1];
        minima.push_back(goldenMinimum(f, lo, hi, depths[k], values[k]));
    }
    return minima;
}

}  // namespace dorvane
