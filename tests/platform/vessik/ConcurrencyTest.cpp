/*
 * Checks that six vessik algorithms give the same results whether run one after another or all at
 * once on separate threads. Each run builds its own Minimizer over a three-variable box with seed
 * 99 and an evaluation limit of 1500. A sequential pass fills the reference results, and a
 * parallel pass fills a vector indexed by algorithm. The two are then compared field by field with
 * exact equality.
 */
#include "platform/vessik/Minimizer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/platform/vessik/VessikTestFunctions.h"

namespace {

// Minimisers running at once on different threads share nothing: each gives
// exactly what it gives when run alone.
TEST(VessikConcurrency, SimultaneousMinimisersMatchTheirSequentialRuns) {
  const std::vector<std::string> algorithms = {"L-BFGS-B", "L-BFGS", "Nelder-Mead", "DA", "CMAES", "BIPOP_aCMAES"};
  auto run = [](const std::string& algorithm) {
    auto objective = [](const std::vector<std::vector<double>>& rows, void*) {
      std::vector<double> values;
      // The x[0] * x[1] term makes the variables interact, so the problem does not split into
      // separate one-variable searches.
      for (const auto& x : rows) values.push_back(vessik_test::shiftedSphere(x, {0.3, -0.4, 0.5}) + x[0] * x[1]);
      return values;
    };
    vessik::Minimizer m(objective, std::vector<std::pair<double, double>>(3, {-2.0, 2.0}), {}, nullptr, {},
                        algorithm, 0.0, 1500, 99, vessik::DefaultSettings().getDefaultSettings(algorithm));
    return m.optimize();
  };
  std::vector<VessikResult> sequential;
  for (const auto& a : algorithms) sequential.push_back(run(a));

  // Sized up front so that each thread writes only to its own slot k and no element is shared
  // between threads.
  std::vector<VessikResult> parallel(algorithms.size());
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < algorithms.size(); ++k)
    threads.emplace_back([&, k] { parallel[k] = run(algorithms[k]); });
  for (auto& t : threads) t.join();

  for (std::size_t k = 0; k < algorithms.size(); ++k) {
    SCOPED_TRACE(algorithms[k]);
    // Exact equality rather than a tolerance: any state shared between concurrent minimisers, such
    // as a common random generator, would show up here as a differing point, value or count.
    EXPECT_EQ(parallel[k].xbest, sequential[k].xbest);
    EXPECT_EQ(parallel[k].fbest, sequential[k].fbest);
    EXPECT_EQ(parallel[k].nfev, sequential[k].nfev);
  }
}

}  // namespace
