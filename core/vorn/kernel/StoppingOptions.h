#pragma once

#include <cstdint>
#include <string>

namespace vorn::kernel {

class StoppingCurveSet;

enum class StoppingMode : std::uint32_t { AndersenZiegler = 0, ZieglerBiersack = 1, ZBKKK = 2, Tabulated = 3 };

enum class StoppingIndex : std::int32_t { Electronic = 0, Nuclear = 1, Total = 2 };

// How a stopping calculator evaluates one query.
struct StoppingOptions {
  StoppingMode mode = StoppingMode::ZieglerBiersack;
  // Exactly 1 applies a layer's stoppingCorrection.
  std::uint32_t useCompoundCorrection = 0;
  // The index the caller queries by default; the calculator takes the index per call.
  StoppingIndex defaultIndex = StoppingIndex::Total;
  // Curve file behind `curves`, kept for the caller's reference.
  std::string stoppingDataFile;
  // Curves of the Tabulated mode; not owned, may be null.
  const StoppingCurveSet* curves = nullptr;
};

}  // namespace vorn::kernel
