#pragma once

#include "core/ParameterizationBase.h"

#include <cmath>
#include <vector>

namespace dorvane {

// The value of sum_k coefficients[k] t^k the way the depth profiles work
// it out: each power of t from the one before, times its coefficient,
// added up from the constant on. The fit and the simulation take this one.
double powerSumValue(const std::vector<double>& coefficients, double t);

// Horner's scheme of the coefficients from `first` up to `end` (t^0 first)
// compensated by error-free transformations: each product's and sum's
// rounding is worked out exactly and added up in a second Horner sum, which
// makes the value as precise as twice a double's precision would: within
// u |p(t)| + gamma_2n^2 sum_k |c_k| |t|^k of the exact one (Graillat,
// Langlois and Louvet), u half a unit in the last place, a subnormal loss
// per operation aside.
// Of any binary floating type: a double's, or one of a wider range for a
// polynomial whose derivatives' coefficients a double cannot hold.
template <typename Real>
Real compensatedHornerValue(const Real* first, const Real* end, Real t) {
    if (first == end) return Real(0);
    Real sum = *--end;
    Real correction = 0;
    while (end != first) {
        const Real coefficient = *--end;
        const Real product = sum * t;
        const Real productError = std::fma(sum, t, -product);
        const Real next = product + coefficient;
        const Real behind = next - product;
        const Real sumError = (product - (next - behind)) + (coefficient - behind);
        sum = next;
        correction = correction * t + (productError + sumError);
    }
    return sum + correction;
}

// The same value at a depth of the layer (0 <= t <= 1) as the check of
// negative profiles judges it. The power sum carries its running rounding
// bound; where that leaves the sum above 0 it is taken as it is, and
// elsewhere Horner's scheme compensated by error-free transformations works
// the value out as precisely as twice a double's precision would, so that
// an ill-conditioned polynomial (coefficients of 1e11 adding up to -0.4) is
// judged by what its coefficients make it, not by what adding them up in
// doubles loses. Its rounding is that of the coefficients as the project
// writes them, half a unit in the last place of each times its power of t,
// and that of the evaluation it comes from. A sum that is no finite number
// is the value as it stands.
ParameterizationBase::JudgedValue judgedPolynomialValue(const std::vector<double>& coefficients, double t);

}  // namespace dorvane
