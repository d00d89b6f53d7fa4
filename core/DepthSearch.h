#pragma once

#include <functional>
#include <vector>

namespace dorvane {

// Searches along a layer's normalised depth (0 the top, 1 the bottom) that
// run to the precision of a double: until the bracket is as narrow as the
// rounding of a depth there, or has taken more steps than halving any
// bracket in the layer to neighbouring doubles takes (subnormal depths
// included), which also ends a search of a function that gives no finite
// number.

// The root of `f` between `lo` and `hi`, where `f` is monotone and its
// values `flo` and `fhi` at the ends have opposite signs, by Brent's method
// (a few steps for a simple root, never more than halving would take): of
// the two ends of the last bracket, the one where `f` is nearer 0.
double rootBetween(const std::function<double(double)>& f, double lo, double hi, double flo, double fhi);

// The depths at which `f` is least near each local minimum of its values
// `values` at the ascending depths `depths`: every depth whose value is no
// higher than its neighbour above and below its neighbour beneath (a run of
// equal values counts once, at its deepest end; the bottom's neighbour
// beneath is taken as higher) is refined between its two neighbours by
// golden-section search. A function that varies between samples by more
// than a local minimum shows can hide a dip there: a caller that knows where
// its function turns or crosses 0 samples those depths too.
std::vector<double> refinedMinima(const std::function<double(double)>& f, const std::vector<double>& depths,
                                  const std::vector<double>& values);

}  // namespace dorvane
