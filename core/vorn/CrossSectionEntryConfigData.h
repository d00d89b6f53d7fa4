#pragma once

#include "core/vorn/EngineEnums.h"

#include <cstdint>
#include <string>

namespace vorn {

// One tabulated cross-section entry: its data file and what the file describes.
struct CrossSectionEntryConfigData {
    bool enabled = false;
    std::string id;
    CrossSectionEntryKind kind = CrossSectionEntryKind::Elastic;
    std::string projectile;
    std::string target;
    std::string ejectile;
    std::string residual;
    CrossSectionRepresentation representation = CrossSectionRepresentation::Differential;
    double thetaDeg = 170.0;
    double angleToleranceDeg = 5.0;
    double eminKeV = 0.0;
    double emaxKeV = 0.0;
    std::string file;
    std::string source;
    std::int32_t priority = 0;
    double qValueKeV = 0.0;
};

}  // namespace vorn
