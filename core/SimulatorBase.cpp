/*
 * Supplies the defaults a simulator inherits when it does not override them: times and stop
 * requests are ignored, save writes nothing and says why, and the two-step batch stores what
 * submitBatch receives so that collectBatch runs the whole batch through simulateBatch on the
 * calling thread.
 */
#include "core/SimulatorBase.h"

#include <utility>

namespace dorvane {

void SimulatorBase::setRealTime(double) {}

void SimulatorBase::setLiveTime(double) {}

bool SimulatorBase::save(const std::string&) { return false; }

std::string SimulatorBase::saveFailure() const { return "this simulator writes no state files"; }

std::string SimulatorBase::itemFailure(std::size_t) const { return {}; }

void SimulatorBase::requestStop() {}

void SimulatorBase::resetStop() {}

const ElementalSpectra& SimulatorBase::getElementalSpectra() const { return elementalSpectra; }

const ElementalSpectra32& SimulatorBase::getElementalSpectra32() const { return elementalSpectra32; }

void SimulatorBase::getInfo(std::ostream&) const {}

void SimulatorBase::submitBatch(const SimulationBatch& batch, bool elementalSpectra, bool elementalSpectra32) {
    // Only the address is kept, so the caller's batch must stay alive until collectBatch.
    submittedBatch = &batch;
    submittedElementalSpectra = elementalSpectra;
    submittedElementalSpectra32 = elementalSpectra32;
}

SimulatedSpectra SimulatorBase::collectBatch() {
    // Clearing the pointer makes a second collectBatch return empty instead of simulating again.
    const SimulationBatch* batch = std::exchange(submittedBatch, nullptr);
    if (batch == nullptr) return {};
    return simulateBatch(*batch, submittedElementalSpectra, submittedElementalSpectra32);
}

std::vector<float> SimulatorBase::toSpectrum32(const std::vector<double>& spectrum) {
    return std::vector<float>(spectrum.begin(), spectrum.end());
}

}  // namespace dorvane
