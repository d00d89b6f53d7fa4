/*
 * Tests the stopping calculator against reference values and against the rules around them. It
 * covers the three formula modes, the proton energy ranges, out-of-range inputs, layer averaging
 * with the compound correction, the vector forms, user parameter records and tabulated curves.
 * Most tests share a fixture holding a default table and a calculator without user parameters. The
 * parameter and tabulated tests build their own calculators with a StoppingParams. Variant
 * expectations are the Ziegler-Biersack value times the factor that variant applies, so a change
 * to one factor breaks only its own check.
 */
#include "core/vorn/kernel/StoppingCalculator.h"

#include "core/vorn/kernel/ProtonStopping.h"
#include "core/vorn/kernel/StoppingCurveSet.h"
#include "tests/core/vorn/kernel/NuclideMasses.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::kernel {
namespace {

using namespace testing;

// Returns default options with only the mode set; each call builds a fresh copy, so no test can
// leak option changes into another.
StoppingOptions optionsFor(StoppingMode mode) {
  StoppingOptions options;
  options.mode = mode;
  return options;
}

// The table member is declared before the calculator, so it is constructed first and already
// exists when the calculator is given it.
class StoppingCalculatorTest : public ::testing::Test {
 protected:
  StoppingTable table;
  StoppingCalculator calculator{table, nullptr};

