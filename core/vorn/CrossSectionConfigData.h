#pragma once

#include "core/vorn/CrossSectionEntryConfigData.h"
#include "core/vorn/EngineEnums.h"

#include <vector>

namespace vorn {

// Typed snapshot of the cross-section section; the parallel entry lists
// become one record per entry.
struct CrossSectionConfigData {
    bool angleFilterEnabled = true;
    double angleFilterHalfwidthDeg = 5.0;
    ElasticMode defaultElasticMode = ElasticMode::ScreenedRutherford;
    EntryMatchMode entryMatchMode = EntryMatchMode::BestPriority;
    bool allowEnergyExtrapolation = false;
    bool allowAngleInterpolation = true;
    ElasticMode fallbackElasticMode = ElasticMode::ScreenedRutherford;
    std::vector<CrossSectionEntryConfigData> entries;
};

}  // namespace vorn
