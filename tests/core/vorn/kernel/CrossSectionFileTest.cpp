/*
 * Tests of the cross-section data file reader and its cache. loadCrossSectionTable parses "key:
 * value" header lines and a data block into a CrossSectionTable. It returns no value for an empty
 * path or a file without data points, and throws std::runtime_error for a missing or non-regular
 * file. loadCrossSectionTableCached hands out pointers to shared tables and parses a file again
 * after it changes, leaving earlier tables alive. The last test checks a table's pair matching,
 * its interpolation and its elastic support directly.
 */
#include "core/vorn/kernel/CrossSections.h"

#include "tests/config/HangWatchdog.h"
#include "tests/core/vorn/kernel/TempFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace vorn::kernel {
namespace {

using testing::TempFile;

TEST(CrossSectionFile, ReadsHeaderAndData) {
  // Header keys vary in case and spacing, one line has no colon, and the data block mixes
  // indented, short and over-long lines, so one file drives most parser branches.
  const TempFile file("c12.r33",
                      "Comment: 12C(a,a)12C elastic\n"
                      "  ZEDS :  2, 6 \n"
                      "Masses: 4.0026 12.0\n"
                      "Qvalue: 0.0\n"
                      "Composition: Natural carbon\n"
                      "Units: mb\n"
                      "no colon here\n"
                      "Data:\n"
                      "  3000 0 300 1\n"
                      "1000 0 100 1\n"
                      "2000 0 200\n"
                      "2000 0 200 1 extra\n"
                      "EndData\n"
                      "4000 0 999 1\n"
                      "nvalues: 1\n"
                      "5000 0 500 1\n");
  const auto table = loadCrossSectionTable(file.path());
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->projectileZ, 2);
  // "ZEDS :  2, 6" shows that spaces around the colon are allowed and that the two charges are
  // separated by a comma.
  EXPECT_EQ(table->targetZ, 6);
  EXPECT_DOUBLE_EQ(table->projectileMassAmu, 4.0026);
  EXPECT_DOUBLE_EQ(table->targetMassAmu, 12.0);
  // "Composition: Natural carbon" sets the natural flag; the second test's file has no such line
  // and the flag stays false.
  EXPECT_TRUE(table->naturalComposition);
  EXPECT_EQ(table->units, CrossSectionTable::kMillibarnPerSr);
  // Three-number lines are dropped, lines after EndData wait for the next data key, and the points are sorted.
  EXPECT_EQ(table->energies, (std::vector<double>{1000, 2000, 3000, 5000}));
  EXPECT_EQ(table->values, (std::vector<double>{100, 200, 300, 500}));
  // Between points the value is linear: 1500 keV lies halfway from 1000 (100) to 2000 (200),
  // giving 150.
  EXPECT_DOUBLE_EQ(table->interpolate(1500), 150.0);
  // Outside the data the end values are held: 500 keV gives the first value, 100, and 9000 keV the
  // last, 500.
  EXPECT_DOUBLE_EQ(table->interpolate(500), 100.0);
  EXPECT_DOUBLE_EQ(table->interpolate(9000), 500.0);
}

TEST(CrossSectionFile, HeaderValuesThatChangeNothingOrMarkTheTable) {
  const TempFile file("x.r33",
                      "Masses: 4.0026\n"
                      "zeds: 1\n"
                      "QValue: 2722.5, 1\n"
                      "units: RR\n"
                      "units: barn\n"
                      "data:\n"
                      "1000 0 1 0\n");
  const auto table = loadCrossSectionTable(file.path());
  ASSERT_TRUE(table.has_value());
  // A "Masses" line with only one number is ignored as a whole, leaving the projectile mass at
  // zero; "zeds: 1" likewise leaves the charge at zero.
  EXPECT_EQ(table->projectileMassAmu, 0.0);
  EXPECT_EQ(table->projectileZ, 0);
  // The Q value takes the first number and ignores the trailing ", 1".
  EXPECT_DOUBLE_EQ(table->qValue, 2722.5);
  // "barn" is not a usable unit, so the table ends up marked unusable.
  EXPECT_EQ(table->units, CrossSectionTable::kUnusableUnit) << "the later units line overwrites the earlier one";
  EXPECT_FALSE(table->naturalComposition);
  // An unusable unit makes a table unfit for elastic scattering even though it has data.
  EXPECT_FALSE(table->supportsElasticScattering());

  const TempFile ratio("r.r33", "Units: rr\nData:\n1000 0 1.2 0\n");
  // Keys and unit names are matched regardless of case: "rr" here gives the same ratio unit as
  // "RR".
  EXPECT_EQ(loadCrossSectionTable(ratio.path())->units, CrossSectionTable::kRatioToRutherford);
}

