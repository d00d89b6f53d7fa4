#pragma once

// Atomic masses (u) from the AME2020 evaluation, for tests that fix masses
// without the species tables.
namespace vorn::kernel::testing {

constexpr double kH1 = 1.00782503223;
constexpr double kH2 = 2.01410177812;
constexpr double kHe4 = 4.00260325413;
constexpr double kLi7 = 7.0160034366;
constexpr double kC12 = 12.0;
constexpr double kO16 = 15.99491461957;
constexpr double kSi28 = 27.97692653465;
constexpr double kSi29 = 28.97649466490;
constexpr double kSi30 = 29.973770136;
constexpr double kAu197 = 196.96656879;

}  // namespace vorn::kernel::testing
