#pragma once

#include "core/vorn/EngineEnums.h"

#include <cstdint>
#include <string>

namespace vorn {

// The reaction of a case. A value-initialised record is the default reaction,
// which tells the synthesis to take the reaction from the engine's reaction
// section instead.
struct RuntimeReaction {
    ReactionMode mode = ReactionMode::ElasticProjectile;
    std::string product;
    std::int32_t productZ = 0;          // below 1: not given
    double productMassAmu = 0.0;        // 0 or less: not given
    std::int32_t residualZ = 0;         // carried, not used by the kinematics
    double residualMassAmu = 0.0;
    double qValueKeV = 0.0;
    bool useSecondaryBranch = false;

    bool isDefault() const {
        return mode == ReactionMode::ElasticProjectile && product.empty() && productZ <= 0 && residualZ <= 0 &&
               !(productMassAmu > 0.0) && !(residualMassAmu > 0.0) && qValueKeV == 0.0 && !useSecondaryBranch;
    }
};

}  // namespace vorn
