#include "core/PolynomialRoots.h"

#include "core/DepthSearch.h"
#include "core/PolynomialValue.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace dorvane {

namespace {

// Binary orders of magnitude between two numbers beyond which adding the
// smaller changes no bit of the larger.
constexpr long long kNegligibleGap = 70;
// Horner's sums kept apart from their exponent stay between 2^-kSumRange
// and 2^kSumRange.
constexpr int kSumRange = 500;
// The widest spread, in binary orders of magnitude, of a polynomial's
// derivatives' coefficients that a double holds beside their largest with
// every bit: the binomials C(i + k, k) grow to 2^degree, and the
// coefficients' own spread adds to that.
constexpr long long kDoubleSpread = 1000;
// The widest spread, in binary orders of magnitude, of a polynomial's own
// coefficients that the subdivision takes: scaled to a largest near 1,
// the least stays a normal double.
constexpr long long kCoefficientSpread = 1000;
// The most pieces a subdivision of the layer makes: two a coefficient, and
// kPiecesBeside more, about what narrowing two roots down to neighbouring
// doubles takes. A polynomial whose coefficients do not cancel beyond what
// their sizes tell has few roots in the layer (a few hundred pieces at
// degree 10,000).
constexpr std::size_t kPiecesPerCoefficient = 2;
constexpr std::size_t kPiecesBeside = 128;
// The terms of a polynomial's expansion about a piece's middle that the
// second subdivision bounds it by, the rest bounded by their sizes.
constexpr std::size_t kExpansionTerms = 16;

// The unit roundoff, and below the normal range more than a rounded
// operation loses (half the least subnormal): the least normal double, so
// that no bound does arithmetic on subnormal numbers, which is slow.
constexpr double kUnit = std::numeric_limits<double>::epsilon() / 2;
constexpr double kTiny = std::numeric_limits<double>::min();

// Exponents beyond which ldexp of any finite `Real` other than 0 gives 0 or
// an infinity: the scale's exponents are kept within them.
template <typename Real>
constexpr long long kWidestExponent = std::numeric_limits<Real>::max_exponent -
                                      std::numeric_limits<Real>::min_exponent +
                                      std::numeric_limits<Real>::digits + 2;

// A polynomial as the root search takes it: the coefficients from `first`
// up, for t^0 on.
template <typename Real>
struct Terms {
    const Real* first;
    const Real* end;
};

// Horner's value, and Higham's running bound on its rounding in `bound`
// (the subnormal losses aside).
template <typename Real>
Real hornerValue(Terms<Real> terms, Real t, Real& bound) {
    Real sum = 0;
    Real sizes = 0;
    for (const Real* it = terms.end; it != terms.first;) {
        sum = sum * t + *--it;
        sizes = sizes * std::fabs(t) + std::fabs(sum);
    }
    bound = std::numeric_limits<Real>::epsilon() * sizes;
    return sum;
}

// The sign of the polynomial at t as Horner's scheme gives it with a range
// of exponents no floating type has: the sum and the depth are kept apart
// from their exponents, and a coefficient beside which the sum is
// negligible takes its place.
template <typename Real>
double hornerSign(Terms<Real> terms, Real t) {
    int depthExponent = 0;
    const Real depthFraction = std::frexp(t, &depthExponent);
    Real sum = 0;
    long long exponent = 0;  // the sum stands for sum * 2^exponent
    for (const Real* it = terms.end; it != terms.first;) {
        const Real coefficient = *--it;
        sum *= depthFraction;
        exponent += depthExponent;
        if (coefficient != 0) {
            const long long gap = sum == 0 ? kNegligibleGap + 1
                                           : std::ilogb(coefficient) - (std::ilogb(sum) + exponent);
            if (gap > kNegligibleGap) {
                sum = coefficient;
                exponent = 0;
            } else if (gap >= -kNegligibleGap) {
                sum += std::ldexp(coefficient, static_cast<int>(-exponent));
            }
        }
        if (sum == 0) continue;
        const int size = std::ilogb(sum);
        if (size < -kSumRange || size > kSumRange) {
            sum = std::ldexp(sum, -size);
            exponent += size;
        }
    }
    return sum > 0 ? 1.0 : (sum < 0 ? -1.0 : 0.0);
}

// The polynomial's value at t for the search of its roots, a double:
// Horner's value where its rounding leaves no doubt of its sign, else the
// compensated one, so that an ill-conditioned polynomial's roots are found
// as precisely as a well-conditioned one's. A value beyond the range of
// normal doubles is the largest or the least of them of its sign (the
// least where it falls below the range of `Real` too, a high power of a
// depth well inside the layer), so that no value that is not 0 passes for a
// root, and a bracket's sign change is seen however small its values.
template <typename Real>
double searchedValue(Terms<Real> terms, double depth) {
    const Real t = depth;
    Real bound = 0;
    Real value = hornerValue(terms, t, bound);
    if (!(std::fabs(value) > bound)) value = compensatedHornerValue(terms.first, terms.end, t);
    const double least = std::numeric_limits<double>::min();
    const double most = std::numeric_limits<double>::max();
    if (!(std::fabs(value) >= std::numeric_limits<Real>::min())) return hornerSign(terms, t) * least;
    if (std::fabs(value) > most) return value > 0 ? most : -most;
    if (std::fabs(value) < least) return value > 0 ? least : -least;
    return static_cast<double>(value);
}

// The roots in [0, 1] of the polynomial `coefficients`, ascending, given
// the ends of pieces of the layer on each of which it is monotone or has no
// root (its turning points, or the pieces of piecesOf): on each it has a
// root only where its values at the ends differ in sign. A polynomial whose
// lowest coefficients are 0 is t^m times one that is not 0 at the top: the
// two have one sign below the top and the same roots there, and the
// second's values fall below the range of a double far less often.
template <typename Real>
std::vector<double> rootsBetweenTurns(const std::vector<Real>& coefficients, const std::vector<double>& turns) {
    const auto lowest = std::find_if(coefficients.begin(), coefficients.end(), [](Real c) { return c != 0; });
    const Terms<Real> factor{coefficients.data() + (lowest - coefficients.begin()),
                             coefficients.data() + coefficients.size()};
    const auto f = [factor](double t) { return searchedValue(factor, t); };
    std::vector<double> ends{0.0};
    ends.insert(ends.end(), turns.begin(), turns.end());
    ends.push_back(1.0);
    std::vector<double> roots;
    if (lowest != coefficients.begin()) roots.push_back(0.0);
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

// The roots in [0, 1] of the `lowest`-th derivative of the polynomial, its
// derivatives' coefficients held as `Real`. The k-th derivative divided by
// k! has the coefficients c[i + k] C(i + k, k); each is worked out from the
// one of the next derivative, from the top down, so that only two are held
// at a time, and scaled by a power of 2 to a largest coefficient near 1, so
// that no binomial overflows.
template <typename Real>
std::vector<double> derivativeRoots(const std::vector<double>& coefficients, std::size_t lowest) {
    const std::vector<Real> c(coefficients.begin(), coefficients.end());
    const std::size_t degree = c.size() - 1;
    const long long widest = kWidestExponent<Real>;

    long long shift = std::ilogb(c[degree]);  // the level is its coefficients times 2^-shift
    std::vector<Real> level{std::ldexp(c[degree], static_cast<int>(-shift))};
    std::vector<double> roots;  // those of the level: a constant has none
    for (std::size_t k = degree; k-- > lowest;) {
        std::vector<Real> lower(level.size() + 1);
        Real largest = 0;
        for (std::size_t i = 1; i < lower.size(); ++i) {
            lower[i] = level[i - 1] * static_cast<Real>(k + 1) / static_cast<Real>(i);
            largest = std::max(largest, std::fabs(lower[i]));
        }
        long long top = largest > 0 ? std::ilogb(largest) : 0;
        if (c[k] != 0) top = largest > 0 ? std::max(top, std::ilogb(c[k]) - shift) : std::ilogb(c[k]) - shift;
        // A power of 2 within range (top is at least -log2 of the degree),
        // 0 only where the level's constant outweighs every other term.
        const Real scale = std::ldexp(Real(1), static_cast<int>(std::clamp(-top, -widest, widest)));
        for (std::size_t i = 1; i < lower.size(); ++i) lower[i] *= scale;
        const long long exponent = std::clamp(-(shift + top), -widest, widest);
        lower[0] = std::ldexp(c[k], static_cast<int>(exponent));
        shift += top;
        if (k == 0) {
            // The polynomial itself: its own coefficients, scaled exactly,
            // not as the chain of derivatives rounds them, so that a root
            // where they cancel exactly (at the layer's bottom) is one.
            const auto largestOwn =
                std::max_element(c.begin(), c.end(), [](Real a, Real b) { return std::fabs(a) < std::fabs(b); });
            const int own = std::ilogb(*largestOwn);
            for (std::size_t i = 0; i < lower.size(); ++i) lower[i] = std::ldexp(c[i], -own);
        }
        level = std::move(lower);
        roots = rootsBetweenTurns(level, roots);
    }
    return roots;
}

// What the subdivision knows of a polynomial q on a piece [lo, hi] of the
// layer: its value and slope at the middle by Horner's scheme, each with a
// bound on its rounding (gamma_2d and gamma_4d of the sums of the terms'
// sizes, Higham), and bounds on |q'| and |q''| over [0, hi] from the sizes
// of its coefficients, which hold on the piece since 0 <= lo.
struct PieceBounds {
    double value = 0.0;
    double valueError = 0.0;
    double slope = 0.0;
    double slopeError = 0.0;
    double firstBound = 0.0;   // of |q'|
    double secondBound = 0.0;  // of |q''|
};

// The share by which k roundings in a row may move a result at most
// (gamma_k of Higham).
double roundingsShare(std::size_t k) {
    const double ku = static_cast<double>(k) * kUnit;
    return ku / (1.0 - ku);
}

PieceBounds boundsOf(Terms<double> q, double middle, double hi) {
    PieceBounds b;
    double valueSizes = 0.0;  // sum_k |q_k| t^k
    double slopeSizes = 0.0;  // sum_k k |q_k| t^(k-1)
    const std::size_t count = static_cast<std::size_t>(q.end - q.first);
    for (std::size_t k = count; k-- > 0;) {
        const double size = std::fabs(q.first[k]);
        const double order = static_cast<double>(k);
        b.slope = b.slope * middle + b.value;
        b.value = b.value * middle + q.first[k];
        slopeSizes = slopeSizes * middle + valueSizes;
        valueSizes = valueSizes * middle + size;
        if (k >= 1) b.firstBound = b.firstBound * hi + order * size;
        if (k >= 2) b.secondBound = b.secondBound * hi + order * (order - 1.0) * size;
    }
    // The sizes are sums of rounded products too: each share grows by as
    // much again, and a loss below the normal range by kTiny an operation.
    const std::size_t degree = count - 1;
    const double grown = 1.0 + roundingsShare(2 * degree + 2);
    const double below = kTiny * static_cast<double>(8 * degree + 8);
    b.valueError = 2.0 * roundingsShare(2 * degree + 2) * valueSizes * grown + below;
    b.slopeError = 2.0 * roundingsShare(4 * degree + 4) * slopeSizes * grown + below;
    b.firstBound *= grown;
    b.secondBound *= grown;
    return b;
}

// Whether the polynomial q has no root on the piece [lo, hi], or is
// monotone there, by the first kExpansionTerms terms of its expansion about
// the middle m, q(m + s) = sum_j e_j s^j, which cancel far less than its
// coefficients where those cancel beyond what their sizes tell (the
// shifted Chebyshev polynomials, and such a polynomial beside small terms
// of a high degree): each e_j by repeated synthetic division with a running
// bound on its rounding, and the terms beyond bounded by the next one's
// size, sum_k C(k, J + 1) |q_k| hi^(k - J - 1) h^(J + 1) for a half width
// h. `expansion` and `errors` hold the work.
bool expansionSettles(Terms<double> q, double lo, double hi, std::vector<double>& expansion,
                      std::vector<double>& errors) {
    const std::size_t degree = static_cast<std::size_t>(q.end - q.first) - 1;
    const std::size_t terms = std::min(kExpansionTerms, degree + 1);
    const double middle = 0.5 * (lo + hi);
    const double half = std::max(hi - middle, middle - lo);
    expansion.assign(q.first, q.end);
    errors.assign(degree + 1, 0.0);
    for (std::size_t j = 0; j < terms; ++j) {
        for (std::size_t k = degree; k-- > j;) {
            const double product = middle * expansion[k + 1];
            const double sum = expansion[k] + product;
            errors[k] += middle * errors[k + 1] + kUnit * (std::fabs(product) + std::fabs(sum)) + 2.0 * kTiny;
            expansion[k] = sum;
        }
    }
    // The size of the first term left out, from C(k, terms) |q_k| for k
    // from `terms` up, by Horner's scheme at hi, or a little beyond, where
    // the middle less half the piece may lie from the middle's rounding.
    const double reach = hi * (1.0 + 4.0 * kUnit);
    double beyond = 0.0;
    if (terms <= degree) {
        std::vector<double>& sizes = errors;  // the errors of the terms past `terms` are not needed
        double binomial = 1.0;
        for (std::size_t k = terms; k <= degree; ++k) {
            sizes[k] = binomial * std::fabs(q.first[k]);
            binomial *= static_cast<double>(k + 1) / static_cast<double>(k + 1 - terms);
        }
        for (std::size_t k = degree + 1; k-- > terms;) beyond = beyond * reach + sizes[k];
    }
    // The bounds' own roundings, and those of the tests.
    const double grown = (1.0 + roundingsShare(4 * (degree + terms) + 8)) * (1.0 + 16.0 * kUnit);
    double swing = 0.0;       // of q over the piece, from its value at the middle
    double slopeSwing = 0.0;  // of q' over the piece, from its slope at the middle
    double power = 1.0;       // half^(j - 1)
    for (std::size_t j = 1; j < terms; ++j) {
        const double size = std::fabs(expansion[j]) + errors[j];
        slopeSwing += j >= 2 ? static_cast<double>(j) * size * power : 0.0;
        power *= half;
        swing += size * power;
    }
    const double leftOut = beyond * power * half;  // the term left out at half^terms
    const double slopeLeftOut = static_cast<double>(terms) * beyond * power;
    if (std::fabs(expansion[0]) > (errors[0] + swing + leftOut) * grown) return true;
    return terms >= 2 && std::fabs(expansion[1]) > (errors[1] + slopeSwing + slopeLeftOut) * grown;
}

// Pieces of the layer on each of which the polynomial q, not 0 at the top,
// is monotone or has no root (`settles`, of a piece's ends), by their ends:
// a piece it leaves in doubt is halved, down to neighbouring doubles (taken
// as they are: a root there is at a double's precision), so that the pieces
// are many only near q's roots and turning points. False where more than
// kPiecesPerCoefficient a coefficient and kPiecesBeside would be needed.
template <typename Settles>
bool piecesOf(Terms<double> q, const Settles& settles, std::vector<double>& ends) {
    struct Piece {
        double lo;
        double hi;
    };
    const std::size_t most = kPiecesPerCoefficient * static_cast<std::size_t>(q.end - q.first) + kPiecesBeside;
    std::vector<Piece> pending{{0.0, 1.0}};
    ends.clear();
    std::size_t count = 0;
    while (!pending.empty()) {
        const Piece piece = pending.back();
        pending.pop_back();
        if (++count > most) return false;
        const double middle = 0.5 * (piece.lo + piece.hi);
        if (!(piece.lo < middle && middle < piece.hi) || settles(piece.lo, piece.hi)) {
            ends.push_back(piece.hi);
            continue;
        }
        pending.push_back({middle, piece.hi});
        pending.push_back({piece.lo, middle});
    }
    ends.pop_back();  // the layer's bottom
    return true;
}

// Whether the two-term bounds of boundsOf tell that q has no root on the
// piece, or is monotone there: |q| on the piece is at least |q(middle)|
// less how far q may move from it over half the piece, by its slope and
// curvature or by the bound of its slope alone.
bool slopeSettles(Terms<double> q, double lo, double hi) {
    const double margin = 1.0 + 16.0 * kUnit;  // the few roundings of the tests themselves
    const double middle = 0.5 * (lo + hi);
    const double half = std::max(hi - middle, middle - lo);
    const PieceBounds b = boundsOf(q, middle, hi);
    const double slopeSize = std::fabs(b.slope) + b.slopeError;
    const double swing = std::min(b.firstBound * half, slopeSize * half + 0.5 * b.secondBound * half * half);
    return std::fabs(b.value) > (b.valueError + swing) * margin ||
           std::fabs(b.slope) > (b.slopeError + b.secondBound * half) * margin;
}

// The roots in [0, 1] of the `lowest`-th derivative (0 or 1) of the
// polynomial `c`, no coefficient of which is 0 beyond its last. Its
// coefficients, scaled by a power of 2 to a largest near 1, are cut into
// the pieces of piecesOf where they lie within a double's range of each
// other: first by the bounds of slopeSettles, in time growing with the
// degree times the pieces, which are few where the coefficients do not
// cancel beyond what their sizes tell; where they do, by those of
// expansionSettles, kExpansionTerms times as costly a piece. Where neither
// cuts the layer within the pieces allowed (values no bound tells from
// their rounding), or the coefficients lie beyond a double's range of each
// other, the chain of derivatives finds the roots: its time grows with the
// square of the degree times the roots the derivatives have in the layer,
// and it holds its coefficients as doubles where their spread lets a
// double hold them all beside the largest, and as long doubles, of a far
// wider range, where it does not (a high degree, whose binomials reach
// 2^degree): a coefficient that a double's range loses can decide a high
// degree's turning point.
std::vector<double> derivativeRoots(std::vector<double> c, std::size_t lowest) {
    while (!c.empty() && c.back() == 0.0) c.pop_back();
    if (c.size() < lowest + 2) return {};
    if (!std::all_of(c.begin(), c.end(), [](double value) { return std::isfinite(value); })) return {};
    int largest = std::numeric_limits<int>::min();
    int smallest = std::numeric_limits<int>::max();
    for (double value : c) {
        if (value == 0.0) continue;
        largest = std::max(largest, std::ilogb(value));
        smallest = std::min(smallest, std::ilogb(value));
    }
    if (static_cast<long long>(largest) - smallest <= kCoefficientSpread) {
        std::vector<double> derivative(c.size() - lowest);
        for (std::size_t k = 0; k < derivative.size(); ++k) {
            derivative[k] = std::ldexp(c[k + lowest], -largest) * (lowest == 1 ? static_cast<double>(k + 1) : 1.0);
        }
        const auto first = std::find_if(derivative.begin(), derivative.end(), [](double v) { return v != 0.0; });
        const Terms<double> factor{derivative.data() + (first - derivative.begin()),
                                   derivative.data() + derivative.size()};
        // A line, or a constant, is monotone over the whole layer. Bounds
        // from the slope are cheap; those from the expansion hold where the
        // coefficients cancel.
        std::vector<double> ends;
        if (factor.end - factor.first <= 2) return rootsBetweenTurns(derivative, ends);
        const auto bySlope = [factor](double lo, double hi) { return slopeSettles(factor, lo, hi); };
        if (piecesOf(factor, bySlope, ends)) return rootsBetweenTurns(derivative, ends);
        std::vector<double> expansion;
        std::vector<double> errors;
        const auto byExpansion = [&](double lo, double hi) {
            return expansionSettles(factor, lo, hi, expansion, errors);
        };
        if (piecesOf(factor, byExpansion, ends)) return rootsBetweenTurns(derivative, ends);
    }
    const long long spread = static_cast<long long>(c.size() - 1) + largest - smallest;
    return spread <= kDoubleSpread ? derivativeRoots<double>(c, lowest) : derivativeRoots<long double>(c, lowest);
}

}  // namespace

std::vector<double> polynomialRootsInLayer(const std::vector<double>& coefficients) {
    return derivativeRoots(coefficients, 0);
}

std::vector<double> polynomialTurnsInLayer(const std::vector<double>& coefficients) {
    return derivativeRoots(coefficients, 1);
}

}  // namespace dorvane
