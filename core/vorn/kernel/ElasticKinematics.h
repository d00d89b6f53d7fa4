#pragma once

namespace vorn::kernel {

// Kinematic factors (scattered over incident energy) of the two branches of an
// elastic collision; a value counts only when its flag is set.
struct ElasticKinematics {
  double primary = 0.0;
  double secondary = 0.0;
  bool primaryValid = false;
  bool secondaryValid = false;
};

}  // namespace vorn::kernel
