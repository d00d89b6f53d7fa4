/*
 * Produces synthetic spectra from a setup and its layers: each channel follows a quadratic curve
 * raised by a base taken from the inputs, with 1% Gaussian noise added. A process-wide hook,
 * shared under a mutex, runs before every batch with the simulator's stop flag, and most other
 * calls do nothing.
 */
#include "core/DummySimulator.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>

#include "core/SimulatorEvalCounter.h"

namespace dorvane {

namespace {

// The hook is held by a shared_ptr so a batch can copy it under the lock and call it after
// releasing; replacing the hook meanwhile leaves that copy alive.
std::mutex batchStartHookMutex;
std::shared_ptr<const DummySimulator::BatchStartHook> batchStartHook;

}  // namespace

void DummySimulator::setBatchStartHook(BatchStartHook hook) {
    std::lock_guard<std::mutex> lock(batchStartHookMutex);
    batchStartHook = hook ? std::make_shared<const BatchStartHook>(std::move(hook)) : nullptr;
}

void DummySimulator::load(const std::string&) {}

void DummySimulator::setRealTime(double) {}

void DummySimulator::setLiveTime(double) {}

void DummySimulator::requestStop() { stopRequested.store(true); }

void DummySimulator::resetStop() { stopRequested.store(false); }

std::string DummySimulator::saveFailure() const { return "the Dummy simulator writes no state files"; }

SimulatedSpectra DummySimulator::simulateBatch(const SimulationBatch& batch, bool elementalSpectra,
                                               bool /*elementalSpectra32*/) {
    std::shared_ptr<const BatchStartHook> hook;
    {
        std::lock_guard<std::mutex> lock(batchStartHookMutex);
        hook = batchStartHook;
    }
    // Called outside the lock: a hook that blocks must not block the others.
    if (hook) (*hook)(stopRequested);

    // One engine per calling thread, seeded alike, so that solver threads never
    // share generator state and each thread's sequence is reproducible.
    thread_local std::mt19937_64 engine(12345);
    std::normal_distribution<double> noise(0.0, 1.0);

    SimulatedSpectra spectra;
    spectra.reserve(batch.size());
    for (const auto& [setup, layers] : batch) {
        // The layers shift the base only slightly: a thickness of 1000 adds 0.1, and a
        // concentration of 0.5 adds 0.005.
        double base = setup.particlesSr + setup.fwhm + setup.beamEnergy;
        for (const LayerParameters& layer : layers) {
            base += 0.0001 * layer.thickness;
            for (const LayerElement& element : layer.elements) base += 0.01 * element.concentration;
        }
        std::vector<double> spectrum(channelCount);
        for (std::size_t channel = 0; channel < channelCount; ++channel) {
            const double c = static_cast<double>(channel);
            // With a base of 10, channel 100 has a mean of 20. The noise has a standard deviation
            // of 1% of the mean, negative values are clipped to 0, and the result is scaled by
            // 1e-8.
            const double mean = 0.001 * c * c + base;
            const double value = mean + noise(engine) * 0.01 * mean;
            spectrum[channel] = std::max(0.0, value) * 1e-8;
        }
        spectra.push_back(std::move(spectrum));
    }
    // Counts one evaluation per spectrum in the batch.
    incrementSimulatorEvalCounter(batch.size());

    // Elemental spectra are stored as one null entry per spectrum; no per-element data is made.
    if (elementalSpectra) this->elementalSpectra.assign(batch.size(), nullptr);
    return spectra;
}

void DummySimulator::getInfo(std::ostream& out) const {
    out << "[DummySimulator] No state available.\n";
}

SetupParameters DummySimulator::getSetupParameters() const { return SetupParameters{}; }

}  // namespace dorvane
