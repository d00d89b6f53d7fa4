/*
 * Evaluates the two proton stopping forms over a target's twelve coefficients a[0..11]. The middle
 * range combines a low and a high term as low·high/(low+high); the high range is a polynomial in
 * ln(e)/e.
 */
#include "core/vorn/kernel/ProtonStopping.h"

#include <cmath>

namespace vorn::kernel {

double protonStoppingMiddleRange(const double* a, double e) {
  // Powers of e share one logarithm.
  const double logE = std::log(e);
  const double low = a[0] * std::exp(a[1] * logE) + a[2] * std::exp(a[3] * logE);
  const double high = (a[4] * std::exp(-a[5] * logE)) * std::log(a[6] / e + a[7] * e);
  const double sum = low + high;
  // Returns 0 rather than dividing by a zero sum.
  if (sum == 0.0) return 0.0;
  return low * high / sum;
}

double protonStoppingHighRange(const double* a, double e) {
  const double x = std::log(e) / e;
  return a[8] + a[9] * x + a[10] * x * x + a[11] / x;
}

}  // namespace vorn::kernel
