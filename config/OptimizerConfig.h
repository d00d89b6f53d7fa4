#pragma once

#include "config/ConfigBase.h"

#include <string>
#include <vector>

namespace dorvane {

// The bound-handling strategies "bound_strategy" may name, in the order the
// desktop program offers them. Nothing here checks the setting against them.
extern const std::vector<std::string> kBoundStrategies;

// The hyper-parameters of every optimisation algorithm a pipeline may name.
class OptimizerConfig : public ConfigBase {
public:
    OptimizerConfig();

protected:
    void defineDefaults() override;
    void defineRules() override;
    // Refuses each hyper-parameter a fit cannot use on its own, or that sizes
    // more than a fit holds together with the algorithm's other settings:
    // that one keeps the value the section holds, while the rest of the table
    // is taken.
    void furtherCheck(ValidationReport& report, SettingMap& merged) override;
};

}  // namespace dorvane
