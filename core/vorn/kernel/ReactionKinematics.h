#pragma once

namespace vorn::kernel {

// Product energies (keV) of the two branches of a two-body reaction, the
// larger valid one first; a value counts only when its flag is set.
struct ReactionKinematics {
  double primary = 0.0;
  double secondary = 0.0;
  bool primaryValid = false;
  bool secondaryValid = false;
};

}  // namespace vorn::kernel
