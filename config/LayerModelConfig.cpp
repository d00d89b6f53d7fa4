#include "config/LayerModelConfig.h"

#include "config/CLocaleNumber.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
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
    // A layer whose entry a file gives wrong keeps its place, with the entry
    // a layer has by default; a composition is text to correct, not to replace.
    for (const char* key : {"ThicknessPerLayer", "N_sublayers", "Discretization_scaling", "Parameterization",
                            "Parameterization_Degree", "UseLayerRoughness", "UseLayerPorosity"}) {
        rules[key].badEntry = BadListEntry::LayerDefault;
    }
}

namespace {
// The layer model reads every per-layer list as a flat list of one kind; a
// nested list passes the int-list rule but would break it.
//
// A value its own rule refused has been reported; the check then sees the
// stored list, whose length says nothing about the refused one.
template <typename List>
void requireLayerCount(ValidationReport& report, const SettingMap& merged, const char* key, std::int64_t layers,
                       const std::set<std::string>& refused) {
    if (refused.count(key) != 0) return;
    const auto* list = std::get_if<List>(&merged.at(key));
    if (list == nullptr) {
        report.addError("Layers", key, std::string("Expected a flat list with one entry per layer for key '") + key +
                                           "'.");
    } else if (static_cast<std::int64_t>(list->size()) != layers) {
        report.addError("Layers", key, "Length must match NumberOfLayers.");
    }
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A composition is "Name:amount" pieces separated by commas. The layer model
// would skip a piece without a colon and stop the whole fit on an amount that
// is no number, so both are refused here, where the text is read.
void checkComposition(ValidationReport& report, const std::string& composition, std::size_t layer) {
    std::size_t start = 0;
    while (start <= composition.size()) {
        std::size_t comma = composition.find(',', start);
        if (comma == std::string::npos) comma = composition.size();
        const std::string piece = trimmed(composition.substr(start, comma - start));
        start = comma + 1;
        if (piece.empty()) continue;
        const std::string where = "Layer " + std::to_string(layer + 1) + ": '" + piece + "' ";
        const std::size_t colon = piece.find(':');
        if (colon == std::string::npos || trimmed(piece.substr(0, colon)).empty()) {
            report.addError("Layers", "ElementsPerLayer", where + "must be written as Element:amount.");
            continue;
        }
        const std::optional<double> amount = wholeNumber(piece.substr(colon + 1));
        if (!amount || !std::isfinite(*amount) || *amount < 0.0) {
            report.addError("Layers", "ElementsPerLayer", where + "needs a finite, non-negative amount.");
        }
    }
}
}  // namespace

void LayerModelConfig::furtherCheck(ValidationReport& report, SettingMap& merged) {
    const std::set<std::string> refused = report.errorKeys();
    const std::int64_t layers = std::get<std::int64_t>(merged.at("NumberOfLayers"));
    if (const auto* compositions = std::get_if<std::vector<std::string>>(&merged.at("ElementsPerLayer"))) {
        for (std::size_t layer = 0; layer < compositions->size(); ++layer) {
            checkComposition(report, (*compositions)[layer], layer);
        }
    }
    requireLayerCount<std::vector<std::int64_t>>(report, merged, "ThicknessPerLayer", layers, refused);
    requireLayerCount<std::vector<std::string>>(report, merged, "ElementsPerLayer", layers, refused);
    requireLayerCount<std::vector<std::int64_t>>(report, merged, "N_sublayers", layers, refused);
    requireLayerCount<std::vector<std::string>>(report, merged, "Discretization_scaling", layers, refused);
    requireLayerCount<std::vector<std::string>>(report, merged, "Parameterization", layers, refused);
    requireLayerCount<std::vector<std::int64_t>>(report, merged, "Parameterization_Degree", layers, refused);
    requireLayerCount<std::vector<bool>>(report, merged, "UseLayerRoughness", layers, refused);
    requireLayerCount<std::vector<bool>>(report, merged, "UseLayerPorosity", layers, refused);
}

}  // namespace dorvane