TEST(CrossSectionFile, CachedFilesAreParsedOncePerVersion) {
  const TempFile file("c.r33", "Units: rr\nData:\n1000 0 1.2 0\n");
  const CrossSectionTable* first = loadCrossSectionTableCached(file.path());
  ASSERT_NE(first, nullptr);
  // The same path with an unchanged file returns the same object, so the file is parsed once.
  EXPECT_EQ(loadCrossSectionTableCached(file.path()), first);
  EXPECT_DOUBLE_EQ(first->interpolate(1000.0), 1.2);

  // A changed file is read again; the earlier table stays valid.
  std::ofstream(file.path()) << "Units: rr\nData:\n1000 0 1.25 0\n2000 0 1.5 0\n";
  const CrossSectionTable* second = loadCrossSectionTableCached(file.path());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_DOUBLE_EQ(second->interpolate(2000.0), 1.5);
  // The first pointer still reads the old data after the reload.
  EXPECT_DOUBLE_EQ(first->interpolate(1000.0), 1.2);

  // An empty path gives a null pointer rather than an exception, matching the uncached reader's
  // empty result.
  EXPECT_EQ(loadCrossSectionTableCached(""), nullptr);
  EXPECT_THROW(loadCrossSectionTableCached((file.dir() / "missing.r33").string()), std::runtime_error);
}

TEST(CrossSectionFile, MissingEmptyAndUnreadableFiles) {
  EXPECT_FALSE(loadCrossSectionTable("").has_value());
  const TempFile noData("empty.r33", "Zeds: 2, 6\nData:\nnot numbers\n");
  // A data key followed only by non-numeric lines yields no points, which is reported as no value
  // rather than as an error.
  EXPECT_FALSE(loadCrossSectionTable(noData.path()).has_value());
  const std::string missing = (noData.dir() / "missing.r33").string();
  try {
    loadCrossSectionTable(missing);
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& error) {
    // The message ends with the exact path that failed to open.
    EXPECT_EQ(std::string(error.what()), "Unable to open cross-section data file: " + missing);
  }
}

// A FIFO as the data file would block the simulation (and, through the
// cache's lock, every other one) until a writer came.
TEST(CrossSectionFile, FifoIsRefusedAtOnce) {
  // The empty neighbour file only supplies the temporary folder in which the FIFO is made.
  const TempFile neighbour("neighbour.r33", "");
  const std::string fifo = (neighbour.dir() / "xs.fifo").string();
  const std::string refusal = "Unable to read cross-section data file: Not a regular file: " + fifo;
  using dorvane::testing::refusalOfFifo;
  // Both readers must refuse with the same message, which names the path.
  EXPECT_EQ(refusalOfFifo(fifo, [](const std::string& path) { loadCrossSectionTable(path); }), refusal);
  EXPECT_EQ(refusalOfFifo(fifo, [](const std::string& path) { loadCrossSectionTableCached(path); }), refusal);
}

TEST(CrossSectionFile, MatchingRules) {
  CrossSectionTable table;
  table.energies = {1.0};
  table.values = {1.0};
  // With every pair field at zero, any projectile and target match.
  EXPECT_TRUE(table.matchesElastic(2, 4.0, 79, 197.0)) << "zero fields match anything";
  table.projectileZ = 2;
  table.projectileMassAmu = 4.0026;
  table.targetZ = 14;
  table.targetMassAmu = 28.0;
  // Mass differences of about 0.5 and 0.7 amu pass, while 0.8 amu for the projectile and 1.0 amu
  // for the target fail.
  EXPECT_TRUE(table.matchesElastic(2, 4.5, 14, 28.7));
  EXPECT_FALSE(table.matchesElastic(2, 4.8, 14, 28.0));
  EXPECT_FALSE(table.matchesElastic(2, 4.0, 14, 29.0));
  // A different projectile charge fails even with matching masses.
  EXPECT_FALSE(table.matchesElastic(1, 4.0, 14, 28.0));
  table.naturalComposition = true;
  // For a natural-composition table the target mass is not compared, so 30.0 matches a table for
  // 28.0.
  EXPECT_TRUE(table.matchesElastic(2, 4.0, 14, 30.0));
  table.values.clear();
  EXPECT_FALSE(table.supportsElasticScattering());
  // Without values, interpolation gives zero and the table is unfit for elastic scattering.
  EXPECT_EQ(table.interpolate(1.0), 0.0);
}

}  // namespace
}  // namespace vorn::kernel
