/*
 * Checks StoppingTable::at(z, column) against known values: rows 1 to 92 hold per-element data
 * whose column 1 is the element's Z, and row 93 holds two grids. Row 0, rows above 93 and columns
 * from 55 up all read as 0. Each test builds its own default table and compares runs of
 * consecutive columns through expectRow.
 */
#include "core/vorn/kernel/StoppingTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn::kernel {
namespace {

// Compares expected[i] with column firstColumn + i, so n values cover n consecutive columns of row
// z.
void expectRow(const StoppingTable& table, std::uint64_t z, std::uint64_t firstColumn,
               const std::vector<double>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double actual = table.at(z, firstColumn + i);
    // The tolerance is 1e-12 of the expected value, so an expected 0 must be read back as exactly
    // 0.
    EXPECT_NEAR(actual, expected[i], std::fabs(expected[i]) * 1e-12) << "Z " << z << " column " << firstColumn + i;
  }
}

TEST(StoppingTable, AtomicDataOfHydrogenAndSilicon) {
  const StoppingTable table;
  expectRow(table, 1, 1, {1, 1, 1.008, 1.008, 0.0715, 4.271e22, 1.031, 0});
  expectRow(table, 14, 1, {14, 28, 27.977, 28.086, 2.3212, 4.977e22, 0.974, 4.7});
}

TEST(StoppingTable, FermiVelocityAndProtonCoefficientsOfCommonTargets) {
  struct Row {
    std::uint64_t z;
    std::vector<double> fermiAndA1toA12;
  };
  const std::vector<Row> rows = {
      {1, {1.031, 0.0128116, 0.00533047, 0.651042, 0.531902, 1959.01, 1.1887, 598.263, 0.00954514, 0.00395328, 191.266,
           -27489, 1.19093e-08}},
      {2, {0.16, 0.311787, 0.00499529, 0.118546, 0.920917, 984.843, 1.08223, 554.388, 0.0505072, 0.00763853, 344.192,
           -41538.6, 2.09095e-08}},
      {6, {1.0, 2.40289, 0.00491497, 2.49101, 0.414939, 1858.36, 1.01581, 2504.17, 0.0181984, 0.0226335, 931.677,
           -53170.3, 5.32503e-08}},
      {8, {0.939, 0.972706, 0.0050039, 1.35102, 0.5498, 1254.28, 0.968356, 5093.2, 0.0536453, 0.0295296, 1207.58,
           -100273, 7.00728e-08}},
      {14, {0.974, 1.33101, 0.00443533, 1.52262, 0.775843, 1227.02, 0.914146, 1091.17, 0.0444972, 0.0496588, 1976.24,
            -249433, 1.16662e-07}},
      {79, {1.288, 1.04066, 0.00405071, 5.61035, 0.439133, 3646.13, 0.869259, 2878.4, 0.0139437, 0.248347, 8430.61,
            -2462440, 5.05766e-07}},
  };
  const StoppingTable table;
  for (const Row& row : rows) {
    // Column 7 is compared alone with EXPECT_DOUBLE_EQ; A1 to A12 follow at columns 9 to 20, and
    // column 8 is checked only in the test above.
    EXPECT_DOUBLE_EQ(table.at(row.z, 7), row.fermiAndA1toA12[0]) << "Z " << row.z;
    expectRow(table, row.z, 9, std::vector<double>(row.fermiAndA1toA12.begin() + 1, row.fermiAndA1toA12.end()));
  }
}

TEST(StoppingTable, ScreeningFactorsOfProjectiles) {
  const StoppingTable table;
  // Z 1 and 2 hold 0 in all 19 columns from 22 to 40, while carbon's 18 values below cover only 22
  // to 39.
  for (std::uint64_t z : {1u, 2u}) expectRow(table, z, 22, std::vector<double>(19, 0.0));
  expectRow(table, 6, 22,
            {0.84, 0.81, 0.78, 0.735, 0.69, 0.6, 0.51, 0.43, 0.32, 0.35, 0.36, 0.44, 0.55, 0.7, 0.7, 0.4, 0, 0});
}

TEST(StoppingTable, HeavyIonCorrectionFactorsOfTargets) {
  const StoppingTable table;
  const std::vector<std::uint64_t> corrected = {4, 6, 13, 22, 26, 28, 29, 30, 47, 79};
  for (std::uint64_t z = 1; z <= 92; ++z) {
    // Column 41 is 1 for every Z, listed or not; only columns 42 to 54 tell the listed targets
    // apart.
    EXPECT_EQ(table.at(z, 41), 1.0) << "Z " << z;
    bool allOne = true;
    for (std::uint64_t c = 41; c <= 54; ++c) allOne = allOne && table.at(z, c) == 1.0;
    const bool listed = std::find(corrected.begin(), corrected.end(), z) != corrected.end();
    // A listed Z must hold some value other than 1 in columns 41 to 54, and every other Z must
    // hold 1 throughout.
    EXPECT_EQ(allOne, !listed) << "Z " << z;
  }
  expectRow(table, 22, 41, {1, 1, 1, 1, 0.98, 0.94, 0.98, 1.08, 1.05, 1.01, 0.99, 1.02, 1.01, 1});
}

TEST(StoppingTable, GridRowAndBounds) {
  const StoppingTable table;
  // Row 93 holds two ascending grids: 18 values in columns 22 to 39 and 14 in 41 to 54, the same
  // widths as the screening and correction rows.
  expectRow(table, 93, 22,
            {0, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 1, 2});
  expectRow(table, 93, 41, {0, 10, 20, 50, 70, 100, 200, 500, 700, 1000, 2000, 5000, 7000, 10000});
  for (std::uint64_t c = 0; c < 55; ++c) {
    // Skipping both grid ranges leaves columns 0 to 21 and column 40 of row 93, which must read 0.
    if ((c >= 22 && c <= 39) || c >= 41) continue;
    EXPECT_EQ(table.at(93, c), 0.0) << "column " << c;
  }
  for (std::uint64_t c = 0; c < 55; ++c) EXPECT_EQ(table.at(0, c), 0.0);
  for (std::uint64_t z = 1; z <= 92; ++z) {
    EXPECT_EQ(table.at(z, 0), 0.0);
    EXPECT_EQ(table.at(z, 1), static_cast<double>(z));
  }
  EXPECT_EQ(table.at(94, 1), 0.0);
  EXPECT_EQ(table.at(14, 55), 0.0);
  // Lookups out of range, up to the largest uint64 for both indices, return 0 instead of failing.
  EXPECT_EQ(table.at(~std::uint64_t{0}, ~std::uint64_t{0}), 0.0);
}

}  // namespace
}  // namespace vorn::kernel
