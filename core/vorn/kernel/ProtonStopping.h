#pragma once

namespace vorn::kernel {

// Proton electronic stopping (eV per 1e15 atoms/cm2) from the twelve
// coefficients A1..A12 of a target, e in keV/u. The middle-range form holds
// from 10 keV/u to 10 MeV/u, the high-range form above.
double protonStoppingMiddleRange(const double* a, double e);
double protonStoppingHighRange(const double* a, double e);

}  // namespace vorn::kernel
