#include "core/SimulationInputs.h"

#include "config/InputConfig.h"
#include "config/SettingTable.h"
#include "config/TomlConversion.h"
#include "core/FitParameters.h"
#include "core/IBAMethod.h"
#include "core/LayerModel.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <variant>

namespace dorvane {

namespace {

// A method's settings a simulation reads: IBAChi2 the file suffix, the
// parser id and the default times (the times of a spectrum that gives
// none), IBAMethod the simulator and its reference file. Its regions,
// Chi2Weight and Chi2_form score a spectrum and make none.
const char* const kSimulatedMethodKeys[] = {"File_Suffix",       "File_type",        "Simulator",
                                            "Reference_file",    "Default_real_time", "Default_live_time"};

// Each method as IBAChi2 reads the Methods table: what toSettingIBAMethod
// makes of its entry, an entry that is none being passed over.
toml::table simulatedMethods(const InputConfig& config) {
    toml::table methods;
    const SettingValue* value = config.iba.getPtr("Methods");
    const auto* table = value ? std::get_if<std::shared_ptr<SettingTable>>(value) : nullptr;
    if (!table || !*table) return methods;
    for (const auto& [name, entry] : (*table)->map) {
        const std::optional<SettingIBAMethod> settings = toSettingIBAMethod(entry);
        if (!settings) continue;
        toml::table read;
        for (const char* key : kSimulatedMethodKeys) {
            if (const auto held = settings->map.find(key); held != settings->map.end()) {
                methodValueToToml(read, key, held->second);
            }
        }
        methods.insert_or_assign(name, std::move(read));
    }
    return methods;
}

// What the simulation reads of the layers beside the values of their
// parameters, as the model is built from them: each layer's species in
// their order, the names of the parameters (which tell the layers, the
// profiles' kinds and degrees, and roughness and porosity), the sublayers
// and their scaling.
toml::table modelStructure(const LayerModel& model) {
    toml::array species;
    for (const std::vector<LayerModel::ElementParam>& layer : model.elementParams) {
        toml::array names;
        for (const LayerModel::ElementParam& entry : layer) names.push_back(entry.element);
        species.push_back(std::move(names));
    }
    std::vector<std::string> parameterNames;
    parameterNames.reserve(model.parameters.size());
    for (const auto& parameter : model.parameters) parameterNames.push_back(parameter.first);
    std::sort(parameterNames.begin(), parameterNames.end());
    toml::array parameters;
    for (std::string& name : parameterNames) parameters.push_back(std::move(name));
    toml::array sublayers;
    for (const std::int64_t count : model.sublayerCounts) sublayers.push_back(count);
    toml::array scaling;
    for (const std::string& scale : model.discretizationScaling) scaling.push_back(scale);
    toml::table structure;
    structure.insert_or_assign("Species", std::move(species));
    structure.insert_or_assign("Parameters", std::move(parameters));
    structure.insert_or_assign("N_sublayers", std::move(sublayers));
    structure.insert_or_assign("Discretization_scaling", std::move(scaling));
    return structure;
}

}  // namespace

SimulationInputs::SimulationInputs(const InputConfig& config) {
    toml::table read;
    if (const SettingValue* folder = config.analysis.getPtr("Spectrum_dir")) {
        settingValueToToml(read, "Spectrum_dir", *folder);
    }
    read.insert_or_assign("Methods", simulatedMethods(config));
    try {
        const LayerModel model(config.layers);
        read.insert_or_assign("Layers", modelStructure(model));
        for (const auto& [name, value] : get_all_parameters(config)) m_defaults[name] = value;
    } catch (...) {
        // Every simulation fails as the model does; another text of the
        // layers may mend it.
        m_modelError = std::current_exception();
        m_defaults.clear();
        const toml::table written = config.toTomlTable();
        if (const toml::table* layers = written.get_as<toml::table>("Layers")) read.insert_or_assign("Layers", *layers);
    }
    if (const SettingValue* value = config.analysis.getPtr("Parameters")) {
        if (const auto* entries = std::get_if<std::vector<ParameterEntry>>(value)) {
            for (const ParameterEntry& entry : *entries) m_defaults[entry.name] = entry.value;
        }
    }
    if (const SettingValue* value = config.analysis.getPtr("Parameter_constraints")) {
        if (const auto* links = std::get_if<std::vector<ParameterConstraint>>(value)) m_links = *links;
    }
    std::ostringstream text;
    text << toml::toml_formatter{read};
    m_settings.add(text.str());
    // No TOML text holds a NUL: the values start past any text of the settings.
    m_settings.add(std::string_view("\0", 1));
}

std::map<std::string, double> SimulationInputs::completed(const Values& stored) const {
    std::map<std::string, double> values = m_defaults;
    for (const auto& [name, value] : stored) values[name] = value;
    std::set<std::string> linkNames;
    for (const ParameterConstraint& link : m_links) {
        linkNames.insert(link.name);
        const auto own = values.find(link.name);
        const double factor = own != values.end() ? own->second : link.value;
        const std::size_t linked = std::min(link.parameters.size(), link.ratios.size());
        for (std::size_t i = 0; i < linked; ++i) values[link.parameters[i]] = factor * link.ratios[i];
    }
    for (const std::string& name : linkNames) values.erase(name);
    return values;
}

SimulationInputs::Values SimulationInputs::valuesOf(const Values& stored) const {
    if (m_modelError) std::rethrow_exception(m_modelError);
    const std::map<std::string, double> values = completed(stored);
    return Values(values.begin(), values.end());
}

std::string SimulationInputs::fingerprint(const Values& stored) const {
    Fnv1aHash hash = m_settings;
    for (const auto& [name, value] : completed(stored)) {
        hash.add(name);
        hash.add(std::string_view("\0", 1));
        hash.add(value);
    }
    return hash.text();
}

}  // namespace dorvane
