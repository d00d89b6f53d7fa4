/*
 * Drives one measurement method. It picks the simulator named in the method's settings, loads its
 * reference file, and takes the reference's setup as defaults, overridden by Parameters entries
 * named "<method>_<field>". submitSpectra turns each parameter row into a setup and a layer stack
 * and hands the batch to the simulator. collectSpectra waits for that batch and keeps its spectra;
 * calls alternate submit then collect, and calcSpectra does both. The free functions read the IBA
 * Methods table for other code: they convert entries to method settings and list method names,
 * parser ids, and the methods of one simulator.
 */
#include "core/IBAMethod.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>
#include <variant>

#include "config/InputConfig.h"
#include "core/DummySimulator.h"
#include "core/IBAMethodError.h"
#include "core/SimnraSimulator.h"

namespace dorvane {

namespace {

// The seven setup fields that fit parameters address, by setup name.
struct SetupField {
    const char* name;
    double SetupParameters::*field;
};
// Member pointers let one list drive copying from the reference, overriding by name, naming
// exported values and mapping columns. The times are left out because they are never fit
// parameters.
const SetupField kSetupFields[] = {
    {"particlesSr", &SetupParameters::particlesSr},
    {"calibrationOffset", &SetupParameters::calibrationOffset},
    {"calibrationLinear", &SetupParameters::calibrationLinear},
    {"calibrationQuadratic", &SetupParameters::calibrationQuadratic},
    {"fwhm", &SetupParameters::fwhm},
    {"beamEnergy", &SetupParameters::beamEnergy},
    {"beamSpread", &SetupParameters::beamSpread},
};

// Characters are cast to unsigned char because std::isspace is undefined for negative values other
// than EOF. Text that is all blank gives an empty string.
std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// holder owns the converted settings, so the returned reference stays valid only while the
// caller's holder does. The at() call cannot throw once count has found the name.
const SettingIBAMethod& lookUpMethod(const InputConfig& config, const std::string& name,
                                     std::optional<SettingIBAMethod>& holder) {
    const SettingValue* methods = config.iba.getPtr("Methods");
    const auto* table = methods == nullptr ? nullptr : std::get_if<std::shared_ptr<SettingTable>>(methods);
    if (table == nullptr) throw IBAMethodError("IBA Methods table not found");
    if (*table == nullptr || (*table)->map.count(name) == 0) {
        throw IBAMethodError("Method " + name + " not defined in IBA config");
    }
    holder = toSettingIBAMethod((*table)->map.at(name));
    if (!holder) throw IBAMethodError("Method entry must be a table");
    return *holder;
}

}  // namespace

// An entry that already holds method settings is copied and canonicalised. A table is read only
// for keys that a default SettingIBAMethod already holds. Other kinds of entry, and a null table,
// give nothing.
std::optional<SettingIBAMethod> toSettingIBAMethod(const SettingValue& entry) {
    if (const auto* method = std::get_if<SettingIBAMethod>(&entry)) {
        SettingIBAMethod copy = *method;
        copy.canonicalize();
        return copy;
    }
    const auto* table = std::get_if<std::shared_ptr<SettingTable>>(&entry);
    if (table == nullptr || *table == nullptr) return std::nullopt;
    SettingIBAMethod method;
    for (const auto& [key, value] : (*table)->map) {
        auto held = method.map.find(key);
        // Keys the default settings do not hold are dropped.
        if (held == method.map.end()) continue;
        MethodSettingValue converted;
        // Nested tables and method records are never method values.
        if (std::holds_alternative<std::shared_ptr<SettingTable>>(value)) continue;
        // A value that does not convert keeps the default for its key.
        if (!toMethodSettingValue(value, converted)) continue;
        held->second = std::move(converted);
    }
    method.canonicalize();
    return method;
}

std::vector<std::pair<std::string, SettingIBAMethod>> methodsSimulatedBy(const InputConfig& config,
                                                                         const std::string& simulator) {
    std::vector<std::pair<std::string, SettingIBAMethod>> found;
    const SettingValue* methods = config.iba.getPtr("Methods");
    const auto* table = methods == nullptr ? nullptr : std::get_if<std::shared_ptr<SettingTable>>(methods);
    if (table == nullptr || *table == nullptr) return found;
    for (const auto& [name, entry] : (*table)->map) {
        std::optional<SettingIBAMethod> settings = toSettingIBAMethod(entry);
        if (!settings) continue;
        const auto kind = settings->map.find("Simulator");
        const auto* text = kind == settings->map.end() ? nullptr : std::get_if<std::string>(&kind->second);
        // The match is exact and case-sensitive. A method without a Simulator text is left out,
        // although IBAMethod simulates it with "Dummy".
        if (text != nullptr && *text == simulator) found.emplace_back(name, std::move(*settings));
    }
    // The result is sorted by method name, not in the table's order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
}

std::vector<std::string> configuredMethodNames(const InputConfig& config) {
    std::vector<std::string> names;
    const SettingValue* methods = config.iba.getPtr("Methods");
    const auto* table = methods == nullptr ? nullptr : std::get_if<std::shared_ptr<SettingTable>>(methods);
    if (table == nullptr || *table == nullptr) return names;
    // Every key is listed, including entries that are not method tables.
    for (const auto& entry : (*table)->map) names.push_back(entry.first);
    return names;
}

std::vector<std::pair<std::string, std::string>> methodParserIds(const InputConfig& config) {
    std::vector<std::pair<std::string, std::string>> ids;
    const SettingValue* methods = config.iba.getPtr("Methods");
    const auto* table = methods == nullptr ? nullptr : std::get_if<std::shared_ptr<SettingTable>>(methods);
    if (table == nullptr || *table == nullptr) return ids;
    for (const auto& [name, entry] : (*table)->map) {
        const std::optional<SettingIBAMethod> settings = toSettingIBAMethod(entry);
        if (!settings) continue;
        const auto type = settings->map.find("File_type");
        const auto* id = type == settings->map.end() ? nullptr : std::get_if<std::string>(&type->second);
        // Methods with no File_type, or an empty one, are left out.
        if (id != nullptr && !id->empty()) ids.emplace_back(name, *id);
    }
    return ids;
}

IBAMethod::IBAMethod(const InputConfig& config, std::size_t simulatorThreads, bool simulatorFlag,
                     std::string methodName)
    : name(std::move(methodName)), layerModel(config.layers) {
    std::optional<SettingIBAMethod> holder;
    const SettingIBAMethod& settings = lookUpMethod(config, name, holder);

    // Without a Simulator text, the method uses the dummy simulator; the thread count and the flag
    // reach only the SIMNRA one.
    std::string kind = "Dummy";
    if (auto it = settings.map.find("Simulator"); it != settings.map.end()) {
        if (const auto* text = std::get_if<std::string>(&it->second)) kind = *text;
    }
    if (kind == "Dummy") {
        simulator = std::make_unique<DummySimulator>();
    } else if (kind == "SIMNRA") {
        simulator = std::make_unique<SimnraSimulator>(simulatorThreads, simulatorFlag, 0);
    } else {
        throw IBAMethodError("Unknown simulator: " + kind);
    }

    std::string reference;
    if (auto it = settings.map.find("Reference_file"); it != settings.map.end()) {
        if (const auto* text = std::get_if<std::string>(&it->second)) reference = trimmed(*text);
    }
    if (reference.empty()) throw IBAMethodError("Reference_file not specified for method " + name);
    // The reference is loaded before its setup is read below.
    simulator->load(reference);

    // What the Parameters list leaves out is the reference's setup: the
    // fixed proposals of a method without a reference would move its peaks.
    // The times are never fit parameters; the reference's are the times of a
    // sample that gives none, as a simulator instance opened on the
    // reference has them.
    setupDefaults = SetupParameters{};
    SetupParameters referenceSetup;
    // Reading the setup opens the reference: a file that cannot serve fails
    // the method here, by name, before any sample is fitted on it.
    try {
        referenceSetup = simulator->getSetupParameters();
    } catch (const std::exception& error) {
        throw IBAMethodError("Method " + name + ": " + error.what());
    }
    for (const SetupField& field : kSetupFields) setupDefaults.*field.field = referenceSetup.*field.field;
    setupDefaults.realTime = referenceSetup.realTime;
    setupDefaults.liveTime = referenceSetup.liveTime;
    // For method "RBS", an entry "RBS_fwhm" = 18 sets fwhm to 18. "RBS_realTime" matches no field
    // and is ignored, so the times cannot be set this way.
    if (const SettingValue* parameters = config.analysis.getPtr("Parameters")) {
        if (const auto* entries = std::get_if<std::vector<ParameterEntry>>(parameters)) {
            const std::string prefix = name + "_";
            for (const ParameterEntry& entry : *entries) {
                if (!startsWith(entry.name, prefix)) continue;
                const std::string setupName = entry.name.substr(prefix.size());
                for (const SetupField& field : kSetupFields) {
                    if (setupName == field.name) setupDefaults.*field.field = entry.value;
                }
            }
        }
    }
}

// Gives one pair for each of the seven fields, named "<method>_<field>", with the current
// defaults, including overrides from Parameters.
std::vector<std::pair<std::string, double>> IBAMethod::setupParameterValues() const {
    std::vector<std::pair<std::string, double>> values;
    for (const SetupField& field : kSetupFields) values.emplace_back(name + "_" + field.name, setupDefaults.*field.field);
    return values;
}

SimulatedSpectra IBAMethod::calcSpectra(const std::vector<std::vector<double>>& paramMatrix,
                                        const std::vector<std::string>& paramNames, bool elementalSpectra) {
    submitSpectra(paramMatrix, paramNames, elementalSpectra);
    return collectSpectra();
}

void IBAMethod::submitSpectra(const std::vector<std::vector<double>>& paramMatrix,
                              const std::vector<std::string>& paramNames, bool elementalSpectra) {
    // An empty matrix returns before anything is marked as submitted, so the next collectSpectra
    // returns nothing.
    if (paramMatrix.empty()) return;
    for (const auto& row : paramMatrix) {
        if (row.size() != paramNames.size()) {
            throw IBAMethodError("paramMatrix row size does not match paramNames size");
        }
    }

    // Which column feeds which setup field or layer-model parameter is the
    // same for every row, so it is worked out once. Of columns with the same
    // name the last one counts.
    const std::string prefix = name + "_";
    std::vector<std::pair<double SetupParameters::*, std::size_t>> setupColumns;
    std::unordered_map<std::string, double> layerValues;
    std::vector<std::pair<std::size_t, double*>> layerColumns;
    // For method "RBS" with columns {"RBS_fwhm", "ERD_fwhm", "Si_thickness"}, column 0 sets fwhm
    // and the other two go to the layer model. A prefixed column naming no field is dropped.
    for (std::size_t column = 0; column < paramNames.size(); ++column) {
        const std::string& columnName = paramNames[column];
        if (startsWith(columnName, prefix)) {
            for (const SetupField& field : kSetupFields) {
                if (columnName.compare(prefix.size(), std::string::npos, field.name) == 0) {
                    setupColumns.emplace_back(field.field, column);
                }
            }
        } else {
            // Element references stay valid while the map grows.
            layerColumns.emplace_back(column, &layerValues[columnName]);
        }
    }

    // The model's parameters are copied so they can be put back after the batch, whether or not
    // building throws.
    const std::unordered_map<std::string, double> constructionValues = layerModel.parameters;
    SimulationBatch& batch = submittedBatch;
    batch.clear();
    batch.reserve(paramMatrix.size());
    try {
        for (const auto& row : paramMatrix) {
            // Each pointer targets an entry of layerValues, so writing through it updates the map
            // that setParameters receives.
            for (const auto& [column, slot] : layerColumns) *slot = row[column];
            // Each row starts from setupDefaults, which carries the current sample's times once
            // setRealTime and setLiveTime have run.
            SetupParameters setup = setupDefaults;
            for (const auto& [field, column] : setupColumns) setup.*field = row[column];
            // Every row sets the same names, so the model only needs its
            // construction-time values back once all rows are built.
            layerModel.setParameters(layerValues);
            batch.emplace_back(setup, layerModel.buildLayerStack(layerModel.sublayerCounts));
        }
    } catch (...) {
        layerModel.setParameters(constructionValues);
        throw;
    }
    layerModel.setParameters(constructionValues);

    // The batch is a member, so it outlives this call while the simulator works on it.
    simulator->submitBatch(batch, elementalSpectra, true);
    // These are set only after submitBatch returns, so a throwing submit leaves nothing pending.
    batchSubmitted = true;
    submittedElementalSpectra = elementalSpectra;
}

SimulatedSpectra IBAMethod::collectSpectra() {
    // With nothing pending, this returns no spectra and leaves lastSpectra as it was.
    if (!batchSubmitted) return {};
    // The flag is cleared before collecting, so a throwing collect does not leave the batch marked
    // as pending.
    batchSubmitted = false;
    SimulatedSpectra spectra = simulator->collectBatch();
    // Copy-assignment refills the buffers of the previous call in place.
    lastSpectra = spectra;
    if (submittedElementalSpectra) {
        lastElementalSpectra32 = simulator->getElementalSpectra32();
    } else {
        lastElementalSpectra32.clear();
    }
    return spectra;
}

std::vector<double> IBAMethod::calcSpectrum(const std::vector<double>& params,
                                            const std::vector<std::string>& paramNames, bool elementalSpectra) {
    // This runs a one-row batch. No spectrum gives an empty vector.
    SimulatedSpectra spectra = calcSpectra({params}, paramNames, elementalSpectra);
    if (spectra.empty()) return {};
    return std::move(spectra.front());
}

void IBAMethod::setRealTime(double seconds) {
    simulator->setRealTime(seconds);
    // setupDefaults is updated too, so later batches carry this time in every row's setup.
    setupDefaults.realTime = seconds;
}

void IBAMethod::setLiveTime(double seconds) {
    simulator->setLiveTime(seconds);
    setupDefaults.liveTime = seconds;
}

bool IBAMethod::setExportSpectra(const std::vector<double>& measured, const std::vector<double>& simulated) {
    // Only the SIMNRA adapter carries spectra into its state files.
    auto* simnra = dynamic_cast<SimnraSimulator*>(simulator.get());
    if (simnra == nullptr || measured.empty() || simulated.empty()) return false;
    const bool measuredTaken = simnra->setSpectrum(1, measured);
    const bool simulatedTaken = simnra->setSpectrum(2, simulated);
    // True only when the simulator is the SIMNRA adapter and it took both spectra.
    return measuredTaken && simulatedTaken;
}

// This gives false when there is no simulator or when saving fails.
bool IBAMethod::exportState(const std::string& path) { return simulator != nullptr && simulator->save(path); }

void IBAMethod::printSimulatorInfo(std::ostream& out) const { simulator->getInfo(out); }

// The stop is passed to the simulator.
void IBAMethod::requestStop() { simulator->requestStop(); }

}  // namespace dorvane
