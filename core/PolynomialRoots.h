#pragma once

#include <vector>

namespace dorvane {

// The roots in the layer, 0 <= t <= 1, of the polynomial
// sum_k coefficients[k] t^k, ascending, each to the precision of a double:
// between two turning points a polynomial is monotone, so every root there
// is bracketed and bisected until its bracket holds no double between its
// ends. The turning points are the roots of the derivative, found the same
// way down to a linear derivative, whose root is exact. A value's sign is
// told however small it is (a high power of a depth inside the layer), and
// where Horner's rounding leaves it in doubt, by the compensated scheme. A
// polynomial that is 0 everywhere, or has a coefficient that is no finite
// number, has none. Time grows with the square of the degree times the
// roots the derivatives have in the layer, and more where the
// derivatives' coefficients spread beyond a double's range of each other
// and are held as long doubles; memory with the degree.
std::vector<double> polynomialRootsInLayer(const std::vector<double>& coefficients);

// The roots in the layer of the polynomial's derivative: where it turns.
std::vector<double> polynomialTurnsInLayer(const std::vector<double>& coefficients);

}  // namespace dorvane
