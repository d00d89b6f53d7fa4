#pragma once

#include "core/ParameterizationBase.h"

namespace dorvane {

// f(t) = A (1 + a erf((t - b) / c)) (1 + sum_k poly_k t^k, k = 1 .. degree):
// a smoothed step of relative height a at depth b with width c, bent by a
// polynomial.
class ErfPolynomialParameterization : public ParameterizationBase {
public:
    ErfPolynomialParameterization(const std::string& name, int degree);

    // The layer's edges and the profile's least values near each local
    // minimum among 1,025 evenly spaced depths and the depths where its
    // factors turn or cross 0, refined between their neighbours; and the
    // one of those depths where it is largest in size.
    std::vector<double> judgedDepths() const override;
    // The product of the level A, the step 1 + a erf((t - b) / c) and the
    // polynomial (judgedPolynomialValue), each factor's error carried into
    // the product's: the step's from the rounding of a, b and c, of its
    // arithmetic and of erf's own.
    std::vector<JudgedValue> judgedValuesAt(const std::vector<double>& ts) const override;

protected:
    void updateParams() override;
    void updateBounds() override;
    double funcImpl(double t) const override;
    std::vector<double> funcImplEach(const std::vector<double>& ts) const override;

private:
    struct Coefficients {
        double amplitude;     // A
        double stepHeight;    // a
        double stepPosition;  // b
        double stepWidth;     // c
        std::vector<double> polynomial;  // poly_1 .. poly_degree
    };
    Coefficients coefficients() const;
    // erf((t - b) / c), or the sharp step where c is 0.
    static double stepAt(const Coefficients& coefficients, double t);
    // 1, poly_1 .. poly_degree: the polynomial factor's coefficients.
    static std::vector<double> polynomialOf(const Coefficients& coefficients);
    static double valueOf(const Coefficients& coefficients, double t);
    static JudgedValue judgedValueOf(const Coefficients& coefficients, const std::vector<double>& polynomial, double t);
};

}  // namespace dorvane
