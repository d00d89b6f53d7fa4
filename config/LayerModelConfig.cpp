#include "config/LayerModelConfig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

LayerModelConfig::LayerModelConfig() : ConfigBase("Layers") {
    LayerModelConfig::defineDefaults();
    LayerModelConfig::defineRules();
    resetToDefaults();
}

void LayerModelConfig::defineDefaults() {
    defaults["NumberOfLayers"] = std::int64_t{1};
    defaults["Density"] = -1.0;
    defaults["MassDensity"] = -1.0;
    defaults["ThicknessPerLayer"] = std::vector<std::int64_t>{5000};
    defaults["ElementsPerLayer"] = std::vector<std::string>{"Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2"};
    defaults["N_sublayers"] = std::vector<std::int64_t>{1};
    defaults["Discretization_scaling"] = std::vector<std::string>{"Log"};
    defaults["Parameterization"] = std::vector<std::string>{"Erf-polynomial"};
    defaults["Parameterization_Degree"] = std::vector<std::int64_t>{0};
    defaults["UseLayerRoughness"] = std::vector<bool>{false};
    defaults["UseLayerPorosity"] = std::vector<bool>{false};
}

void LayerModelConfig::defineRules() {
    SettingRule boolList;
    boolList.type = SettingType::BoolList;
    SettingRule freeStringList;
    freeStringList.type = SettingType::StringList;
    freeStringList.description = "Layer composition strings";

    rules["NumberOfLayers"] = SettingRule::Int(1, 10000, "");
    rules["Density"] = SettingRule::Float(-1, 100000, "");
    rules["MassDensity"] = SettingRule::Float(-1, 100000, "");
    rules["ThicknessPerLayer"] = SettingRule::IntList(0, 1e12, "");
    rules["ElementsPerLayer"] = freeStringList;
    rules["N_sublayers"] = SettingRule::IntList(1, 10000, "");
    rules["Discretization_scaling"] = SettingRule::StringList({"Log", "Linear"}, "");
    rules["Parameterization"] = SettingRule::StringList({"Constant", "Polynomial", "Erf-polynomial"}, "");
    rules["Parameterization_Degree"] = SettingRule::IntList(0, 1e6, "");
    rules["UseLayerRoughness"] = boolList;
    rules["UseLayerPorosity"] = boolList;
}

namespace {
template <typename List>
void requireLayerCount(ValidationReport& report, const SettingMap& merged, const char* key, std::int64_t layers) {
    const auto& list = std::get<List>(merged.at(key));
    if (static_cast<std::int64_t>(list.size()) != layers) {
        report.addError("Layers", key, "Length must match NumberOfLayers.");
    }
}
}  // namespace

void LayerModelConfig::furtherCheck(ValidationReport& report, SettingMap& merged) {
    const std::int64_t layers = std::get<std::int64_t>(merged.at("NumberOfLayers"));
    requireLayerCount<std::vector<std::int64_t>>(report, merged, "ThicknessPerLayer", layers);
    requireLayerCount<std::vector<std::string>>(report, merged, "ElementsPerLayer", layers);
    requireLayerCount<std::vector<std::int64_t>>(report, merged, "N_sublayers", layers);
    requireLayerCount<std::vector<std::string>>(report, merged, "Discretization_scaling", layers);
    requireLayerCount<std::vector<std::string>>(report, merged, "Parameterization", layers);
    requireLayerCount<std::vector<std::int64_t>>(report, merged, "Parameterization_Degree", layers);
    requireLayerCount<std::vector<bool>>(report, merged, "UseLayerRoughness", layers);
    requireLayerCount<std::vector<bool>>(report, merged, "UseLayerPorosity", layers);
}

}  // namespace dorvane
