#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/CrossSectionConfigData.h"

namespace vorn {

// The cross-section policy and the tabulated entries. The entries are stored
// as sixteen parallel lists of NumberOfEntries elements each; to change them
// consistently, set NumberOfEntries and all lists in one call.
class CrossSectionConfig : public dorvane::ConfigBase {
public:
    CrossSectionConfig();

    // Throws std::runtime_error naming the list when a list holds fewer
    // elements than NumberOfEntries (a non-strict set can store such a state).
    CrossSectionConfigData data() const;

protected:
    void defineDefaults() override;
    void defineRules() override;
    // Every entry list must hold NumberOfEntries elements.
    void furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) override;
};

}  // namespace vorn
