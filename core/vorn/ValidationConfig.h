#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/ValidationConfigData.h"

namespace vorn {

// Three flags that the configuration file carries. The file reader validates
// every section strictly whatever Strict says.
class ValidationConfig : public dorvane::ConfigBase {
public:
    ValidationConfig();

    ValidationConfigData data() const;

protected:
    void defineDefaults() override;
    void defineRules() override;
};

}  // namespace vorn