  double element(const Projectile& p, int z2, double m2, StoppingMode mode, StoppingIndex index) const {
    return calculator.stopping_element(p, z2, m2, optionsFor(mode), index);
  }
};

// Reference values in Ziegler-Biersack mode, each case with its own tolerance, chosen to cover the
// helium, heavy-ion, low-velocity and proton branches.
TEST_F(StoppingCalculatorTest, ReproducesReferenceValues) {
  struct Case {
    const char* what;
    Projectile projectile;
    int z2;
    double m2;
    StoppingIndex index;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
      {"He in Au, electronic", {2, kHe4, 2000}, 79, kAu197, StoppingIndex::Electronic, 110.00, 0.005},
      {"He in Au, nuclear", {2, kHe4, 2000}, 79, kAu197, StoppingIndex::Nuclear, 0.153, 0.0005},
      {"He in Si, electronic", {2, kHe4, 2000}, 14, kSi28, StoppingIndex::Electronic, 48.63, 0.005},
      // Independent evaluations of the same formulas for the heavy-ion and proton branches.
      {"C in Au, electronic", {6, kC12, 6000}, 79, kAu197, StoppingIndex::Electronic, 555.27291, 1e-4},
      {"Li at 10 keV in Si (low velocity)", {3, kLi7, 10}, 14, kSi28, StoppingIndex::Electronic, 9.089751,
       1e-5},
      {"O in C, electronic", {8, kO16, 500}, 6, kC12, StoppingIndex::Electronic, 91.962610, 1e-5},
      {"C in Au, nuclear", {6, kC12, 6000}, 79, kAu197, StoppingIndex::Nuclear, 1.3401067, 1e-6},
      {"H in Si, electronic", {1, kH1, 1000}, 14, kSi28, StoppingIndex::Electronic, 8.3057283, 1e-6},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(element(c.projectile, c.z2, c.m2, StoppingMode::ZieglerBiersack, c.index), c.expected, c.tolerance)
        << c.what;
  }
  const Projectile he{2, kHe4, 2000};
  // Total must equal electronic plus nuclear. The 0.006 tolerance covers the two reference
  // tolerances, 0.005 and 0.0005.
  EXPECT_NEAR(element(he, 79, kAu197, StoppingMode::ZieglerBiersack, StoppingIndex::Total), 110.00 + 0.153, 0.006);
}

TEST_F(StoppingCalculatorTest, EveryPairGivesFinitePositiveStopping) {
  // Guards the formulas against divisions by zero and logarithms of
  // non-positive numbers for any element pair across the energy range.
  for (int z1 = 1; z1 <= 92; ++z1) {
    for (int z2 = 1; z2 <= 92; ++z2) {
      // The energies sit on both sides of 10 and 10000 keV/u, where the proton test below shows
      // the range switching, and reach out to 0.5 and 50000 keV/u.
      for (double perAmu : {0.5, 9.99, 10.0, 300.0, 9999.0, 10000.0, 50000.0}) {
        // An arbitrary mass of 2 Z + 1 keeps every projectile mass positive and different from the
        // target's 2 Z.
        const double m1 = 2.0 * z1 + 1.0;
        const Projectile p{z1, m1, perAmu * m1};
        for (StoppingMode mode : {StoppingMode::ZieglerBiersack, StoppingMode::AndersenZiegler, StoppingMode::ZBKKK}) {
          const double s = element(p, z2, 2.0 * z2, mode, StoppingIndex::Total);
          // ASSERT stops at the first bad pair; the message gives both Z values, the energy per
          // amu and the value.
          ASSERT_TRUE(std::isfinite(s) && s > 0.0) << z1 << " in " << z2 << " at " << perAmu << " keV/u: " << s;
        }
      }
    }
  }
}

TEST_F(StoppingCalculatorTest, ProtonRangesSwitchAtTheirBoundaries) {
  // Points at the silicon row's proton coefficients, which the range functions below take as
  // input.
  const double* a = table.row(14) + StoppingTable::kProtonFirstColumn;
  const auto proton = [&](double e) { return element({1, 1.0, e}, 14, kSi28, StoppingMode::ZieglerBiersack, StoppingIndex::Electronic); };
  // The projectile mass is 1.0, so keV equals keV/u. Exactly 10 keV already uses the middle range
  // and exactly 10000 keV the high range, so each boundary belongs to the upper range.
  EXPECT_DOUBLE_EQ(proton(10.0), protonStoppingMiddleRange(a, 10.0));
  EXPECT_DOUBLE_EQ(proton(10000.0), protonStoppingHighRange(a, 10000.0));
  // Below 10 keV/u the 10 keV value is scaled by (E / 10)^0.45; at 5 keV the factor is 0.5^0.45,
  // about 0.732.
  EXPECT_NEAR(proton(5.0), protonStoppingMiddleRange(a, 10.0) * std::pow(0.5, 0.45), 1e-12);
  // Light targets scale with a smaller exponent below 10 keV/u.
  const double* carbon = table.row(6) + StoppingTable::kProtonFirstColumn;
  // For carbon the exponent is 0.35, so at 5 keV the factor is 0.5^0.35, about 0.785.
  EXPECT_NEAR(element({1, 1.0, 5.0}, 6, kC12, StoppingMode::ZieglerBiersack, StoppingIndex::Electronic),
              protonStoppingMiddleRange(carbon, 10.0) * std::pow(0.5, 0.35), 1e-12);
}

TEST_F(StoppingCalculatorTest, VariantsAreTheTableFormulasWithTheirFactors) {
  const Projectile he{2, kHe4, 2000};
  const double zb = element(he, 14, kSi28, StoppingMode::ZieglerBiersack, StoppingIndex::Electronic);
  // x is log10 of the energy per amu: 2000 / 4.0026 is about 499.7 keV/u, so x is about 2.699.
  const double x = std::log10(2000 / kHe4);

  const double kkk = element(he, 14, kSi28, StoppingMode::ZBKKK, StoppingIndex::Electronic);
  // The He in Si ZBKKK factor is 1 + 0.14 x 0.85 x exp(-((x + 0.05) / 0.55)^2). At x of about 2.70
  // the exponent is about -25, so the change is tiny, but the form is checked to 1e-10.
  EXPECT_NEAR(kkk, zb * (1 + 0.14 * 0.85 * std::exp(-std::pow((x + 0.05) / 0.55, 2))), 1e-10);
  EXPECT_GT(kkk, 0.0);
  // The correction concerns H and He in C and Si only.
  EXPECT_DOUBLE_EQ(element(he, 79, kAu197, StoppingMode::ZBKKK, StoppingIndex::Electronic),
                   element(he, 79, kAu197, StoppingMode::ZieglerBiersack, StoppingIndex::Electronic));
  // A proton at 100 keV gives x = log10(100 / 1.00783), about 1.997, which lies nearer the peak of
  // the correction than the helium case.
  const Projectile proton{1, kH1, 100};
  const double xp = std::log10(100 / kH1);
  EXPECT_NEAR(element(proton, 6, kC12, StoppingMode::ZBKKK, StoppingIndex::Electronic),
              element(proton, 6, kC12, StoppingMode::ZieglerBiersack, StoppingIndex::Electronic) *
                  (1 + 0.18 * std::exp(-std::pow((xp + 0.05) / 0.55, 2))),
              1e-10);

  // The Andersen-Ziegler factor for He in Si is centred at x = 0.2 with width 0.7. It is a
  // different form from the ZBKKK one, though both scale the same Ziegler-Biersack value.
  EXPECT_NEAR(element(he, 14, kSi28, StoppingMode::AndersenZiegler, StoppingIndex::Electronic),
              zb * (1 + 0.06 * std::exp(-std::pow((x - 0.2) / 0.7, 2))), 1e-10);
  const Projectile carbon{6, kC12, 6000};
  const double xc = std::log10(6000 / kC12);
  // The heavy-ion case, C in Au at 500 keV/u, uses its own 4% factor centred at x = 0.5.
  EXPECT_NEAR(element(carbon, 79, kAu197, StoppingMode::AndersenZiegler, StoppingIndex::Electronic),
              element(carbon, 79, kAu197, StoppingMode::ZieglerBiersack, StoppingIndex::Electronic) *
                  (1 + 0.04 * std::exp(-std::pow((xc - 0.5) / 0.9, 2))),
              1e-9);
  const double xh = std::log10(100 / kH1);
  // The proton in Si factor is a product of a 10% rise centred at x = -0.25 and a 3% dip centred
  // at x = 1.4.
  EXPECT_NEAR(element(proton, 14, kSi28, StoppingMode::AndersenZiegler, StoppingIndex::Electronic),
              element(proton, 14, kSi28, StoppingMode::ZieglerBiersack, StoppingIndex::Electronic) *
                  (1 + 0.1 * std::exp(-std::pow((xh + 0.25) / 0.6, 2))) *
                  (1 - 0.03 * std::exp(-std::pow((xh - 1.4) / 0.8, 2))),
              1e-10);
}

// Each of the electronic, nuclear and total indices gives exactly 0 in three cases: a Z outside 1
// to 92 for either body, a non-positive mass, or a non-positive energy.
TEST_F(StoppingCalculatorTest, OutOfRangeInputsGiveZero) {
  const Projectile he{2, kHe4, 2000};
  for (StoppingIndex index : {StoppingIndex::Electronic, StoppingIndex::Nuclear, StoppingIndex::Total}) {
    EXPECT_EQ(element({93, 240, 2000}, 14, kSi28, StoppingMode::ZieglerBiersack, index), 0.0);
    EXPECT_EQ(element({-1, 4, 2000}, 14, kSi28, StoppingMode::ZieglerBiersack, index), 0.0);
    EXPECT_EQ(element({0, 1, 2000}, 14, kSi28, StoppingMode::ZieglerBiersack, index), 0.0);
    EXPECT_EQ(element(he, 93, 240, StoppingMode::ZieglerBiersack, index), 0.0);
    EXPECT_EQ(element(he, 0, 1, StoppingMode::ZieglerBiersack, index), 0.0);
    EXPECT_EQ(element({2, 0.0, 2000}, 14, kSi28, StoppingMode::ZieglerBiersack, index), 0.0);
    EXPECT_EQ(element(he, 14, -1.0, StoppingMode::ZieglerBiersack, index), 0.0);
    EXPECT_EQ(element({2, kHe4, 0.0}, 14, kSi28, StoppingMode::ZieglerBiersack, index), 0.0);
    EXPECT_EQ(element({2, kHe4, -5.0}, 14, kSi28, StoppingMode::AndersenZiegler, index), 0.0);
  }
}

TEST_F(StoppingCalculatorTest, LayerAveragesByShareAndAppliesCorrectionOnlyWhenSwitchedOn) {
  const Projectile he{2, kHe4, 2000};
  const StoppingOptions options = optionsFor(StoppingMode::ZieglerBiersack);
  const double si = element(he, 14, kSi28, StoppingMode::ZieglerBiersack, StoppingIndex::Total);
  const double o = element(he, 8, kO16, StoppingMode::ZieglerBiersack, StoppingIndex::Total);

  // Fractions 1 and 3 are divided by their sum of 4, which gives shares of 0.25 and 0.75.
  Layer layer{{{14, kSi28, 1.0}, {8, kO16, 3.0}}, 100.0, 1.0};
  EXPECT_NEAR(calculator.stopping_layer(he, layer, options, StoppingIndex::Total), 0.25 * si + 0.75 * o, 1e-12);

  // An empty layer has no share to divide by and gives 0.
  EXPECT_EQ(calculator.stopping_layer(he, Layer{}, options, StoppingIndex::Total), 0.0);
  // Fractions 1 and -1, a negative share with a total of zero, make the whole layer give 0 rather
  // than a partial sum.
  EXPECT_EQ(calculator.stopping_layer(he, Layer{{{14, kSi28, 1.0}, {8, kO16, -1.0}}, 1, 1}, options,
                                      StoppingIndex::Total),
            0.0);

  // With the compound correction set to 1, a negative layer correction makes the layer give 0.
  layer.stoppingCorrection = -2.0;
  StoppingOptions corrected = options;
  corrected.useCompoundCorrection = 1;
  EXPECT_EQ(calculator.stopping_layer(he, layer, corrected, StoppingIndex::Total), 0.0);
  // A correction of 0.9 multiplies the averaged stopping.
  layer.stoppingCorrection = 0.9;
  EXPECT_NEAR(calculator.stopping_layer(he, layer, corrected, StoppingIndex::Total), 0.9 * (0.25 * si + 0.75 * o),
              1e-12);
  // The value 2 does not apply the layer's factor: the result equals the plain average.
  corrected.useCompoundCorrection = 2;
  EXPECT_NEAR(calculator.stopping_layer(he, layer, corrected, StoppingIndex::Total), 0.25 * si + 0.75 * o, 1e-12);
}

TEST_F(StoppingCalculatorTest, IsotopesOfOneElementMatchTheElementByElementSum) {
  const Projectile he{2, kHe4, 1500};
  // Fractions need not sum to 1: 0.92223 + 0.04685 + 0.03092 + 2.0 makes 3.0, which the layer
  // divides by.
  const Layer silicon{{{14, kSi28, 0.92223}, {14, kSi29, 0.04685}, {14, kSi30, 0.03092}, {8, kO16, 2.0}}, 1, 1};
  for (StoppingMode mode : {StoppingMode::ZieglerBiersack, StoppingMode::AndersenZiegler, StoppingMode::ZBKKK}) {
    for (StoppingIndex index : {StoppingIndex::Electronic, StoppingIndex::Nuclear, StoppingIndex::Total}) {
      double expected = 0.0;
      double share = 0.0;
      for (const IsotopeFraction& iso : silicon.isotopes) {
        expected += element(he, iso.z, iso.massAmu, mode, index) * iso.fraction;
        share += iso.fraction;
      }
      // Checked for every mode and index, so splitting an element into isotopes must not change
      // the averaged result.
      EXPECT_NEAR(calculator.stopping_layer(he, silicon, optionsFor(mode), index), expected / share, 1e-12);
    }
  }
}

TEST_F(StoppingCalculatorTest, VectorOperationsEvaluateEachEntry) {
  const std::vector<Projectile> projectiles = {{2, kHe4, 2000}, {1, kH1, 500}};
  const StoppingOptions options = optionsFor(StoppingMode::ZieglerBiersack);
  // The 7 entries of -1 are stale; each call must leave exactly one value per projectile, here 2.
  std::vector<double> out(7, -1.0);
  // Projectile i pairs with entry i of the Z list and of the mass list.
  calculator.stopping_elements(projectiles, {79, 14}, {kAu197, kSi28}, options, StoppingIndex::Total, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], calculator.stopping_element(projectiles[0], 79, kAu197, options, StoppingIndex::Total));
  EXPECT_EQ(out[1], calculator.stopping_element(projectiles[1], 14, kSi28, options, StoppingIndex::Total));

