/*
 * Puts the Vorn engine behind the SimulatorBase interface. load takes an engine configuration file
 * as the reference setup, the time setters edit its calculation settings, and simulateBatch turns
 * each batch item into an engine case and returns one total spectrum per case, keeping per-element
 * spectra in the inherited elementalSpectra members when asked. A non-empty configPath marks a
 * successful load, which simulateBatch requires. lastSetup holds the setup last used, from the
 * time setters or the last batch item. Stop requests pass straight to the engine.
 */
#include "core/VORNSimulator.h"

#include "core/SimulatorError.h"
#include "core/SimulatorEvalCounter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace dorvane {

VORNSimulator::VORNSimulator(std::uint64_t threadRequest) : threadRequest(threadRequest) {}

void VORNSimulator::load(const std::string& path) {
    try {
        // A value of the file the engine cannot use would be simulated with
        // its fallback: another setup than the one written.
        vorn::Config loaded = vorn::Config::loadFromFile(path, vorn::Config::UnusableValues::Refuse);
        // Only when this simulator was given a count and the file leaves BatchNthreads at 0: a
        // count written in the file wins, and 0 on both sides leaves the choice to the engine.
        if (threadRequest != 0 && loaded.simulation.data().batchNthreads == 0) {
            loaded.simulation.set({{"BatchNthreads", static_cast<std::int64_t>(threadRequest)}}, false);
        }
        engine.setConfig(loaded);
    } catch (const std::exception& error) {
        throw SimulatorError("VORN: failed to load config '" + path + "': " + error.what());
    }
    // Set only once the engine took the configuration, so after a failed load configPath still
    // holds the previous path, or stays empty.
    configPath = path;
}

void VORNSimulator::setMeasuringTime(const char* key, double seconds) {
    // The engine's configuration is edited as a copy and set back whole. The time set last decides
    // live-time correction: setLiveTime(100) then setRealTime(0) leaves it off.
    vorn::Config copy = engine.configuration();
    copy.calculation.set({{key, seconds}, {"ApplyLiveTimeCorrection", seconds > 0.0}}, false);
    engine.setConfig(copy);
}

void VORNSimulator::setRealTime(double seconds) {
    setMeasuringTime("RealTimeS", seconds);
    lastSetup.realTime = seconds;
}

void VORNSimulator::setLiveTime(double seconds) {
    setMeasuringTime("LiveTimeS", seconds);
    lastSetup.liveTime = seconds;
}

bool VORNSimulator::save(const std::string& path) {
    std::string failure;
    const bool saved = engine.saveConfig(path, failure);
    // A successful save clears the previous message, so saveFailure describes only the latest
    // save.
    lastSaveFailure = saved ? std::string() : "cannot write '" + path + "': " + failure;
    return saved;
}

std::string VORNSimulator::saveFailure() const { return lastSaveFailure; }

void VORNSimulator::requestStop() { engine.requestStop(); }

void VORNSimulator::resetStop() { engine.resetStop(); }

std::vector<vorn::RuntimeLayer> VORNSimulator::toRuntimeLayers(const std::vector<LayerParameters>& layers) {
    std::vector<vorn::RuntimeLayer> result;
    result.reserve(layers.size());
    for (const auto& layer : layers) {
        vorn::RuntimeLayer runtimeLayer;
        runtimeLayer.thickness = layer.thickness;
        // Each layer starts with no stopping correction (factor 1.0).
        runtimeLayer.stoppingCorrection = 1.0;
        for (const auto& element : layer.elements) {
            // An element with listed isotopes gives one entry per isotope, one without gives one
            // entry under its name, and one with neither gives none.
            if (!element.isotopes.empty()) {
                for (const auto& isotope : element.isotopes) {
                    // A known isotope is simulated as that isotope, so that an
                    // enriched layer keeps its composition and a natural element
                    // is expanded once, by its listed isotopes. An entry
                    // without a known mass is left to the engine's resolution.
                    std::string name;
                    if (isotope.mass > 0.0 && !isotope.isotope.empty()) {
                        name = isotope.isotope;
                    } else if (!isotope.element.empty()) {
                        name = isotope.element;
                    } else if (!element.name.empty()) {
                        name = element.name;
                    } else {
                        name = isotope.isotope;
                    }
                    // For example a fraction of 0.9 in an element at 0.5 gives 0.45. NaN is tested
                    // first because std::max(NaN, 0.0) returns NaN; negative amounts become 0.
                    const double amount = isotope.fraction * element.concentration;
                    runtimeLayer.isotopes.push_back({name, std::isnan(amount) ? 0.0 : std::max(amount, 0.0)});
                }
            } else if (!element.name.empty()) {
                runtimeLayer.isotopes.push_back({element.name, std::max(element.concentration, 0.0)});
            }
        }
        result.push_back(std::move(runtimeLayer));
    }
    return result;
}

