#pragma once

#include "core/ParameterizationBase.h"

namespace dorvane {

// f(t) = Cons.
class ConstantParameterization : public ParameterizationBase {
public:
    explicit ConstantParameterization(const std::string& name);

    // The top of the layer: the value is the same at every depth.
    std::vector<double> judgedDepths() const override;
    // Cons, within the rounding of its reading.
    std::vector<JudgedValue> judgedValuesAt(const std::vector<double>& ts) const override;

protected:
    void updateParams() override;
    void updateBounds() override;
    double funcImpl(double t) const override;
    std::vector<double> funcImplEach(const std::vector<double>& ts) const override;
};

}  // namespace dorvane
