#include "core/ConstantParameterization.h"
#include "core/ErfPolynomialParameterization.h"
#include "core/NegativeProfile.h"
#include "core/PolynomialParameterization.h"
#include "core/PolynomialRoots.h"
#include "tests/core/ProfileCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace dorvane;
using namespace dorvane::testing::profiles;

namespace {

// A depth a grid of 1,024 steps over the layer never judges: halfway
// between two of its depths.
constexpr double kBetweenGridDepths = 512.5 / 1024;

// Poly_1_Si_k = coefficients[k].
std::unique_ptr<ParameterizationBase> polynomial(const std::vector<double>& coefficients) {
    auto profile = std::make_unique<PolynomialParameterization>("1_Si", static_cast<int>(coefficients.size()) - 1);
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
        profile->setParameter("Poly_1_Si_" + std::to_string(k), coefficients[k]);
    }
    return profile;
}

// The coefficients of scale ((t - centre)^2 - depth).
std::vector<double> dip(double centre, double depth, double scale = 1.0) {
    return {scale * (centre * centre - depth), scale * -2.0 * centre, scale};
}

// The terms of `coefficients` after the constant, halved: the polynomial
// of an erf-polynomial, whose constant is 1, that is half of it where its
// constant is 2.
std::vector<double> halvedTail(const std::vector<double>& coefficients) {
    std::vector<double> tail(coefficients.begin() + 1, coefficients.end());
    for (double& term : tail) term /= 2.0;
    return tail;
}

// Erf_1_Si_A, a, b, c and poly_k = polynomialTerms[k - 1].
std::unique_ptr<ParameterizationBase> erfPolynomial(double A, double a, double b, double c,
                                                    const std::vector<double>& polynomialTerms) {
    auto profile = std::make_unique<ErfPolynomialParameterization>("1_Si", static_cast<int>(polynomialTerms.size()));
    profile->setParameter("Erf_1_Si_A", A);
    profile->setParameter("Erf_1_Si_a", a);
    profile->setParameter("Erf_1_Si_b", b);
    profile->setParameter("Erf_1_Si_c", c);
    for (std::size_t k = 0; k < polynomialTerms.size(); ++k) {
        profile->setParameter("Erf_1_Si_poly_" + std::to_string(k + 1), polynomialTerms[k]);
    }
    return profile;
}

std::unique_ptr<ParameterizationBase> constant(double value) {
    auto profile = std::make_unique<ConstantParameterization>("1_Si");
    profile->setParameter("Cons_1_Si", value);
    return profile;
}

// What the finding of a refused profile holds: its fault, the depth it
// names, told to `depthTolerance`, and the value there, told to
// `valueShare` of itself.
struct Refused {
    NegativeProfile::Fault fault;
    double depth;
    double value;
    double depthTolerance = 1e-6;
    double valueShare = 1e-6;
};

Refused negativeAt(double depth, double value, double depthTolerance = 1e-6, double valueShare = 1e-6) {
    return {NegativeProfile::Fault::Negative, depth, value, depthTolerance, valueShare};
}
Refused notFiniteAt(double depth) {
    return {NegativeProfile::Fault::NotFinite, depth, std::numeric_limits<double>::infinity()};
}
// Known to no digit at `depth`, where it is `value`.
Refused unknownAt(double depth, double value) { return {NegativeProfile::Fault::Unknown, depth, value}; }

}  // namespace