SimulatedSpectra VORNSimulator::simulateBatch(const SimulationBatch& batch, bool elementalSpectraWanted,
                                              bool elementalSpectra32Wanted) {
    // An empty path means no load has succeeded yet.
    if (configPath.empty()) throw SimulatorError("VORN config not loaded");

    // A setup holds whole values, as the SIMNRA interface takes them; the
    // engine adds a case's calibration offset and quadratic term to its
    // configured ones (RuntimeCase), so only the difference goes in.
    const vorn::SetupConfigData configured = engine.configuration().setup.data();
    std::vector<vorn::RuntimeCase> cases;
    cases.reserve(batch.size());
    for (const auto& [setup, layers] : batch) {
        vorn::RuntimeCase runtimeCase;
        runtimeCase.particlesSr = setup.particlesSr;
        runtimeCase.calibrationOffset = setup.calibrationOffset - configured.calibrationOffset;
        runtimeCase.calibrationLinear = setup.calibrationLinear;
        runtimeCase.calibrationQuadratic = setup.calibrationQuadratic - configured.calibrationQuadratic;
        runtimeCase.fwhm = setup.fwhm;
        runtimeCase.beamEnergy = setup.beamEnergy;
        runtimeCase.beamSpread = setup.beamSpread;
        runtimeCase.realTime = setup.realTime;
        runtimeCase.liveTime = setup.liveTime;
        runtimeCase.layers = toRuntimeLayers(layers);
        cases.push_back(std::move(runtimeCase));
    }

    std::vector<vorn::CaseSpectrum> results = engine.simulateBatchWithElements(cases, elementalSpectraWanted);

    SimulatedSpectra spectra;
    spectra.reserve(results.size());
    std::uint64_t simulated = 0;
    for (const auto& result : results) {
        // Only cases with a non-empty total spectrum count as simulated: a stop after 3 of 5 cases
        // counts 3.
        if (!result.total.empty()) ++simulated;
    }
    if (elementalSpectraWanted) {
        // One null slot per case, so slot i still matches batch item i when a case has no element
        // spectra; the 32-bit maps stay null unless also asked for.
        elementalSpectra.assign(results.size(), nullptr);
        elementalSpectra32.assign(results.size(), nullptr);
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (results[i].elements.empty()) continue;
            elementalSpectra[i] =
                std::make_shared<const std::map<std::string, std::vector<double>>>(results[i].elements);
            if (elementalSpectra32Wanted) {
                auto maps32 = std::make_shared<std::map<std::string, std::vector<float>>>();
                for (const auto& [name, spectrum] : results[i].elements) {
                    (*maps32)[name] = SimulatorBase::toSpectrum32(spectrum);
                }
                elementalSpectra32[i] = std::move(maps32);
            }
        }
    }
    // Totals are moved out only after the element maps were copied from the same results; spectra
    // keep the order of the batch.
    for (auto& result : results) spectra.push_back(std::move(result.total));
    // Cases never started after a stop have not been simulated.
    incrementSimulatorEvalCounter(simulated);
    // An empty batch leaves lastSetup as it was.
    if (!batch.empty()) lastSetup = batch.back().first;
    return spectra;
}

// Reports the engine's configuration as loaded and edited since, not lastSetup.
void VORNSimulator::getInfo(std::ostream& out) const {
    const auto& config = engine.configuration();
    const vorn::SetupConfigData setup = config.setup.data();
    const vorn::DetectorConfigData detector = config.detector.data();
    const vorn::MaterialConfigData target = config.target.data();
    out << "VORN setup:\n";
    out << "  Config: " << configPath << "\n";
    out << "  Beam species: " << setup.beamSpecies << "\n";
    out << "  Beam energy (keV): " << setup.beamEnergyKeV << "\n";
    out << "  Theta/Alpha/Beta (deg): " << setup.thetaDeg << "/" << setup.alphaDeg << "/" << setup.betaDeg << "\n";
    out << "  Detector channels: " << static_cast<std::uint64_t>(detector.channels) << "\n";
    out << "  Target layers: " << target.thicknessPerLayer.size() << "\n";
}

// Calibration values are read back as the configuration holds them, not as the per-case
// differences simulateBatch sends; the times come from the calculation settings the time setters
// edit.
SetupParameters VORNSimulator::getSetupParameters() const {
    const auto& config = engine.configuration();
    const vorn::SetupConfigData setup = config.setup.data();
    const vorn::CalculationConfigData calculation = config.calculation.data();
    SetupParameters parameters;
    parameters.particlesSr = setup.particlesSr;
    parameters.calibrationOffset = setup.calibrationOffset;
    parameters.calibrationLinear = setup.calibrationLinear;
    parameters.calibrationQuadratic = setup.calibrationQuadratic;
    parameters.fwhm = setup.detectorFwhmKeV;
    parameters.beamEnergy = setup.beamEnergyKeV;
    parameters.beamSpread = setup.beamSpreadKeV;
    parameters.realTime = calculation.realTimeS;
    parameters.liveTime = calculation.liveTimeS;
    return parameters;
}

}  // namespace dorvane
