#pragma once

#include <cstdint>
#include <string>

namespace vorn::kernel {

// One nuclide of a resolved species with its share of the species.
struct ResolvedNuclide {
  std::int32_t z = 0;
  double massAmu = 0.0;
  double fraction = 0.0;
  std::string name;     // isotope name, e.g. "Si-28"
  std::string element;  // element symbol
};

}  // namespace vorn::kernel
