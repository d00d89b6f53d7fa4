#pragma once

#include <array>
#include <cstdint>

namespace vorn::kernel {

// User coefficients for one target element.
struct StoppingParamsRecord {
  static constexpr std::int32_t kProtonForm = 1;  // c2..c13 are A1..A12; c0 / e^c1 adds below 10 keV/u
  static constexpr std::int32_t kTwoTermFit = 2;  // a two-term fit in MeV/u for every projectile

  double electronicScale = 1.0;
  std::int32_t kind = 0;
  std::array<double, 14> coefficients{};
};

// User coefficients for the target elements Z = 1..92, in order of Z.
struct StoppingParams {
  std::array<StoppingParamsRecord, 92> records{};

  // The record of target z, or null when z has none.
  const StoppingParamsRecord* forTarget(int z) const {
    return (z >= 1 && z <= 92) ? &records[static_cast<std::size_t>(z - 1)] : nullptr;
  }
};

}  // namespace vorn::kernel
