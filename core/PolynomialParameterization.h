#pragma once

#include "core/ParameterizationBase.h"

namespace dorvane {

// f(t) = sum_k Poly_k t^k for k = 0 .. degree.
class PolynomialParameterization : public ParameterizationBase {
public:
    PolynomialParameterization(const std::string& name, int degree);

    // The layer's edges and the roots of the derivative between them.
    std::vector<double> judgedDepths() const override;
    // judgedPolynomialValue of the coefficients.
    std::vector<JudgedValue> judgedValuesAt(const std::vector<double>& ts) const override;

protected:
    void updateParams() override;
    void updateBounds() override;
    double funcImpl(double t) const override;
    std::vector<double> funcImplEach(const std::vector<double>& ts) const override;

private:
    // Poly_0 .. Poly_degree.
    std::vector<double> coefficients() const;

    // Their names, made once: a fit judges and simulates the profile of
    // every candidate.
    std::vector<std::string> m_coefficientNames;
};

}  // namespace dorvane
