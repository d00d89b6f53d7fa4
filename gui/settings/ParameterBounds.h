#pragma once

// Default bounds of the fit parameters that the settings dialog offers when
// it rebuilds its parameter table.

#include <string>
#include <utility>
#include <vector>

namespace dorvane {

class InputConfig;

struct ParameterBound {
    std::string name;
    double lower = 0.0;
    double upper = 0.0;
};

// The bounds of one setup parameter (setup name such as "particlesSr") whose
// start value is value. Quantities that scale with the value get +-10 %; a
// start value of 0 gives [0, 1] and a negative one keeps lower below upper,
// so no default range is ever empty or upside down.
std::pair<double, double> setupParameterBounds(const std::string& setupName, double value);

// Every method's setup parameters (methods in byte order), then the layer
// model's parameters (by name) with the model's bounds.
std::vector<ParameterBound> get_parameter_bounds(const InputConfig& config);

}  // namespace dorvane
