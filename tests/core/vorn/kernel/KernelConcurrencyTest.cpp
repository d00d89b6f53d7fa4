/*
 * Six threads share one calculator, one table and one curve file. Each thread loads the file
 * through the cache, then repeats 200 times a stopping evaluation and the resolution of "SiO2".
 * Each stopping value must equal a reference computed once on the main thread before any thread
 * starts. Every thread must also get the same cached set pointer.
 */
#include "core/vorn/kernel/CrossSections.h"
#include "core/vorn/kernel/Nuclides.h"
#include "core/vorn/kernel/StoppingCalculator.h"
#include "core/vorn/kernel/StoppingCurveFile.h"
#include "tests/core/vorn/kernel/TempFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vorn::kernel {
namespace {

using testing::TempFile;

// The engine's workers share one calculator and table and the curve cache.
TEST(KernelConcurrency, SharedTablesCacheAndRegistryServeManyThreads) {
  const TempFile file("shared.toml", "entries = [{ projectile = 'He', target = 'Si', energies = [0, 4000], values = [0, 80] }]\n");
  const StoppingTable table;
  const StoppingCalculator calculator(table, nullptr);
  const StoppingOptions options;
  const double reference =
      calculator.stopping_element({2, 4.0026, 2000}, 14, 27.977, options, StoppingIndex::Total);

  // Atomic because every thread may increment it at once; a plain int would be a data race.
  std::atomic<int> mismatches{0};
  // Each thread writes only its own slot, so the vector needs no lock; the slots are read only
  // after every join.
  std::vector<const StoppingCurveSet*> sets(6, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < sets.size(); ++t) {
    threads.emplace_back([&, t] {
      sets[t] = loadStoppingCurveSetCached(file.path());
      for (int i = 0; i < 200; ++i) {
        if (calculator.stopping_element({2, 4.0026, 2000}, 14, 27.977, options, StoppingIndex::Total) != reference) {
          ++mismatches;
        }
        // The resolution of SiO2 holds the three silicon isotopes and three more entries for
        // oxygen, six in all.
        if (resolveNuclides("SiO2").size() != 6u) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Pointer equality shows that the cache handed out one set rather than parsing the file once per
  // thread.
  for (const StoppingCurveSet* set : sets) EXPECT_EQ(set, sets[0]);
  // The null check comes after the loop, so even if every thread got null (and so all compared
  // equal) the test still fails.
  ASSERT_NE(sets[0], nullptr);
}

}  // namespace
}  // namespace vorn::kernel
