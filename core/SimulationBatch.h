#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/LayerParameters.h"
#include "core/SetupParameters.h"

namespace dorvane {

// One case: a setup and its layer stack from the surface inwards.
using SimulationBatchItem = std::pair<SetupParameters, std::vector<LayerParameters>>;
using SimulationBatch = std::vector<SimulationBatchItem>;

// One spectrum (counts by channel) per batch item. An entry holding NaN marks
// a failed case, an empty entry a case skipped after a stop.
using SimulatedSpectra = std::vector<std::vector<double>>;

// Per batch item, the partial spectrum of every element. Maps are shared with
// consumers and never changed once handed out; null = no map for the item.
using ElementalSpectra = std::vector<std::shared_ptr<const std::map<std::string, std::vector<double>>>>;
using ElementalSpectra32 = std::vector<std::shared_ptr<const std::map<std::string, std::vector<float>>>>;

}  // namespace dorvane
