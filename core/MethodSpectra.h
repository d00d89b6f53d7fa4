#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorvane {

// Simulated spectrum of one parameter set, by measurement-method name.
using MethodSpectra = std::unordered_map<std::string, std::vector<double>>;

// Per-element spectra of one parameter set, by measurement-method name. The
// element maps are shared with the simulator that made them and never change.
using ElementMap32 = std::map<std::string, std::vector<float>>;
using MethodElementalSpectra = std::unordered_map<std::string, std::shared_ptr<const ElementMap32>>;

}  // namespace dorvane
