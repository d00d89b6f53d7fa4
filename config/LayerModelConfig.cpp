#include "config/LayerModelConfig.h"

#include "config/LayerComposition.h"

#include <cstdint>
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
    freeStringList.entryNoun = "A layer's composition";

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
    // a layer has by default: the other layers keep theirs. A list that is
    // not as long as the count of layers gives each layer the default entry.
    for (const char* key : {"ThicknessPerLayer", "ElementsPerLayer", "N_sublayers", "Discretization_scaling",
                            "Parameterization", "Parameterization_Degree", "UseLayerRoughness", "UseLayerPorosity"}) {
        rules[key].badEntry = BadListEntry::LayerDefault;
        rules[key].countKey = "NumberOfLayers";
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

// The section refuses every piece the layer model would not read as an
// entry (one without a colon, without a species or with an amount that is no
// number), where the text is read. Returns whether the composition names any
// species at all: a layer without one has nothing to simulate, and every
// point of a fit would fail on it.
bool checkComposition(ValidationReport& report, const std::string& composition, std::size_t layer) {
    const LayerComposition read(composition);
    for (const LayerComposition::Piece& piece : read.pieces()) {
        if (!piece.isEntry()) {
            report.addError("Layers", "ElementsPerLayer", "Layer " + std::to_string(layer + 1) + ": " + piece.fault);
        }
    }
    return !read.pieces().empty();
}

// "2", "2 and 5", "2, 5 and 7 to 9": layer numbers from 1, ascending.
std::string layerNumbersText(const std::vector<std::size_t>& layers) {
    std::vector<std::string> runs;
    for (std::size_t first = 0; first < layers.size();) {
        std::size_t last = first;
        while (last + 1 < layers.size() && layers[last + 1] == layers[last] + 1) ++last;
        const std::string from = std::to_string(layers[first] + 1);
        if (last == first) {
            runs.push_back(from);
        } else if (last == first + 1) {
            runs.push_back(from);
            runs.push_back(std::to_string(layers[last] + 1));
        } else {
            runs.push_back(from + " to " + std::to_string(layers[last] + 1));
        }
        first = last + 1;
    }
    std::string text;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        if (index > 0) text += index + 1 == runs.size() ? " and " : ", ";
        text += runs[index];
    }
    return text;
}
}  // namespace

void LayerModelConfig::checkOwnValue(const std::string& key, const SettingValue& value, std::size_t firstEntry,
                                     ValidationReport& report) const {
    if (key != "ElementsPerLayer") return;
    const auto* compositions = std::get_if<std::vector<std::string>>(&value);
    if (compositions == nullptr) return;
    std::vector<std::size_t> withoutSpecies;
    for (std::size_t index = 0; index < compositions->size(); ++index) {
        if (!checkComposition(report, (*compositions)[index], firstEntry + index)) {
            withoutSpecies.push_back(firstEntry + index);
        }
    }
    if (withoutSpecies.empty()) return;
    // One finding for them all: a count raised by thousands adds as many empty layers.
    const bool one = withoutSpecies.size() == 1;
    report.addError("Layers", key,
                    (one ? "Layer " : "Layers ") + layerNumbersText(withoutSpecies) + (one ? " has" : " have") +
                        " no species; " + LayerComposition::kWhatAnEntryIs);
}

void LayerModelConfig::furtherCheck(ValidationReport& report, SettingMap& merged) {
    const std::set<std::string> refused = report.errorKeys();
    const std::int64_t layers = std::get<std::int64_t>(merged.at("NumberOfLayers"));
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
