/*
 * Turns finished fit results into per-species depth-profile sheets. collectProfileSpecies gathers
 * the distinct elements and isotopes named in the layer compositions; buildDepthProfileSheets
 * rebuilds each listed sample's layer stack from its fitted parameters, computes normalised
 * concentrations per layer, then writes one sheet per species with a row for each sample in which
 * that species occurs. The fail lambda fills the optional error text and returns false.
 */
#include "gui/analysis/DepthProfileSheets.h"

#include "config/InputConfig.h"
#include "config/LayerComposition.h"
#include "core/LayerModel.h"
#include "core/species/SpeciesFormula.h"
#include "core/species/SpeciesFormulaError.h"
#include "core/species/SpeciesRegistry.h"
#include "gui/analysis/SpeciesNames.h"
#include "gui/analysis/XlsxWriter.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

namespace dorvane {

namespace {

// Null for a missing setting or one that holds something other than a string list.
const std::vector<std::string>* stringList(const SettingValue* value) {
    return value ? std::get_if<std::vector<std::string>>(value) : nullptr;
}

struct SampleDepthProfile {
    std::string sample;
    double x = 0.0;
    double y = 0.0;
    std::vector<double> depths;
    std::unordered_map<std::string, std::vector<double>> concentrations;
};

// The registry answers an unknown name with a massless pseudo-isotope; such a
// name resolves to nothing here.
std::vector<IsotopeFraction> knownIsotopes(const std::string& name) {
    auto records = SpeciesRegistry::instance().resolveIsotopes(name);
    if (!records.empty() && !(records.front().mass > 0.0)) records.clear();
    return records;
}

// Non-finite positions become empty cells instead of NaN or infinite numbers.
QVariant numberOrEmpty(double value) { return std::isfinite(value) ? QVariant(value) : QVariant(); }

}  // namespace

std::vector<ProfileSpecies> collectProfileSpecies(const LayerModelConfig& layers) {
    std::vector<ProfileSpecies> species;
    const auto* compositions = stringList(layers.getPtr("ElementsPerLayer"));
    // Without ElementsPerLayer nothing is named, and the caller then fails with its own message.
    if (!compositions) return species;
    // Isotope keys and element symbols share this one set, so each name yields at most one
    // species.
    std::set<std::string> taken;
    for (const auto& layer : *compositions) {
        for (const auto& [text, amount] : LayerComposition(layer).entries()) {
            std::vector<std::string> names;
            try {
                for (const auto& component : SpeciesFormula::parse(text)) names.push_back(component.symbol);
            } catch (const SpeciesFormulaError&) {
                continue;  // a count no number holds: the entry names nothing the sheets can show
            }
            // A text that parses to no components is kept whole as a single name.
            if (names.empty()) names.push_back(text);
            for (const auto& name : names) {
                if (isIsotopeName(name)) {
                    std::string key = isotopeDisplayName(name);
                    std::string label;
                    // D and T get fixed labels; other isotopes take the registry's first isotope
                    // label, and an unknown one keeps an empty label, which later matches nothing.
                    if (key == "D") {
                        label = "H-2";
                    } else if (key == "T") {
                        label = "H-3";
                    } else {
                        const auto records = knownIsotopes(name);
                        if (!records.empty()) label = records.front().isotope;
                    }
                    // H-2 is deuterium however it is written: one sheet, named as the views name it.
                    if (label == "H-2") key = "D";
                    if (label == "H-3") key = "T";
                    // Checked after the H-2 and H-3 relabelling, so deuterium or tritium written
                    // either way yields one D or T entry.
                    if (!taken.insert(key).second) continue;
                    species.push_back({key, true, label});
                } else {
                    const auto records = knownIsotopes(name);
                    if (records.empty() || records.front().element.empty()) continue;
                    // An element is keyed by the registry's element symbol, not by the text as
                    // written.
                    if (taken.insert(records.front().element).second) species.push_back({records.front().element, false, {}});
                }
            }
        }
    }
    // Sorted by name, which also sets the order of the sheets.
    std::sort(species.begin(), species.end(), [](const ProfileSpecies& a, const ProfileSpecies& b) { return a.name < b.name; });
    return species;
}

bool buildDepthProfileSheets(const InputConfig& config, const std::vector<std::pair<std::string, ResultEntry>>& rows,
                             std::vector<XlsxSheet>& sheets, QString* error) {
    auto fail = [error](const char* text) {
        if (error) *error = QString::fromUtf8(text);
        return false;
    };
    sheets.clear();
    const auto* sampleList = stringList(config.analysis.getPtr("Sample_list"));
    if (!sampleList || sampleList->empty()) return fail("Analysis.Sample_list is missing or empty.");
    const auto species = collectProfileSpecies(config.layers);
    if (species.empty()) return fail("No elements found in ElementsPerLayer.");

    // A later row with the same name replaces an earlier one; only finished fits are kept.
    std::unordered_map<std::string, const ResultEntry*> finished;
    for (const auto& [name, entry] : rows)
        if (entry.status == FitStatus::Finished) finished[name] = &entry;

    LayerModel model(config.layers);
    // The configured values, restored before each sample so no earlier sample's fit leaks into the
    // next.
    const auto baseValues = model.parameters;

    std::vector<SampleDepthProfile> profiles;
    for (const auto& sample : *sampleList) {
        const auto found = finished.find(sample);
        // Samples are visited in Sample_list order; one without a finished row gives no profile.
        if (found == finished.end()) continue;
        const ResultEntry& entry = *found->second;
        model.setParameters(baseValues);
        std::unordered_map<std::string, double> fitted;
        for (const auto& [name, value] : entry.parameters)
            if (baseValues.count(name)) fitted[name] = value;
        if (!fitted.empty()) {
            try {
                model.setParameters(fitted);
            } catch (const std::exception&) {
                // The stack is built from whatever the model holds then.
            }
        }
        const auto stack = model.buildLayerStack(model.sublayerCounts);
        if (stack.empty()) continue;

        SampleDepthProfile profile{sample, entry.x, entry.y, {}, {}};
        double depth = 0.0;
        // Depths are the bottoms of the layers: thicknesses 10 and 20 give 10 and 30.
        for (const auto& layer : stack) profile.depths.push_back(depth += layer.thickness);
        std::set<std::string> occurring;
        // Every species starts at zero in every layer; those that never appear are erased below.
        for (const auto& s : species) profile.concentrations[s.name].assign(stack.size(), 0.0);
        for (std::size_t i = 0; i < stack.size(); ++i) {
            const auto& elements = stack[i].elements;
            if (elements.empty()) continue;
            double total = 0.0;
            for (const auto& element : elements) total += element.concentration;
            // Concentrations become shares of the layer total: Si 2 and O 4 give 1/3 and 2/3; a
            // zero total makes every contribution zero.
            const double normalisation = total > 0.0 ? 1.0 / total : 0.0;
            for (const auto& element : elements) {
                for (const auto& s : species) {
                    if (s.isIsotope) {
                        if (s.isotopeLabel.empty()) continue;
                        const auto record = std::find_if(element.isotopes.begin(), element.isotopes.end(),
                                                         [&](const IsotopeFraction& iso) { return iso.isotope == s.isotopeLabel; });
                        if (record == element.isotopes.end()) continue;
                        // An isotope takes its element's share times that isotope's fraction:
                        // carbon at 0.5 with a 0.9 record adds 0.45.
                        profile.concentrations[s.name][i] += normalisation * element.concentration * record->fraction;
                        occurring.insert(s.name);
                    } else if (element.name == s.name) {
                        profile.concentrations[s.name][i] += normalisation * element.concentration;
                        occurring.insert(s.name);
                    }
                }
            }
        }
        // Species absent from this sample are dropped, so the sample gets no row on their sheets.
        for (auto it = profile.concentrations.begin(); it != profile.concentrations.end();)
            it = occurring.count(it->first) ? std::next(it) : profile.concentrations.erase(it);
        profiles.push_back(std::move(profile));
    }
    // Reached when no listed sample has both a finished row and a non-empty stack.
    if (profiles.empty()) return fail("No depth profiles are available.");

    std::vector<QString> sheetNames;
    for (const auto& s : species) {
        // The column count is the deepest stack among samples holding this species; a species
        // found nowhere gets a sheet with its header alone.
        std::size_t layerCount = 0;
        for (const auto& profile : profiles) {
            const auto found = profile.concentrations.find(s.name);
            if (found != profile.concentrations.end()) layerCount = std::max(layerCount, found->second.size());
        }
        XlsxSheet sheet{uniqueSheetName(QString::fromStdString(s.name), sheetNames), {}};
        std::vector<QVariant> header{QStringLiteral("Sample"), QStringLiteral("X"), QStringLiteral("Z")};
        for (std::size_t j = 1; j <= layerCount; ++j) header.emplace_back(QStringLiteral("Depth_%1").arg(j));
        for (std::size_t j = 1; j <= layerCount; ++j) header.emplace_back(QStringLiteral("Conc_%1").arg(j));
        sheet.rows.push_back(std::move(header));
        for (const auto& profile : profiles) {
            const auto found = profile.concentrations.find(s.name);
            if (found == profile.concentrations.end()) continue;
            // The entry's y fills the column headed Z.
            std::vector<QVariant> row{QString::fromStdString(profile.sample), numberOrEmpty(profile.x), numberOrEmpty(profile.y)};
            // Samples with fewer layers are padded with empty cells in both the depth and
            // concentration blocks.
            for (std::size_t j = 0; j < layerCount; ++j)
                row.push_back(j < profile.depths.size() ? QVariant(profile.depths[j]) : QVariant());
            for (std::size_t j = 0; j < layerCount; ++j)
                row.push_back(j < found->second.size() ? QVariant(found->second[j]) : QVariant());
            sheet.rows.push_back(std::move(row));
        }
        sheets.push_back(std::move(sheet));
    }
    // One sheet is made per species and species was checked non-empty, so this is true when
    // reached.
    return !sheets.empty();
}

}  // namespace dorvane
