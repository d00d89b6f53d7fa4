/*
 * Builds the Ziegler-Biersack coefficient table once: the constructor copies the built-in
 * coefficients and precomputes, per row, the powers of Z and the proton stopping at 10 keV/u.
 */
#include "core/vorn/kernel/StoppingTable.h"

#include "core/vorn/kernel/ProtonStopping.h"

#include <cmath>

namespace vorn::kernel {
namespace {

constexpr double kCoefficients[StoppingTable::kRows][StoppingTable::kColumns] = {
#include "core/vorn/kernel/ZieglerBiersackCoefficients.inc"
};

}  // namespace

StoppingTable::StoppingTable() {
  for (std::size_t z = 0; z < kRows; ++z) {
    for (std::size_t c = 0; c < kColumns; ++c) m_values[z][c] = kCoefficients[z][c];
    const double zd = static_cast<double>(z);
    m_zPow023[z] = std::pow(zd, 0.23);
    m_zPow06667[z] = std::pow(zd, 0.6667);
    m_zPow033333[z] = std::pow(zd, 0.33333);
    m_protonAt10[z] = 0.0;
  }
  // Row 0 and the grid row 93 are skipped because they hold no element's proton coefficients; they
  // keep the 0 set above.
  for (std::size_t z = 1; z < kGridRow; ++z) {
    m_protonAt10[z] = protonStoppingMiddleRange(&m_values[z][kProtonFirstColumn], 10.0);
  }
}

double StoppingTable::at(std::uint64_t z, std::uint64_t column) const {
  if (z >= kRows || column >= kColumns) return 0.0;
  return m_values[z][column];
}

}  // namespace vorn::kernel
