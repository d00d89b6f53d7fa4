#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/SettingIBAMethod.h"
#include "config/SettingValue.h"
#include "core/LayerModel.h"
#include "core/SetupParameters.h"
#include "core/SimulationBatch.h"
#include "core/SimulatorBase.h"

namespace dorvane {

class InputConfig;

// One measurement method at run time: its own layer model of the sample, its
// simulator and its default setup. Turns rows of named fit-parameter values
// into simulated spectra of this method. Driven by one thread at a time;
// only requestStop may come from another thread.
class IBAMethod {
public:
    IBAMethod(const InputConfig& config, std::size_t simulatorThreads, bool simulatorFlag, std::string methodName);
    IBAMethod(const IBAMethod&) = delete;
    IBAMethod& operator=(const IBAMethod&) = delete;

    // One spectrum per row, simulated as one batch. Rows carry every fit
    // parameter of the project; the setup parameters of other methods are
    // ignored. The layer model holds its construction-time values afterwards.
    SimulatedSpectra calcSpectra(const std::vector<std::vector<double>>& paramMatrix,
                                 const std::vector<std::string>& paramNames, bool elementalSpectra);
    // calcSpectra in two steps, so that the chi-square evaluator keeps every
    // method's simulator at work at once: submitSpectra builds the rows' batch
    // and hands it to the simulator, collectSpectra waits for its spectra and
    // returns what calcSpectra would have. A submitSpectra that returns is
    // followed by exactly one collectSpectra before any other call
    // (requestStop excepted); one that throws leaves nothing to collect.
    void submitSpectra(const std::vector<std::vector<double>>& paramMatrix, const std::vector<std::string>& paramNames,
                       bool elementalSpectra);
    SimulatedSpectra collectSpectra();
    std::vector<double> calcSpectrum(const std::vector<double>& params, const std::vector<std::string>& paramNames,
                                     bool elementalSpectra);

    // The seven setup fit parameters (name + "_" + setup name) with this
    // method's values: the Parameters list's, else the reference's.
    std::vector<std::pair<std::string, double>> setupParameterValues() const;

    void setRealTime(double seconds);
    void setLiveTime(double seconds);

    // Hands measured and simulated spectra to the simulator for its next
    // state file; only a simulator that writes state files takes them.
    bool setExportSpectra(const std::vector<double>& measured, const std::vector<double>& simulated);
    bool exportState(const std::string& path);
    void printSimulatorInfo(std::ostream& out) const;
    void requestStop();

    std::string name;
    LayerModel layerModel;
    std::unique_ptr<SimulatorBase> simulator;  // never null after construction
    SetupParameters setupDefaults;
    SimulatedSpectra lastSpectra;                // of the last call that simulated anything
    ElementalSpectra32 lastElementalSpectra32;   // of the last call; empty unless asked for

private:
    // The batch the simulator works on between submitSpectra and collectSpectra.
    SimulationBatch submittedBatch;
    bool batchSubmitted = false;
    bool submittedElementalSpectra = false;
};

// The canonical settings of one entry of IBA.Methods: a method record as it
// is, or a plain table reduced to the required method keys; nothing for any
// other value.
std::optional<SettingIBAMethod> toSettingIBAMethod(const SettingValue& entry);

// The methods of IBA.Methods whose Simulator is `simulator` ("Dummy",
// "SIMNRA"), with their canonical settings, in byte order of their names.
std::vector<std::pair<std::string, SettingIBAMethod>> methodsSimulatedBy(const InputConfig& config,
                                                                         const std::string& simulator);

// The names of IBA.Methods, in the table's own order.
std::vector<std::string> configuredMethodNames(const InputConfig& config);

// Each method of IBA.Methods that names a parser definition (File_type), with
// that id, in the table's own order.
std::vector<std::pair<std::string, std::string>> methodParserIds(const InputConfig& config);

}  // namespace dorvane