  const std::vector<Layer> layers = {Layer{{{79, kAu197, 1}}, 1, 1}, Layer{{{14, kSi28, 1}}, 1, 1}};
  calculator.stopping_layers(projectiles, layers, options, StoppingIndex::Electronic, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], calculator.stopping_layer(projectiles[1], layers[1], options, StoppingIndex::Electronic));
}

TEST(StoppingCalculatorParams, UserRecordsReplaceScaleOrFit) {
  const StoppingTable table;
  StoppingParams params;
  // Aluminium (no ZBKKK factor) with A1, A3 and A5 doubled: twice the table's stopping.
  StoppingParamsRecord& aluminium = params.records[12];
  // For this kind, coefficients 0 and 1 are the low-energy c0 and c1, and coefficients 2 to 13 are
  // the 12 proton coefficients in table order.
  aluminium.kind = StoppingParamsRecord::kProtonForm;
  aluminium.coefficients = {0.5, 1.0};
  // records is indexed by Z - 1, so records[12] is aluminium. table.row takes Z itself, hence
  // row(13).
  const double* a = table.row(13) + StoppingTable::kProtonFirstColumn;
  // Only entries 0, 2 and 4 (A1, A3 and A5) are doubled; the rest copy the table.
  for (std::size_t i = 0; i < 12; ++i) aluminium.coefficients[i + 2] = (i == 0 || i == 2 || i == 4) ? 2.0 * a[i] : a[i];
  const StoppingCalculator withParams(table, &params);
  const StoppingCalculator plain(table, nullptr);

  const Projectile proton{1, 1.0, 500};
  const auto electronic = [&](const StoppingCalculator& c, StoppingMode mode, const Projectile& p, int z2) {
    return c.stopping_element(p, z2, 2.0 * z2, optionsFor(mode), StoppingIndex::Electronic);
  };
  // The plain Ziegler-Biersack mode keeps the table; ZBKKK takes the user's proton coefficients.
  EXPECT_DOUBLE_EQ(electronic(withParams, StoppingMode::ZieglerBiersack, proton, 13),
                   electronic(plain, StoppingMode::ZieglerBiersack, proton, 13));
  // ZBKKK uses the record's coefficients, so at 500 keV/u the result is exactly twice the plain
  // calculator's.
  EXPECT_NEAR(electronic(withParams, StoppingMode::ZBKKK, proton, 13),
              2.0 * electronic(plain, StoppingMode::ZBKKK, proton, 13), 1e-9);
  // Below 10 keV/u the record adds c0 / e^c1.
  EXPECT_NEAR(electronic(withParams, StoppingMode::ZBKKK, {1, 1.0, 4.0}, 13),
              2.0 * electronic(plain, StoppingMode::ZBKKK, {1, 1.0, 4.0}, 13) + 0.5 / 4.0, 1e-9);

  // records[78] is gold (Z 79). electronicScale multiplies only the electronic part; the nuclear
  // check below stays equal.
  StoppingParamsRecord& gold = params.records[78];
  gold.electronicScale = 1.5;
  const Projectile he{2, kHe4, 2000};
  EXPECT_NEAR(electronic(withParams, StoppingMode::ZieglerBiersack, he, 79),
              1.5 * electronic(plain, StoppingMode::ZieglerBiersack, he, 79), 1e-9);
  EXPECT_DOUBLE_EQ(withParams.stopping_element(he, 79, kAu197, optionsFor(StoppingMode::ZieglerBiersack),
                                               StoppingIndex::Nuclear),
                   plain.stopping_element(he, 79, kAu197, optionsFor(StoppingMode::ZieglerBiersack),
                                          StoppingIndex::Nuclear));

  // records[5] is carbon. The 14 coefficients form two groups of seven, one per term. The
  // projectile {2, 4.0, 2000} gives 2000 / 4 = 500 keV/u, the x = 0.5 MeV/u used below.
  StoppingParamsRecord& carbon = params.records[5];
  carbon.kind = StoppingParamsRecord::kTwoTermFit;
  carbon.coefficients = {1, 0, 1, 0, 0, 0, 10, 1, 0, 1, 0, 0, 0, 20};
  // x = 0.5 MeV/u: 20 x ln(e') / 1 + 10 x ln(e') / 1 with e' = 2.7183.
  const double x = 0.5;
  EXPECT_NEAR(electronic(withParams, StoppingMode::ZieglerBiersack, {2, 4.0, 2000}, 6), 30 * x * std::log(2.7183),
              1e-9);
}