// A profile is judged by its least value over the whole layer, worked out
// to the precision of a double (a polynomial's from the roots of its
// derivative, an erf-polynomial's refined between its samples), so that a
// dip narrower than any grid is found, next to the layer's edges too, and
// a high degree's turning point where its lower derivatives' values
// underflow. What is rounding is that value's own: the rounding of the
// coefficients that make it up at its depth, and of its evaluation, which
// is precise where adding up large terms in doubles is not. Large
// coefficients elsewhere in the profile excuse no negative value, nor do
// large terms that add up to a clearly negative one (-0.43 of terms of
// 2e11); a profile that touches 0, or is 0 up to the rounding of its
// coefficients (the square of a polynomial with nine roots), is no negative
// one, while a dip deeper than the rounding there is one, 1e-14 below 0
// where terms of about 1 round by 1e-16. A value that is no finite number
// is refused, and so is a profile whose rounding is as large as its
// largest value in the layer: no digit of it is known.
TEST(NegativeProfile, TheLeastValueOverTheLayerIsJudgedByItsOwnSize) {
    const double quarterStep = 0.25 / 1024;
    const double sliver = 0.8 * (1.0 / 2048) * (1.0 / 2048);
    // 1 + p1 t + p2 t^2 with its least value -1e-7 at kBetweenGridDepths.
    const double lifted = (1.0 + 1e-7) / (kBetweenGridDepths * kBetweenGridDepths);
    // An erf step as sharp as 1e-12 to -0.5 just past 512.3 / 1024, times
    // 1 - t / (512.7 / 1024).
    const double stepDepth = 512.3 / 1024;
    const double polynomialRoot = 512.7 / 1024;
    std::vector<double> highDegree = dip(kBetweenGridDepths, sliver);
    highDegree.resize(2001, 0.0);
    highDegree.back() = 1e-3;

    const struct {
        const char* title;
        std::unique_ptr<ParameterizationBase> profile;
        std::optional<Refused> least;  // when it is refused
    } cases[] = {
        {"a polynomial negative only between two depths of a grid", polynomial(dip(kBetweenGridDepths, sliver)),
         negativeAt(kBetweenGridDepths, -sliver)},
        {"the same 10,000 times", polynomial(dip(kBetweenGridDepths, sliver, 1e4)),
         negativeAt(kBetweenGridDepths, -1e4 * sliver)},
        {"a polynomial negative only next to the layer's top",
         polynomial(dip(quarterStep, 0.5 * quarterStep * quarterStep)),
         negativeAt(quarterStep, -0.5 * quarterStep * quarterStep)},
        {"a polynomial negative only next to the layer's bottom",
         polynomial(dip(1.0 - quarterStep, 0.5 * quarterStep * quarterStep)),
         negativeAt(1.0 - quarterStep, -0.5 * quarterStep * quarterStep)},
        {"a polynomial below 0 at the top under a large slope", polynomial({-0.001, 1e10}), negativeAt(0.0, -0.001)},
        {"a polynomial below 0 at the top under a large curvature", polynomial({-1e-6, 0.0, 1e7}),
         negativeAt(0.0, -1e-6)},
        {"a polynomial of degree 2000 negative only between two depths of a grid", polynomial(highDegree),
         negativeAt(kBetweenGridDepths, -sliver)},
        {"an erf-polynomial negative only between two depths of a grid",
         erfPolynomial(1.0, 0.0, 0.0, 1.0, {-2.0 * lifted * kBetweenGridDepths, lifted}),
         negativeAt(kBetweenGridDepths, -1e-7)},
        {"a sharp erf step below 0 only between two depths of a grid",
         erfPolynomial(1.0, -1.5, stepDepth, 1e-12, {-1.0 / polynomialRoot}),
         negativeAt(stepDepth, -0.5 * (1.0 - stepDepth / polynomialRoot))},
        {"a constant below 0 by a tiny amount", constant(-1e-300), negativeAt(0.0, -1e-300)},
        {"an ill-conditioned polynomial of degree 16, its terms up to 2e11 adding up to -0.43",
         polynomial(liftedChebyshev(kChebyshev16, true)), negativeAt(0.9906458943, -0.4293206255)},
        {"the same of degree 20, its terms up to 2e14", polynomial(liftedChebyshev(kChebyshev20, true)),
         negativeAt(0.9939783433, -0.4425119177)},
        {"an erf-polynomial whose polynomial is the ill-conditioned one of degree 16 halved",
         erfPolynomial(1.0, 0.0, 0.0, 1.0, halvedTail(liftedChebyshev(kChebyshev16, true))),
         negativeAt(0.9906458943, -0.2146603128)},
        {"a polynomial of degree 2500 whose turning point lies beyond its derivatives' underflow",
         polynomial(highDegreeTurn(7.36e-05)), negativeAt(0.9996, 7.36e-05 + kHighDegreeLeast)},
        {"the same 1e-14 below 0 at its least, beyond the rounding of its terms of 1",
         polynomial(highDegreeTurn(-kHighDegreeLeast - 1e-14)), negativeAt(0.9996, -1.00000067e-14)},
        {"a polynomial of degree 3000 whose derivatives' coefficients lie beyond a double's range of each other",
         polynomial(wideDerivativesTurn(0.2)), negativeAt(0.999538008630519, -0.05)},
        {"a polynomial whose terms add up beyond the range of a double at the layer's bottom",
         polynomial(kOverflowing), notFiniteAt(1.0)},
        {"a dip next to the layer's bottom", polynomial({0.99999919990016, -1.9999992, 1.0}),
         negativeAt(0.9999996, -1e-10)},
        {"the ill-conditioned polynomial of degree 20 beside small terms up to degree 10,000",
         polynomial(besideSmallTerms(liftedChebyshev(kChebyshev20, true), 10000)),
         negativeAt(0.9939783433, -0.4425119177)},
        {"a dense pseudo-random polynomial of degree 10,000 below 0 near the layer's bottom",
         polynomial(pseudoRandomPolynomial(10000)), negativeAt(kPseudoRandomTurns[1], -7.27093085246)},
        {"the shifted Chebyshev polynomial of degree 100 plus 1 in doubles, whose rounding of 2e60 leaves no digit "
         "of its values up to 4.4e59",
         polynomial(liftedChebyshev(kChebyshev100, false)), unknownAt(1.0, -4.378131825709547e+59)},
        {"the square of a polynomial with fifteen roots, whose rounding of 1.3e-11 leaves no digit of its values up "
         "to 2.1e-12",
         polynomial(kSquareOfFifteenRoots), unknownAt(1.0, 2.100550014457232e-12)},
        // A dip of 1e-14 is refused where it is deeper than the rounding of
        // the profile there: of the square with nine roots lowered by it,
        // within 3.5e-14 at 0.9, its least, but beyond 8.6e-15 at 0.8
        // (whose depth the rounding of the derivative tells to 2e-5, and so
        // its value to 1e-4 of itself, the dip being that flat); of the
        // lifted Chebyshev polynomial of degree 20, beyond 1.4e-15 at its
        // topmost trough; of a square of terms of 1, beyond 3.6e-16.
        {"the square of a polynomial with nine roots lowered by 1e-14, beyond its rounding at 0.8",
         polynomial(lowered(kSquareOfNineRoots, 1e-14)), negativeAt(0.800003062402, -1.078704129e-14, 1e-4, 1e-4)},
        {"the ill-conditioned polynomial of degree 20 touching 0, lowered by 1e-14, beyond its rounding at its "
         "topmost trough",
         polynomial(lowered(liftedChebyshev(kChebyshev20, false), 1e-14)),
         negativeAt(0.00615582970243, -9.992007222e-15)},
        {"a square of terms of about 1 lowered by 1e-14", polynomial({0.80999999999999, -1.8, 1.0}),
         negativeAt(0.9, -1.008970685e-14)},

        {"a polynomial that touches 0 between two depths of a grid", polynomial({0.25, -1.0, 1.0}), std::nullopt},
        {"a polynomial 0 up to the rounding of its coefficients", polynomial({1.0 / 9, -2.0 / 3, 1.0}), std::nullopt},
        {"the same 1e10 times", polynomial({1e10 / 9, -2e10 / 3, 1e10}), std::nullopt},
        {"a polynomial that touches 0 at the layer's top", polynomial({0.0, 0.0, 1.0}), std::nullopt},
        {"a polynomial that falls to 0 at the layer's bottom", polynomial({1.0, -3.0, 3.0, -1.0}), std::nullopt},
        {"a quartic that touches 0 inside the layer", polynomial({0.0081, -0.108, 0.54, -1.2, 1.0}), std::nullopt},
        {"a polynomial that touches 0 between two depths of a grid under large coefficients",
         polynomial(dip(kBetweenGridDepths, 0.0, 1e10)), std::nullopt},
        {"a large polynomial that falls to 0 at the layer's bottom", polynomial({1e7, -1e7}), std::nullopt},
        {"an erf step that falls to 0", erfPolynomial(0.5, -1.0, 0.5, 1e-3, {}), std::nullopt},
        {"an erf-polynomial that touches 0 between two depths of a grid",
         erfPolynomial(1.0, 0.0, 0.0, 1.0,
                       {-2.0 / kBetweenGridDepths, 1.0 / (kBetweenGridDepths * kBetweenGridDepths)}),
         std::nullopt},
        {"a constant of 0", constant(0.0), std::nullopt},
        {"an erf-polynomial 0 at both edges within their rounding, and largest inside the layer",
         erfPolynomial(1.0, 1.0, 0.058, 0.01, {-1.0}), std::nullopt},
        {"an ill-conditioned polynomial of degree 16 that touches 0 at its troughs",
         polynomial(liftedChebyshev(kChebyshev16, false)), std::nullopt},
        {"the same of degree 20", polynomial(liftedChebyshev(kChebyshev20, false)), std::nullopt},
        {"an erf-polynomial whose polynomial is the first halved",
         erfPolynomial(1.0, 0.0, 0.0, 1.0, halvedTail(liftedChebyshev(kChebyshev16, false))), std::nullopt},
        {"the square of a polynomial with nine roots, below 0 within the rounding of its coefficients",
         polynomial(kSquareOfNineRoots), std::nullopt},
        {"a square written in decimals, below 0 within their rounding", polynomial({0.49, -1.4, 1.0}), std::nullopt},
        {"a polynomial of degree 2500 that touches 0 at its turning point",
         polynomial(highDegreeTurn(-kHighDegreeLeast)), std::nullopt},
        {"a polynomial whose terms' sizes add up beyond the range of a double, itself 0 at the bottom",
         polynomial({1e308, -1e308}), std::nullopt},
        {"a polynomial as large as a double holds", polynomial({1e308, 7e307}), std::nullopt},
        {"the same touching 0 beside small terms up to degree 10,000",
         polynomial(besideSmallTerms(liftedChebyshev(kChebyshev20, false), 10000)), std::nullopt},
        {"the square of a polynomial with thirteen roots, known to a digit, below 0 within its rounding",
         polynomial(kSquareOfThirteenRoots), std::nullopt},
        {"a square of terms of about 100 lowered by 1e-14, within their rounding of 3.6e-14",
         polynomial({80.99999999999999, -180.0, 100.0}), std::nullopt},
        {"ordinary profiles of degree 2 to 6", polynomial({0.5, -0.4, 0.3}), std::nullopt},
        {"of degree 3", polynomial({0.2, 0.1, -0.3, 0.25}), std::nullopt},
        {"of degree 6", polynomial({0.6, -0.5, 0.4, -0.3, 0.2, -0.1, 0.05}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::optional<NegativeProfile> negative = negativeProfile(*c.profile);
        ASSERT_EQ(negative.has_value(), c.least.has_value())
            << (negative ? std::to_string(negative->value) + " " + negative->where() : std::string());
        if (!negative) continue;
        EXPECT_EQ(negative->fault, c.least->fault);
        EXPECT_NEAR(negative->depth, c.least->depth, c.least->depthTolerance);
        if (std::isfinite(c.least->value)) {
            EXPECT_NEAR(negative->value, c.least->value, c.least->valueShare * std::fabs(c.least->value));
        } else {
            EXPECT_FALSE(std::isfinite(negative->value)) << negative->value;
        }
        if (negative->fault == NegativeProfile::Fault::Unknown) {
            EXPECT_GE(negative->rounding, negative->largest);
            EXPECT_GE(negative->largest, std::fabs(negative->value));
        }
    }
}

// The roots of a polynomial in the layer, each as precisely as the
// polynomial's rounding lets a double tell it, however close together,
// however large its coefficients, however high its degree; where its
// coefficients cancel beyond what their sizes tell (the shifted Chebyshev
// polynomials) as well as where they do not (a dense pseudo-random one of
// degree 10,000); none outside the layer.
TEST(NegativeProfile, PolynomialRootsInTheLayerAreFoundAsPreciselyAsTheirRoundingAllows) {
    const double close = 0.5 + 1e-6;
    // T*_16 is 0 at (1 + cos((2k - 1) pi / 32)) / 2 and turns at
    // (1 + cos(k pi / 16)) / 2.
    const double pi = std::acos(-1.0);
    std::vector<double> chebyshevRoots;
    std::vector<double> chebyshevTurns;
    for (int k = 16; k >= 1; --k) chebyshevRoots.push_back((1.0 + std::cos((2 * k - 1) * pi / 32)) / 2);
    for (int k = 15; k >= 1; --k) chebyshevTurns.push_back((1.0 + std::cos(k * pi / 16)) / 2);
    std::vector<double> chebyshev20Roots;
    std::vector<double> chebyshev20Turns;
    for (int k = 20; k >= 1; --k) chebyshev20Roots.push_back((1.0 + std::cos((2 * k - 1) * pi / 40)) / 2);
    for (int k = 19; k >= 1; --k) chebyshev20Turns.push_back((1.0 + std::cos(k * pi / 20)) / 2);
    const struct {
        const char* title;
        std::vector<double> coefficients;
        std::vector<double> roots;
        std::vector<double> turns;
        double tolerance;
    } cases[] = {
        {"three roots", {-0.09, 0.73, -1.6, 1.0}, {0.2, 0.5, 0.9}, {0.3305745823233927, 0.736092084343274}, 1e-14},
        {"two roots 1e-6 apart", {0.5 * close, -(0.5 + close), 1.0}, {0.5, close}, {0.5 + 0.5e-6}, 1e-9},
        {"a double root", {0.25, -1.0, 1.0}, {0.5}, {0.5}, 0.0},
        {"a root at the bottom and one beyond it", {2.0, -3.0, 1.0}, {1.0}, {}, 0.0},
        {"roots at the top and the bottom, the coefficients 1e300", {0.0, -1e300, 1e300}, {0.0, 1.0}, {0.5}, 0.0},
        {"a line", {0.3, -1.0}, {0.3}, {}, 1e-16},
        {"a constant", {0.3}, {}, {}, 0.0},
        {"0 everywhere", {0.0, 0.0}, {}, {}, 0.0},
        // The derivative's coefficients come through a chain of 2,499
        // derivatives, each rounding them.
        {"degree 2500, turning where its lower derivatives' values underflow", highDegreeTurn(0.0), {0.0, 1.0},
         {0.0, 0.9996}, 1e-12},
        {"degree 3000, its derivatives' coefficients beyond a double's range of each other",
         wideDerivativesTurn(0.0), {0.0, 1.0}, {0.0, 0.999538008630519}, 1e-12},
        {"the shifted Chebyshev polynomial of degree 16, its coefficients of up to 2e11 cancelling to at most 1",
         kChebyshev16, chebyshevRoots, chebyshevTurns, 1e-14},
        {"a dense pseudo-random polynomial of degree 10,000", pseudoRandomPolynomial(10000), kPseudoRandomRoots,
         kPseudoRandomTurns, 1e-14},
        {"the shifted Chebyshev polynomial of degree 20 beside small terms up to degree 10,000",
         besideSmallTerms(kChebyshev20, 10000), chebyshev20Roots, chebyshev20Turns, 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::vector<double> roots = polynomialRootsInLayer(c.coefficients);
        ASSERT_EQ(roots.size(), c.roots.size());
        for (std::size_t k = 0; k < roots.size(); ++k) EXPECT_NEAR(roots[k], c.roots[k], c.tolerance);
        const std::vector<double> turns = polynomialTurnsInLayer(c.coefficients);
        ASSERT_EQ(turns.size(), c.turns.size());
        for (std::size_t k = 0; k < turns.size(); ++k) EXPECT_NEAR(turns[k], c.turns[k], c.tolerance);
    }
}
