#pragma once

#include <vector>

#include "platform/vessik/Problem.h"

namespace vessik {

// Picks where a single-point method begins: the caller's start points are
// scored in one call and the best finite one wins. Without start points, or
// when none of them scores a finite value, small batches of random points
// from the box are tried until one is finite or a tenth of the budget is
// gone. value receives the score (+infinity when nothing finite was found).
std::vector<double> selectStart(Problem& problem, double& value);

}  // namespace vessik
