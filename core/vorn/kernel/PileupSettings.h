#pragma once

#include "core/vorn/EngineEnums.h"

namespace vorn::kernel {

// The pile-up block of the calculation settings.
struct PileupSettings {
  PileupModel model = PileupModel::Fast;
  bool applyLiveTimeCorrection = false;  // stored with the block; pile-up does not read it
  double realTimeS = 0.0;
  double liveTimeS = 0.0;
  bool calculatePileup = false;
  double fudgeTimeUs = 0.4;  // resolving time of two pulses
};

}  // namespace vorn::kernel
