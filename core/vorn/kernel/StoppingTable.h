#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn::kernel {

// The built-in per-element coefficient table of the Ziegler-Biersack stopping
// formulas: row z is the element with atomic number z (1..92), row 0 is zeros
// and row 93 holds the ionisation-fraction and energy grids. Immutable after
// construction, so one instance serves every thread.
class StoppingTable {
 public:
  static constexpr std::size_t kRows = 94;
  static constexpr std::size_t kColumns = 55;
  static constexpr std::size_t kGridRow = 93;

  // Column layout of the element rows.
  static constexpr std::size_t kFermiVelocityColumn = 7;
  static constexpr std::size_t kProtonFirstColumn = 9;  // A1..A12 in 9..20
  static constexpr std::size_t kScreeningFirstColumn = 22;  // over the ionisation grid, 22..39
  static constexpr std::size_t kScreeningLastColumn = 39;
  static constexpr std::size_t kCorrectionFirstColumn = 41;  // over the energy grid, 41..54
  static constexpr std::size_t kCorrectionLastColumn = 54;

  StoppingTable();

  // The entry, or 0 outside the table.
  double at(std::uint64_t z, std::uint64_t column) const;
  // Row z (z < kRows) as a contiguous array of kColumns values.
  const double* row(std::size_t z) const { return m_values[z].data(); }

  // Quantities derived from the table and from Z once, so that a stopping
  // evaluation does not repeat them. Valid for z < kRows.
  double zPow023(std::size_t z) const { return m_zPow023[z]; }
  double zPow06667(std::size_t z) const { return m_zPow06667[z]; }
  double zPow033333(std::size_t z) const { return m_zPow033333[z]; }
  // Proton stopping at 10 keV/u from the table's coefficients, the anchor of
  // the low-energy scaling.
  double protonStoppingAt10(std::size_t z) const { return m_protonAt10[z]; }

 private:
  std::array<std::array<double, kColumns>, kRows> m_values{};
  std::array<double, kRows> m_zPow023{};
  std::array<double, kRows> m_zPow06667{};
  std::array<double, kRows> m_zPow033333{};
  std::array<double, kRows> m_protonAt10{};
};

}  // namespace vorn::kernel
