/*
 * Tests reading stopping curves from TOML files and looking them up. Each entry gets defaults,
 * unit conversion and sorting by energy, and unusable entries are dropped. FIFOs and over-long
 * names are refused with errors that name the file. Lookup prefers the asked component before
 * falling back to a Total curve. The cache returns one shared set per file, however the path is
 * spelled, and it does not remember failed reads.
 */
#include "core/vorn/kernel/StoppingCurveFile.h"

#include "core/vorn/kernel/Nuclides.h"
#include "tests/config/HangWatchdog.h"
#include "tests/core/vorn/kernel/TempFile.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vorn::kernel {
namespace {

using testing::TempFile;

TEST(StoppingCurveFile, ReadsCurvesWithDefaultsAndOverrides) {
  const TempFile file("curves.toml", R"(
[[entries]]
projectile = "He"
target = "Si"
component = "Electronic"
energies = [3, 1, 2]
values = [30, 10, 20]

[[entries]]
projectile = "He"
projectile_z = 3
target = "Au"
component = "elec"
energy_unit = "MeV"
energies = [1, 2]
values = [5, 6]

[[entries]]
projectile = "H"
target_z = 14
target_mass_amu = 0
component = "NUCLEAR"
energy_unit = "MeV_per_amu"
energies = [1, true]
values = [7, 8]
)");
  const StoppingCurveSet set = parseStoppingCurveFile(file.path());
  ASSERT_EQ(set.entries.size(), 3u);
  // The species table supplies He's average Z and mass; entries named "He" are expected to carry
  // that mass.
  int heZ = 0;
  double heMass = 0.0;
  ASSERT_TRUE(resolveAverageSpecies("He", heZ, heMass));

  const StoppingCurveEntry& first = set.entries[0];
  EXPECT_EQ(first.projectileZ, 2);
  EXPECT_DOUBLE_EQ(first.projectileMassAmu, heMass);
  EXPECT_EQ(first.targetZ, 14);
  EXPECT_EQ(first.component, StoppingComponent::Electronic);
  EXPECT_FALSE(first.perAmu);
  // Energy and value pairs are sorted together: (3, 30), (1, 10) and (2, 20) become energies 1, 2,
  // 3 and values 10, 20, 30.
  EXPECT_EQ(first.energies, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(first.values, (std::vector<double>{10, 20, 30}));
  // Interpolation is linear between points (1.5 gives 15) and holds the end values outside them
  // (0.5 gives 10, 5 gives 30).
  EXPECT_DOUBLE_EQ(first.interpolate(1.5, heMass), 15.0);
  EXPECT_DOUBLE_EQ(first.interpolate(0.5, heMass), 10.0);
  EXPECT_DOUBLE_EQ(first.interpolate(5.0, heMass), 30.0);

  const StoppingCurveEntry& second = set.entries[1];
  // projectile_z overrides the Z of the name, while the mass still comes from He.
  EXPECT_EQ(second.projectileZ, 3);
  EXPECT_DOUBLE_EQ(second.projectileMassAmu, heMass);
  // The component text "elec" is not taken as Electronic; this entry ends up as Total.
  EXPECT_EQ(second.component, StoppingComponent::Total);
  EXPECT_FALSE(second.perAmu);
  // MeV values are multiplied by 1000 into keV, and perAmu stays false.
  EXPECT_EQ(second.energies, (std::vector<double>{1000, 2000})) << "MeV is read as MeV";

  const StoppingCurveEntry& third = set.entries[2];
  EXPECT_EQ(third.targetZ, 14);
  // An explicit target mass of 0 is kept as given.
  EXPECT_EQ(third.targetMassAmu, 0.0);
  // The upper-case "NUCLEAR" is accepted as Nuclear.
  EXPECT_EQ(third.component, StoppingComponent::Nuclear);
  EXPECT_TRUE(third.perAmu);
  // true counts as 1, and MeV_per_amu becomes keV/u, so both energies are 1000 and perAmu is set.
  EXPECT_EQ(third.energies, (std::vector<double>{1000, 1000})) << "booleans count as numbers, MeV/u becomes keV/u";
}

// A FIFO as the data file would block the simulation (and, through the
// cache's lock, every other one) until a writer came.
TEST(StoppingCurveFile, FifoIsRefusedAtOnce) {
  // This file only supplies a temporary directory to hold the FIFO.
  const TempFile neighbour("neighbour.toml", "");
  const std::string fifo = (neighbour.dir() / "curves.fifo").string();
  using dorvane::testing::refusalOfFifo;
  // The direct parser and the cached loader must each give the same refusal naming the path.
  EXPECT_EQ(refusalOfFifo(fifo, [](const std::string& path) { parseStoppingCurveFile(path); }),
            "Not a regular file: " + fifo);
  EXPECT_EQ(refusalOfFifo(fifo, [](const std::string& path) { loadStoppingCurveSetCached(path); }),
            "Not a regular file: " + fifo);
}

// Of the five entries only the last survives. The others fail because the value count differs from
// the energy count, the target name Qq is unknown with no target_z, the arrays are empty, or the
// element is not a table.
TEST(StoppingCurveFile, DropsUnusableCurves) {
  const TempFile file("bad.toml", R"(
entries = [
  { projectile = "He", target = "Si", energies = [1, 2], values = [1] },
  { projectile = "He", target = "Qq", energies = [1, 2], values = [1, 2] },
  { projectile = "He", target = "Si", energies = [], values = [] },
  "not a table",
  { projectile = "He", target = "Qq", target_z = 92, energies = [1], values = [2] },
]
)");
  const StoppingCurveSet set = parseStoppingCurveFile(file.path());
  ASSERT_EQ(set.entries.size(), 1u);
  // target_z lets an entry through even though its target name is unknown.
  EXPECT_EQ(set.entries[0].targetZ, 92);

  const TempFile none("none.toml", "title = 'no curves'\n");
  // A file without an entries key gives an empty set, not an error.
  EXPECT_TRUE(parseStoppingCurveFile(none.path()).entries.empty());
  const TempFile broken("broken.toml", "entries = [\n");
  // A TOML syntax error throws std::runtime_error.
  EXPECT_THROW(parseStoppingCurveFile(broken.path()), std::runtime_error);
}

TEST(StoppingCurveFile, LookupPrefersTheAskedComponentThenTheLastTotal) {
  StoppingCurveSet set;
  set.entries.push_back({2, 4.0026, 14, 0, StoppingComponent::Total, false, {0, 10}, {1, 1}});
  set.entries.push_back({2, 0, 14, 0, StoppingComponent::Electronic, false, {0, 10}, {2, 2}});
  set.entries.push_back({2, 0, 14, 0, StoppingComponent::Electronic, false, {0, 10}, {3, 3}});
  set.entries.push_back({2, 0, 14, 0, StoppingComponent::Total, false, {0, 10}, {4, 4}});
  // Asking for Electronic gives the first Electronic entry (2), not the later one (3).
  EXPECT_EQ(set.lookup(2, 4.0, 14, 28, 5, StoppingComponent::Electronic), 2.0);
  // With no Nuclear entry the lookup falls back to a Total curve, and takes the last one (4).
  EXPECT_EQ(set.lookup(2, 4.0, 14, 28, 5, StoppingComponent::Nuclear), 4.0);
  // Asking for Total gives the first Total entry (1), whose mass 4.0026 is close enough to match a
  // query of 4.0.
  EXPECT_EQ(set.lookup(2, 4.0, 14, 28, 5, StoppingComponent::Total), 1.0);
  // With no entry for target 79 the lookup returns an empty optional.
  EXPECT_FALSE(set.lookup(2, 4.0, 79, 197, 5, StoppingComponent::Total).has_value());

  // An entry of mass 4.0026 matches a query of 4.5 but not one of 4.8.
  EXPECT_TRUE(set.entries[0].matches(2, 4.5, 14, 28));
  EXPECT_FALSE(set.entries[0].matches(2, 4.8, 14, 28));

  StoppingCurveEntry perAmu{2, 0, 14, 0, StoppingComponent::Total, true, {0, 1000}, {0, 100}};
  // A per-amu curve divides the energy by the mass first: 2000 / 4.0 = 500 keV/u, halfway along 0
  // to 1000, which gives 50.
  EXPECT_DOUBLE_EQ(perAmu.interpolate(2000.0, 4.0), 50.0);
}

TEST(StoppingCurveFile, CacheReadsEachFileOnce) {
  // An empty path gives null without throwing.
  EXPECT_EQ(loadStoppingCurveSetCached(""), nullptr);
  const TempFile file("cached.toml", "entries = [{ projectile = 'He', target = 'Si', energies = [1], values = [2] }]\n");
  const StoppingCurveSet* first = loadStoppingCurveSetCached(file.path());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->entries.size(), 1u);
  // The path through "." names the same file, and the cache must return the same pointer instead
  // of reading the file again.
  const std::string otherSpelling = (file.dir() / "." / "cached.toml").string();
  EXPECT_EQ(loadStoppingCurveSetCached(otherSpelling), first);

  const std::string missing = (file.dir() / "missing.toml").string();
  // A missing file throws std::runtime_error.
  EXPECT_THROW(loadStoppingCurveSetCached(missing), std::runtime_error);
  // The file is created only after the failed load, so the next load shows whether the failure was
  // remembered.
  std::ofstream(missing) << "entries = []\n";
  const StoppingCurveSet* later = loadStoppingCurveSetCached(missing);
  ASSERT_NE(later, nullptr) << "a failed read is not cached";
  EXPECT_TRUE(later->entries.empty());
}

// A name no file system takes is refused by the reader, naming the file, as
// any file that cannot be opened is; resolving the name first must not
// throw a file-system error of its own.
TEST(StoppingCurveFile, ANameTooLongIsTheReadersRefusal) {
  const TempFile file("curves.toml", "entries = []\n");
  // A 300-character file name is longer than common file systems accept.
  const std::string tooLong = (file.dir() / (std::string(300, 'n') + ".toml")).string();
  try {
    loadStoppingCurveSetCached(tooLong);
    ADD_FAILURE() << "read a file of a name too long";
  } catch (const std::filesystem::filesystem_error& error) {
    ADD_FAILURE() << error.what();
  } catch (const toml::parse_error& error) {
    // The reader's toml::parse_error must carry the source path, equal to the name that was asked
    // for.
    ASSERT_NE(error.source().path, nullptr);
    EXPECT_EQ(*error.source().path, tooLong);
  }
}

}  // namespace
}  // namespace vorn::kernel
