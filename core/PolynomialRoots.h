#pragma once

#include <vector>

namespace dorvane {

// The roots in the layer, 0 <= t <= 1, of the polynomial
// sum_k coefficients[k] t^k, ascending, each to the precision of a double.
// The layer is cut into pieces on each of which the polynomial is monotone
// or has no root, and every root is bracketed on its piece and narrowed
// until its bracket holds no double between its ends. The pieces come from
// halving the layer where bounds leave the sign of the value or of the
// slope in doubt, in time growing with the degree times the pieces: bounds
// from the sizes of the coefficients, few pieces where those do not cancel
// beyond what their sizes tell (a few hundred for a pseudo-random
// polynomial of degree 10,000), and where they do (an ill-conditioned
// polynomial, as the shifted Chebyshev ones), bounds from the first terms
// of the expansion about each piece's middle, each piece as costly as
// those terms. Where no bound tells the values from their rounding (the
// shifted Chebyshev polynomial of degree 100 in doubles), the pieces run
// between the polynomial's turning points, the roots of its derivative,
// found the same way from those of the next derivative down to a linear
// one, whose root is exact: in time growing with the square of the degree
// times the roots the derivatives have in the layer. A value's sign is
// told however small it is (a high power of a depth inside the layer), and
// where Horner's rounding leaves it in doubt, by the compensated scheme. A
// polynomial that is 0 everywhere, or has a coefficient that is no finite
// number, has none. Memory grows with the degree.
std::vector<double> polynomialRootsInLayer(const std::vector<double>& coefficients);

// The roots in the layer of the polynomial's derivative: where it turns.
std::vector<double> polynomialTurnsInLayer(const std::vector<double>& coefficients);

}  // namespace dorvane
