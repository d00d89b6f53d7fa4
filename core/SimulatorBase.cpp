#include "core/SimulatorBase.h"

namespace dorvane {

void SimulatorBase::setRealTime(double) {}

void SimulatorBase::setLiveTime(double) {}

bool SimulatorBase::save(const std::string&) { return false; }

void SimulatorBase::requestStop() {}

void SimulatorBase::resetStop() {}

const ElementalSpectra& SimulatorBase::getElementalSpectra() const { return elementalSpectra; }

const ElementalSpectra32& SimulatorBase::getElementalSpectra32() const { return elementalSpectra32; }

void SimulatorBase::getInfo(std::ostream&) const {}

std::vector<float> SimulatorBase::toSpectrum32(const std::vector<double>& spectrum) {
    return std::vector<float>(spectrum.begin(), spectrum.end());
}

}  // namespace dorvane
