/*
 * Checks the three depth-profile kinds against fixed expectations: the coefficient names, defaults
 * and bounds each constructor creates, the values eval gives once coefficients are set by name
 * through setParameter, and how a start/width window maps absolute depth to normalised depth. Each
 * test builds a profile, sets coefficients and window, then compares evaluated numbers, including
 * zero width, negative values, NaN depths and unknown coefficient names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ConstantParameterization.h"
#include "core/ErfPolynomialParameterization.h"
#include "core/PolynomialParameterization.h"

using namespace dorvane;

namespace {

using Bounds = std::pair<double, double>;

// name -> (default, bounds), in a sorted map so mismatches print readably.
std::map<std::string, std::pair<double, Bounds>> coefficients(const ParameterizationBase& p) {
    std::map<std::string, std::pair<double, Bounds>> result;
    // bounds.at throws std::out_of_range when a coefficient has no bounds, which fails the test;
    // the size check below catches bounds that have no coefficient.
    for (const auto& [name, value] : p.params) result[name] = {value, p.bounds.at(name)};
    EXPECT_EQ(p.params.size(), p.bounds.size());
    return result;
}

}  // namespace

TEST(Parameterization, CoefficientNamesDefaultsAndBounds) {
    using Table = std::map<std::string, std::pair<double, Bounds>>;
    EXPECT_EQ(coefficients(ConstantParameterization("1_Si")),
              (Table{{"Cons_1_Si", {0.1, {0, 1}}}}));
    EXPECT_EQ(coefficients(PolynomialParameterization("2_O", 2)),
              (Table{{"Poly_2_O_0", {0.1, {0, 1}}},
                     {"Poly_2_O_1", {0.0, {-1, 1}}},
                     {"Poly_2_O_2", {0.0, {-1, 1}}}}));
    const Table erfStep = {{"Erf_1_C_A", {0.1, {0, 1}}},
                           {"Erf_1_C_a", {0.0, {-1, 1}}},
                           {"Erf_1_C_b", {0.0, {-2, 2}}},
                           {"Erf_1_C_c", {1.0, {0, 1}}}};
    // Orders 0 and -1 both give only the four step coefficients A, a, b and c.
    EXPECT_EQ(coefficients(ErfPolynomialParameterization("1_C", 0)), erfStep);
    EXPECT_EQ(coefficients(ErfPolynomialParameterization("1_C", -1)), erfStep);
    Table erfPoly = erfStep;
    // Each order above zero adds poly_1 up to poly_order, with no poly_0.
    erfPoly["Erf_1_C_poly_1"] = {0.0, {-1, 1}};
    erfPoly["Erf_1_C_poly_2"] = {0.0, {-1, 1}};
    EXPECT_EQ(coefficients(ErfPolynomialParameterization("1_C", 2)), erfPoly);

    // A negative polynomial order creates no coefficients and evaluates to zero.
    const PolynomialParameterization negative("x", -1);
    EXPECT_TRUE(negative.params.empty());
    EXPECT_EQ(negative.eval(0.5), 0.0);
}

TEST(Parameterization, ErfStepRunsFromLowToHighLevel) {
    // With A = 0.5, a = 0.2, centre b = 0.5 and width c = 0.1: at t = 0.5 the factor is 1, giving
    // 0.5; at t = 0 it is 1 - a = 0.8, giving 0.4; at t = 1 it is 1 + a = 1.2, giving 0.6.
    ErfPolynomialParameterization erf("1_C", 0);
    erf.setParameter("Erf_1_C_A", 0.5);
    erf.setParameter("Erf_1_C_a", 0.2);
    erf.setParameter("Erf_1_C_b", 0.5);
    erf.setParameter("Erf_1_C_c", 0.1);
    EXPECT_DOUBLE_EQ(erf.eval(0.5), 0.5);
    EXPECT_NEAR(erf.eval(0.0), 0.5 * 0.8, 1e-9);
    EXPECT_NEAR(erf.eval(1.0), 0.5 * 1.2, 1e-9);
}

TEST(Parameterization, ErfPolynomialFactorBendsProfile) {
    // Order 2 adds poly_1 and poly_2; a, b and c keep their defaults 0, 0 and 1.
    ErfPolynomialParameterization erf("1_C", 2);
    erf.setParameter("Erf_1_C_A", 0.5);
    erf.setParameter("Erf_1_C_poly_1", 0.5);
    erf.setParameter("Erf_1_C_poly_2", -0.25);
    // a = 0 removes the step; 1 + 0.5 t - 0.25 t^2 at t = 1 is 1.25.
    EXPECT_DOUBLE_EQ(erf.eval(1.0), 0.5 * 1.25);
}

TEST(Parameterization, ErfWidthZeroIsTheSharpStepNotNaN) {
    ErfPolynomialParameterization erf("1_C", 0);
    erf.setParameter("Erf_1_C_A", 0.5);
    erf.setParameter("Erf_1_C_a", 0.5);
    erf.setParameter("Erf_1_C_b", 0.5);
    erf.setParameter("Erf_1_C_c", 0.0);
    // With width c = 0 the step jumps at b = 0.5: factor 1 - a = 0.5 below it (0.25), exactly 1 at
    // b (0.5) and 1 + a = 1.5 above (0.75).
    EXPECT_DOUBLE_EQ(erf.eval(0.25), 0.25);
    EXPECT_DOUBLE_EQ(erf.eval(0.5), 0.5);
    EXPECT_DOUBLE_EQ(erf.eval(0.75), 0.75);
    erf.start = 100.0;
    erf.width = 50.0;
    // The sweep in 0.5 steps over the window 100..150 passes the step centre at depth 125, where
    // zero width must not yield NaN.
    for (double depth = 100.0; depth <= 150.0; depth += 0.5) {
        EXPECT_FALSE(std::isnan(erf.eval(depth))) << depth;
    }
}

TEST(Parameterization, WindowMapsAbsoluteDepthToNormalisedDepth) {
    PolynomialParameterization poly("1_Si", 1);
    poly.setParameter("Poly_1_Si_0", 0.2);
    poly.setParameter("Poly_1_Si_1", 0.4);
    poly.start = 100.0;
    poly.width = 50.0;
    // Depths outside [start, start + width] give 0; inside, t = (depth - 100) / 50, so depth 125
    // gives 0.2 + 0.4 * 0.5 = 0.4 and depth 150 gives 0.6.
    EXPECT_EQ(poly.eval(99.0), 0.0);
    EXPECT_EQ(poly.eval(151.0), 0.0);
    EXPECT_DOUBLE_EQ(poly.eval(100.0), 0.2);
    EXPECT_DOUBLE_EQ(poly.eval(125.0), 0.4);
    EXPECT_DOUBLE_EQ(poly.eval(150.0), 0.6);
    // The vector overload gives each depth what the scalar call gives it, including 0 outside the
    // window.
    const std::vector<double> values = poly.eval(std::vector<double>{99.0, 125.0, 150.0});
    EXPECT_EQ(values, (std::vector<double>{0.0, poly.eval(125.0), poly.eval(150.0)}));
}

TEST(Parameterization, NegativeProfileValueIsReturnedAsMagnitude) {
    PolynomialParameterization poly("1_Si", 1);
    poly.setParameter("Poly_1_Si_0", 0.1);
    poly.setParameter("Poly_1_Si_1", -1.0);
    // 0.1 - 1.0 * 1 = -0.9 is returned as 0.9.
    EXPECT_DOUBLE_EQ(poly.eval(1.0), 0.9);
}

// A profile judged at many depths at once gives every depth exactly what it
// gives it alone: the project check and the fit judge profiles so.
TEST(Parameterization, ValuesAtManyDepthsAreTheValuesAtEach) {
    ConstantParameterization constant("1_Si");
    PolynomialParameterization poly("1_O", 3);
    poly.setParameter("Poly_1_O_1", -0.7);
    poly.setParameter("Poly_1_O_3", 0.35);
    PolynomialParameterization none("1_N", -1);
    ErfPolynomialParameterization erf("1_C", 2);
    erf.setParameter("Erf_1_C_a", 1.7);
    erf.setParameter("Erf_1_C_b", 0.4);
    erf.setParameter("Erf_1_C_c", 0.15);
    erf.setParameter("Erf_1_C_poly_2", -0.6);
    ErfPolynomialParameterization sharp("1_B", 0);
    sharp.setParameter("Erf_1_B_c", 0.0);
    sharp.setParameter("Erf_1_B_b", 0.5);
    // The depths include 1/3 and NaN, so rounding or NaN handling that differs between the two
    // paths shows up.
    const std::vector<double> ts{0.0, 0.1, 1.0 / 3.0, 0.4, 0.5, 0.75, 1.0, std::nan("")};
    for (const ParameterizationBase* p :
         std::initializer_list<const ParameterizationBase*>{&constant, &poly, &none, &erf, &sharp}) {
        SCOPED_TRACE(p->name);
        const std::vector<double> values = p->valuesAt(ts);
        ASSERT_EQ(values.size(), ts.size());
        for (std::size_t k = 0; k < ts.size(); ++k) {
            const double alone = p->valueAt(ts[k]);
            // NaN never equals itself, so two NaNs count as a match.
            EXPECT_TRUE(values[k] == alone || (std::isnan(values[k]) && std::isnan(alone))) << ts[k];
        }
    }
}

TEST(Parameterization, ZeroWidthWindowKeepsOnlyDepthIndependentProfiles) {
    ConstantParameterization constant("1_Si");
    PolynomialParameterization flat("1_O", 0);
    PolynomialParameterization sloped("1_N", 1);
    ErfPolynomialParameterization erf("1_C", 0);
    for (ParameterizationBase* p : std::initializer_list<ParameterizationBase*>{&constant, &flat, &sloped, &erf}) {
        p->start = 10.0;
        p->width = 0.0;
    }
    // With width zero the constant and the order-0 polynomial still give their default 0.1, while
    // profiles that depend on normalised depth give NaN.
    EXPECT_DOUBLE_EQ(constant.eval(10.0), 0.1);
    EXPECT_DOUBLE_EQ(flat.eval(10.0), 0.1);
    EXPECT_TRUE(std::isnan(sloped.eval(10.0)));
    EXPECT_TRUE(std::isnan(erf.eval(10.0)));
}

TEST(Parameterization, SetParameterRejectsForeignNames) {
    ConstantParameterization constant("1_Si");
    try {
        constant.setParameter("Cons_1_O", 0.5);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unknown parameter: Cons_1_O");
    }
    // The refused call leaves the one coefficient at its default.
    EXPECT_EQ(constant.params.at("Cons_1_Si"), 0.1);
    EXPECT_EQ(constant.params.size(), 1u);
}
