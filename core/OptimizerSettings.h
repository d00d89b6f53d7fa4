#pragma once

#include "config/ValidationReport.h"
#include "platform/vessik/DefaultSettings.h"

#include <string>

namespace dorvane {

class InputConfig;

// The algorithm's defaults overlaid with what Optimizer.Methods names for it.
// Throws ConfigError for an integer setting beyond the optimiser's int.
vessik::Settings algorithmSettings(const InputConfig& config, const std::string& algorithm);

// Optimizer.Methods judged by the rules a run applies to its settings: one
// error per algorithm that a run would refuse, under the key
// "Methods.<algorithm>" with the run's message. Tables of names the
// optimiser does not know, and integers beyond its range (which the
// configuration reports itself), are left out.
ValidationReport checkOptimizerSettings(const InputConfig& config);

}  // namespace dorvane