TEST(StoppingCalculatorTabulated, UsesCurvesWithFallbacks) {
  const StoppingTable table;
  StoppingParams params;
  // records[13] is silicon. Its electronic scale of 3 must not touch tabulated values.
  params.records[13].electronicScale = 3.0;
  const StoppingCalculator calculator(table, &params);
  const Projectile he{2, kHe4, 1000};

  StoppingOptions options = optionsFor(StoppingMode::Tabulated);
  // Tabulated mode without a curve set gives 0; it does not fall back to the formulas.
  EXPECT_EQ(calculator.stopping_element(he, 14, kSi28, options, StoppingIndex::Total), 0.0);

  StoppingCurveSet curves;
  // Masses of 0 make the entries match any projectile or target mass. At 1000 keV this 0 to 2000
  // line gives 100 x 0.5 = 50.
  curves.entries.push_back({2, 0, 14, 0, StoppingComponent::Electronic, false, {0, 2000}, {0, 100}});
  curves.entries.push_back({2, 0, 79, 0, StoppingComponent::Total, false, {0, 2000}, {0, 200}});
  options.curves = &curves;
  // Neither the user scale nor the nuclear formula touch tabulated values.
  EXPECT_DOUBLE_EQ(calculator.stopping_element(he, 14, kSi28, options, StoppingIndex::Electronic), 50.0);
  // Silicon has only an electronic curve, and the missing nuclear part counts as 0, so the total
  // is 50.
  EXPECT_DOUBLE_EQ(calculator.stopping_element(he, 14, kSi28, options, StoppingIndex::Total), 50.0);
  EXPECT_DOUBLE_EQ(calculator.stopping_element(he, 14, kSi28, options, StoppingIndex::Nuclear), 0.0);
  // Gold has only a Total curve, worth 100 at 1000 keV; it answers nuclear and electronic requests
  // alike.
  EXPECT_DOUBLE_EQ(calculator.stopping_element(he, 79, kAu197, options, StoppingIndex::Nuclear), 100.0);
  EXPECT_DOUBLE_EQ(calculator.stopping_element(he, 79, kAu197, options, StoppingIndex::Electronic), 100.0);
  // Oxygen has no curve at all, so every index gives 0.
  EXPECT_DOUBLE_EQ(calculator.stopping_element(he, 8, kO16, options, StoppingIndex::Total), 0.0);

  // A nuclear curve worth 1 at 1000 keV is added to the electronic 50, which gives a total of 51.
  curves.entries.push_back({2, 0, 14, 0, StoppingComponent::Nuclear, false, {0, 2000}, {0, 2}});
  EXPECT_DOUBLE_EQ(calculator.stopping_element(he, 14, kSi28, options, StoppingIndex::Total), 51.0);
}

}  // namespace
}  // namespace vorn::kernel
