/*
 * Holds the reaction section as typed fields that ReactionConfig::data() fills; the initialisers
 * match the section's defaults, so a value-initialised record equals an unchanged section.
 */
#pragma once

#include "core/vorn/EngineEnums.h"

#include <cstdint>
#include <string>

namespace vorn {

// Typed snapshot of the reaction section.
struct ReactionConfigData {
    ReactionMode mode = ReactionMode::ElasticProjectile;
    std::string selectedEntry;
    std::string ejectile;
    std::string residual;
    double qValueKeV = 0.0;
    bool useSecondaryBranch = false;
    std::int32_t selectedProductChargeState = 0;
    std::int32_t selectedGroup = 0;
    GroupHandling groupHandling = GroupHandling::Single;
    KinematicsSolutionMode kinematicsSolutionMode = KinematicsSolutionMode::NonRelativistic;
};

}  // namespace vorn
