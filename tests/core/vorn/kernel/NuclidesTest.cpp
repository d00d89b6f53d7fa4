/*
 * Checks how names resolve into nuclides. A natural element expands into its isotopes, whose
 * fractions sum to one. An isotope name or "D" gives a single nuclide. A formula splits by atom
 * count, and unknown names give nothing. resolveAverageSpecies must write an averaged Z and mass
 * only when the name resolves.
 */
#include "core/vorn/kernel/Nuclides.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::kernel {
namespace {

// Adds up the fractions of every entry of one element; formula shares have to be summed because
// each element spreads over several isotopes.
double shareOf(const std::vector<ResolvedNuclide>& nuclides, const std::string& element) {
  double sum = 0.0;
  for (const ResolvedNuclide& n : nuclides) {
    if (n.element == element) sum += n.fraction;
  }
  return sum;
}

TEST(Nuclides, NaturalElementGivesItsIsotopes) {
  const auto silicon = resolveNuclides("Si");
  ASSERT_EQ(silicon.size(), 3u);
  EXPECT_NEAR(shareOf(silicon, "Si"), 1.0, 1e-12);
  for (const ResolvedNuclide& n : silicon) {
    EXPECT_EQ(n.z, 14);
    EXPECT_GT(n.massAmu, 27.9);
    EXPECT_LT(n.massAmu, 30.0);
  }
  // The check relies on Si-28 being listed first.
  EXPECT_EQ(silicon[0].name, "Si-28");
  EXPECT_NEAR(silicon[0].massAmu, 27.9769, 1e-3);
}

TEST(Nuclides, IsotopesDeuteriumAndFormulas) {
  const auto deuterium = resolveNuclides("D");
  ASSERT_EQ(deuterium.size(), 1u);
  EXPECT_EQ(deuterium[0].z, 1);
  EXPECT_EQ(deuterium[0].name, "H-2");
  EXPECT_NEAR(deuterium[0].massAmu, 2.0141, 1e-3);
  EXPECT_DOUBLE_EQ(deuterium[0].fraction, 1.0);

  const auto carbon13 = resolveNuclides("C-13");
  ASSERT_EQ(carbon13.size(), 1u);
  EXPECT_EQ(carbon13[0].z, 6);
  EXPECT_NEAR(carbon13[0].massAmu, 13.0034, 1e-3);

  const auto silica = resolveNuclides("SiO2");
  // SiO2 has three atoms, so silicon holds 1/3 and oxygen 2/3, however each element spreads over
  // its isotopes.
  EXPECT_NEAR(shareOf(silica, "Si"), 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(shareOf(silica, "O"), 2.0 / 3.0, 1e-12);
}

TEST(Nuclides, UnknownNamesAndRecordsWithoutMass) {
  EXPECT_TRUE(resolveNuclides("").empty());
  EXPECT_TRUE(resolveNuclides("Qq").empty()) << "no element of the table is named Qq";
  // An isotope the tables do not know still names a known element; its mass stands in as Z.
  const auto unknownIsotope = resolveNuclides("Si-99");
  ASSERT_EQ(unknownIsotope.size(), 1u);
  EXPECT_EQ(unknownIsotope[0].z, 14);
  EXPECT_DOUBLE_EQ(unknownIsotope[0].massAmu, 14.0);
}

TEST(Nuclides, AverageSpecies) {
  // Sentinel -7 values show whether the call writes its outputs; the failing call further down
  // must leave them unchanged.
  int z = -7;
  double mass = -7.0;
  ASSERT_TRUE(resolveAverageSpecies("He", z, mass));
  EXPECT_EQ(z, 2);
  EXPECT_NEAR(mass, 4.0026, 1e-4);
  ASSERT_TRUE(resolveAverageSpecies("SiO2", z, mass));
  EXPECT_EQ(z, 10);  // (14 + 2 x 8) / 3
  z = -7;
  mass = -7.0;
  EXPECT_FALSE(resolveAverageSpecies("Qq", z, mass));
  EXPECT_EQ(z, -7);
  EXPECT_EQ(mass, -7.0);
}

}  // namespace
}  // namespace vorn::kernel
