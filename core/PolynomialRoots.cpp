#include "core/PolynomialRoots.h"

#include "core/DepthSearch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dorvane {

namespace {

// Exponents beyond which ldexp of any finite double other than 0 gives 0 or
// an infinity: the scale's exponents are kept within them.
constexpr long long kWidestExponent = 2200;

double hornerValue(const std::vector<double>& coefficients, double t) {
    double sum = 0.0;
    for (auto it = coefficients.rbegin(); it != coefficients.rend(); ++it) sum = sum * t + *it;
    return sum;
}

// The roots in [0, 1] of the polynomial `coefficients`, ascending, given
// its turning points there: between two of them (and the layer's edges) it
// is monotone and has a root only where its values at the ends differ in
// sign.
std::vector<double> rootsBetweenTurns(const std::vector<double>& coefficients, const std::vector<double>& turns) {
    const auto f = [&coefficients](double t) { return hornerValue(coefficients, t); };
    std::vector<double> ends{0.0};
    ends.insert(ends.end(), turns.begin(), turns.end());
    ends.push_back(1.0);
    std::vector<double> roots;
    double lo = ends.front();
    double flo = f(lo);
    for (std::size_t k = 1; k < ends.size(); ++k) {
        const double hi = ends[k];
        if (!(hi > lo)) continue;
        const double fhi = f(hi);
        if (flo == 0.0) {
            roots.push_back(lo);
        } else if ((flo < 0.0 && fhi > 0.0) || (flo > 0.0 && fhi < 0.0)) {
            roots.push_back(rootBetween(f, lo, hi, flo, fhi));
        }
        lo = hi;
        flo = fhi;
    }
    if (flo == 0.0) roots.push_back(lo);
    return roots;
}

// The roots in [0, 1] of the `lowest`-th derivative of the polynomial. The
// k-th derivative divided by k! has the coefficients c[i + k] C(i + k, k);
// each is worked out from the one of the next derivative, from the top
// down, so that only two are held at a time, and scaled by a power of 2 to
// a largest coefficient near 1, so that no binomial overflows.
std::vector<double> derivativeRoots(std::vector<double> c, std::size_t lowest) {
    while (!c.empty() && c.back() == 0.0) c.pop_back();
    if (c.size() < lowest + 2) return {};
    if (!std::all_of(c.begin(), c.end(), [](double value) { return std::isfinite(value); })) return {};
    const std::size_t degree = c.size() - 1;

    long long shift = std::ilogb(c[degree]);  // the level is its coefficients times 2^-shift
    std::vector<double> level{std::ldexp(c[degree], static_cast<int>(-shift))};
    std::vector<double> roots;  // those of the level: a constant has none
    for (std::size_t k = degree; k-- > lowest;) {
        std::vector<double> lower(level.size() + 1);
        double largest = 0.0;
        for (std::size_t i = 1; i < lower.size(); ++i) {
            lower[i] = level[i - 1] * static_cast<double>(k + 1) / static_cast<double>(i);
            largest = std::max(largest, std::fabs(lower[i]));
        }
        long long top = largest > 0.0 ? std::ilogb(largest) : 0;
        if (c[k] != 0.0) top = largest > 0.0 ? std::max(top, std::ilogb(c[k]) - shift) : std::ilogb(c[k]) - shift;
        // A power of 2 within range (top is at least -log2 of the degree),
        // 0 only where the level's constant outweighs every other term.
        const double scale = std::ldexp(1.0, static_cast<int>(std::clamp(-top, -kWidestExponent, kWidestExponent)));
        for (std::size_t i = 1; i < lower.size(); ++i) lower[i] *= scale;
        const long long exponent = std::clamp(-(shift + top), -kWidestExponent, kWidestExponent);
        lower[0] = std::ldexp(c[k], static_cast<int>(exponent));
        shift += top;
        level = std::move(lower);
        roots = rootsBetweenTurns(level, roots);
    }
    return roots;
}

}  // namespace

std::vector<double> polynomialRootsInLayer(const std::vector<double>& coefficients) {
    return derivativeRoots(coefficients, 0);
}

std::vector<double> polynomialTurnsInLayer(const std::vector<double>& coefficients) {
    return derivativeRoots(coefficients, 1);
}

}  // namespace dorvane
