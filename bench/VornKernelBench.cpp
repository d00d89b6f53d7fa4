// Cost of the kernel calls that the spectrum synthesis makes per slab:
// stopping in a layer and the averaged cross section. Prints nanoseconds per
// call measured in this run, single-threaded.
#include "core/vorn/kernel/CrossSections.h"
#include "core/vorn/kernel/Nuclides.h"
#include "core/vorn/kernel/StoppingCalculator.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

vorn::kernel::Layer layerOf(const std::string& species) {
  vorn::kernel::Layer layer;
  // Copies z, massAmu and fraction of each resolved nuclide, in the order resolveNuclides returns
  // them.
  for (const auto& n : vorn::kernel::resolveNuclides(species)) layer.isotopes.push_back({n.z, n.massAmu, n.fraction});
  layer.thickness = 1000.0;
  return layer;
}

template <typename F>
double nanosecondsPerCall(int calls, F&& f) {
  // Adding each result to a volatile sink keeps the calls from being dropped as unused work; the
  // result is the mean over all calls, so calls must be positive.
  volatile double sink = 0.0;
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) sink = sink + f(i);
  const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
  return elapsed.count() / calls;
}

}  // namespace

int main() {
  using namespace vorn::kernel;
  // Built once, outside every timed loop, so their construction is not part of any measurement.
  const StoppingTable table;
  const StoppingCalculator calculator(table, nullptr);
  // Each printed figure is the mean of one run of 200000 calls, not the best of several.
  const int calls = 200000;

  for (StoppingMode mode : {StoppingMode::ZieglerBiersack, StoppingMode::AndersenZiegler, StoppingMode::ZBKKK}) {
    StoppingOptions options;
    options.mode = mode;
    for (const char* species : {"Si", "Au", "SiO2"}) {
      const Layer layer = layerOf(species);
      const double ns = nanosecondsPerCall(calls, [&](int i) {
        // The third field cycles from 500 to 1999 as i grows, so successive calls do not repeat
        // one input.
        const Projectile he{2, 4.0026, 500.0 + (i % 1500)};
        return calculator.stopping_layer(he, layer, options, StoppingIndex::Total);
      });
      std::printf("stopping_layer mode %u He in %-5s %6.1f ns/call (%zu nuclides)\n",
                  static_cast<unsigned>(mode), species, ns, layer.isotopes.size());
    }
  }

  for (auto weighting : {vorn::CrossSectionWeighting::Fast, vorn::CrossSectionWeighting::Accurate}) {
    const double ns = nanosecondsPerCall(calls, [&](int i) {
      // e runs from 1000 to 1999, and the second energy is always 1 below it.
      const double e = 1000.0 + (i % 1000);
      return averageDifferentialCrossSectionCm2PerSr(2, 4.0026, 79, 196.9666, e, e - 1.0, 3.0, 165.0,
                                                     vorn::ScreeningModel::Andersen, weighting, nullptr);
    });
    std::printf("averaged cross section (%s, with spread) %6.1f ns/call\n",
                weighting == vorn::CrossSectionWeighting::Fast ? "Fast" : "Accurate", ns);
  }
  return 0;
}
