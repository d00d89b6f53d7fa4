#pragma once

#include "core/ParameterizationBase.h"

namespace dorvane {

// f(t) = Cons.
class ConstantParameterization : public ParameterizationBase {
public:
    explicit ConstantParameterization(const std::string& name);

protected:
    void updateParams() override;
    void updateBounds() override;
    double funcImpl(double t) const override;
    std::vector<double> funcImplEach(const std::vector<double>& ts) const override;
};

}  // namespace dorvane
