/*
 * Builds the default bound table that the settings dialog offers. setupParameterBounds picks one
 * range for a setup parameter. get_parameter_bounds pairs every method named in the IBA "Methods"
 * table with each setup parameter name, taking start values from get_all_parameters, and then
 * appends the layer model's bounds.
 */
#include "gui/settings/ParameterBounds.h"

#include "config/InputConfig.h"
#include "core/FitParameters.h"
#include "core/LayerModel.h"

#include <algorithm>
#include <map>

namespace dorvane {

std::pair<double, double> setupParameterBounds(const std::string& setupName, double value) {
    if (setupName == "calibrationOffset") return {-20.0, 20.0};
    if (setupName == "calibrationQuadratic") return {0.0, 0.01};
    if (setupName == "fwhm") return {5.0, 50.0};
    if (setupName == "beamSpread") return {0.0, 50.0};
    // Under the ±10 % rule a zero start value would give the empty range [0, 0].
    if (value == 0.0) return {0.0, 1.0};
    const double a = 0.9 * value;
    const double b = 1.1 * value;
    // min and max keep lower first for negative values: -5 gives a = -4.5 and b = -5.5, so the
    // range is [-5.5, -4.5].
    return {std::min(a, b), std::max(a, b)};
}

std::vector<ParameterBound> get_parameter_bounds(const InputConfig& config) {
    std::map<std::string, double> defaults;
    for (const auto& [name, value] : get_all_parameters(config)) defaults.emplace(name, value);

    std::vector<std::string> methods;
    if (const auto* value = config.iba.getPtr("Methods")) {
        if (const auto* table = std::get_if<std::shared_ptr<SettingTable>>(value); table != nullptr && *table) {
            for (const auto& entry : (*table)->map) methods.push_back(entry.first);
        }
    }
    // Sorting gives byte order whatever order the table's map yields.
    std::sort(methods.begin(), methods.end());

    std::vector<ParameterBound> bounds;
    for (const std::string& method : methods) {
        for (const std::string& setupName : setupParameterNames()) {
            const std::string name = method + "_" + setupName;
            const auto found = defaults.find(name);
            // A name with no start value is bounded as a zero start: [0, 1], unless setupName has
            // fixed bounds.
            const auto [lower, upper] = setupParameterBounds(setupName, found == defaults.end() ? 0.0 : found->second);
            bounds.push_back({name, lower, upper});
        }
    }

    const LayerModel model(config.layers);
    // Copying into a std::map orders the layer bounds by name and keeps only the first entry of a
    // repeated name.
    std::map<std::string, std::pair<double, double>> layerBounds(model.bounds.begin(), model.bounds.end());
    for (const auto& [name, range] : layerBounds) bounds.push_back({name, range.first, range.second});
    return bounds;
}

}  // namespace dorvane
