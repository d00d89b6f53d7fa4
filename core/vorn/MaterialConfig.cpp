#include "core/vorn/MaterialConfig.h"

#include "core/species/SpeciesFormula.h"
#include "core/species/SpeciesFormulaError.h"
#include "core/vorn/EnumText.h"
#include "core/vorn/SectionValues.h"
#include "core/vorn/SpectrumSynthesis.h"
#include "core/vorn/kernel/Nuclides.h"

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace vorn {

using dorvane::SettingRule;
using dorvane::SettingValue;
using namespace sectionvalues;

MaterialConfig::MaterialConfig(std::string sectionName, bool isFoil)
    : ConfigBase(std::move(sectionName)), isFoil(isFoil) {
    MaterialConfig::defineDefaults();
    MaterialConfig::defineRules();
    resetToDefaults();
}

void MaterialConfig::defineDefaults() {
    defaults = {
        {"ThicknessUnit", enumName(ThicknessUnit::Atoms1e15PerCm2)},
        {"NumberOfLayers", std::int64_t{0}},
        {"ThicknessPerLayer", std::vector<double>{}},
        {"ElementsPerLayer", std::vector<std::string>{}},
        {"StoppingCorrectionPerLayer", std::vector<double>{}},
    };
    if (isFoil) defaults["Enabled"] = false;
}

void MaterialConfig::defineRules() {
    if (isFoil) rules["Enabled"] = SettingRule::Bool("");
    rules["ThicknessUnit"] = SettingRule::Choice(valueNames<ThicknessUnit>(), "");
    rules["NumberOfLayers"] = SettingRule::Int(0, 1e6, "");
    rules["ThicknessPerLayer"] = SettingRule::FloatList(0, 1e18, "");
    rules["ElementsPerLayer"] = SettingRule::StringList({}, "");
    rules["StoppingCorrectionPerLayer"] = SettingRule::FloatList(0, 1e6, "");
}

namespace {

// The length of a list held as the kind its key expects, or -1 when the value
// is of another kind.
template <typename List>
long long lengthIfKind(const SettingValue& value) {
    const auto* list = std::get_if<List>(&value);
    return list ? static_cast<long long>(list->size()) : -1;
}

}  // namespace

void MaterialConfig::furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) {
    normaliseNumbers(name, defaults, report, merged);

    const auto* layers = std::get_if<std::int64_t>(&merged.at("NumberOfLayers"));
    if (!layers) return;
    const std::pair<const char*, long long> lists[] = {
        {"ThicknessPerLayer", lengthIfKind<std::vector<double>>(merged.at("ThicknessPerLayer"))},
        {"ElementsPerLayer", lengthIfKind<std::vector<std::string>>(merged.at("ElementsPerLayer"))},
        {"StoppingCorrectionPerLayer", lengthIfKind<std::vector<double>>(merged.at("StoppingCorrectionPerLayer"))},
    };
    // A list its own rule refused has been reported; the stored list seen in
    // its place says nothing about the length of the one given.
    const std::set<std::string> refused = report.errorKeys();
    for (const auto& [key, length] : lists) {
        if (refused.count(key) != 0) continue;
        if (length >= 0 && length != *layers) report.addError(name, key, "Length must match NumberOfLayers.");
    }

    // A foil that is off is never simulated, whatever its layers hold.
    bool inUse = true;
    if (isFoil) {
        const auto* enabled = std::get_if<bool>(&merged.at("Enabled"));
        inUse = enabled != nullptr && *enabled;
    }
    const auto* compositions = std::get_if<std::vector<std::string>>(&merged.at("ElementsPerLayer"));
    if (inUse && compositions) checkCompositions(report, *compositions);
}

// The synthesis leaves out a constituent it cannot resolve, or whose amount
// is not positive or does not read as a number, and gives an isotope the
// element tables hold no mass for the mass Z: such a layer would be simulated
// as something else than written, down to an empty spectrum, without a word.
// A name that reads two ways (H2) would be simulated as one of them.
void MaterialConfig::checkCompositions(dorvane::ValidationReport& report,
                                       const std::vector<std::string>& compositions) const {
    for (std::size_t layer = 0; layer < compositions.size(); ++layer) {
        const std::string where = "Layer " + std::to_string(layer + 1) + ": ";
        for (const auto& [species, amountText] : compositionTokensWithoutAmount(compositions[layer])) {
            report.addError(name, "ElementsPerLayer",
                            where + "the concentration of '" + species + "' must be a number of 0 or more, not '" +
                                amountText + "'.");
        }
        for (const auto& [species, amount] : parseCompositionList(compositions[layer])) {
            if (!std::isfinite(amount) || amount < 0.0) {
                std::ostringstream text;
                text << amount;
                report.addError(name, "ElementsPerLayer",
                                where + "the concentration of '" + species + "' must be a number of 0 or more, not " +
                                    text.str() + ".");
                continue;
            }
            if (!(amount > 0.0)) continue;
            try {
                if (const auto refusal = dorvane::SpeciesFormula::refusal(species)) {
                    report.addError(name, "ElementsPerLayer", where + *refusal);
                } else if (const auto unknown = kernel::unknownComponent(species)) {
                    report.addError(name, "ElementsPerLayer", where + "unknown species '" + *unknown + "'.");
                } else if (const auto isotope = kernel::isotopeWithoutMass(species)) {
                    report.addError(name, "ElementsPerLayer",
                                    where + "the element tables hold no mass for the isotope '" + *isotope + "'.");
                }
            } catch (const dorvane::SpeciesFormulaError& unreadable) {
                report.addError(name, "ElementsPerLayer", where + unreadable.what());
            }
        }
    }
}

MaterialConfigData MaterialConfig::data() const {
    MaterialConfigData d;
    d.enabled = isFoil ? readBool(*this, "Enabled") : true;
    readString(*this, "ThicknessUnit");  // must be a text; the only unit needs no parsing
    d.thicknessUnit = ThicknessUnit::Atoms1e15PerCm2;
    d.numberOfLayers = readInt32(*this, "NumberOfLayers");
    d.thicknessPerLayer = readDoubleList(*this, "ThicknessPerLayer");
    d.elementsPerLayer = readStringList(*this, "ElementsPerLayer");
    d.stoppingCorrectionPerLayer = readDoubleList(*this, "StoppingCorrectionPerLayer");
    return d;
}

}  // namespace vorn
