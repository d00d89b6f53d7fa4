#pragma once

#include "core/vorn/RuntimeLayer.h"
#include "core/vorn/RuntimeReaction.h"

#include <utility>
#include <vector>

namespace vorn {

// One simulation of a batch. The first nine fields are the values of a
// simulator setup, in the same order and units; how each overrides the
// engine's setup section is decided by the synthesis.
struct RuntimeCase {
    double particlesSr = 0.0;
    double calibrationOffset = 0.0;     // keV
    double calibrationLinear = 0.0;     // keV per channel
    double calibrationQuadratic = 0.0;  // keV per channel squared
    double fwhm = 0.0;                  // keV
    double beamEnergy = 0.0;            // keV
    double beamSpread = 0.0;            // keV, full width at half maximum
    double realTime = 0.0;              // s
    double liveTime = 0.0;              // s
    std::vector<RuntimeLayer> layers;   // top layer first; empty: the engine's target
    RuntimeReaction reaction;

    RuntimeCase() = default;
    RuntimeCase(const RuntimeCase&) = default;
    RuntimeCase& operator=(const RuntimeCase&) = default;
    ~RuntimeCase() = default;

    // Moving leaves the source with no layers and no product name, whatever
    // the library does with moved-from strings, so a moved-from case can
    // never be mistaken for a case of its own reaction.
    RuntimeCase(RuntimeCase&& other) noexcept
        : particlesSr(other.particlesSr),
          calibrationOffset(other.calibrationOffset),
          calibrationLinear(other.calibrationLinear),
          calibrationQuadratic(other.calibrationQuadratic),
          fwhm(other.fwhm),
          beamEnergy(other.beamEnergy),
          beamSpread(other.beamSpread),
          realTime(other.realTime),
          liveTime(other.liveTime),
          layers(std::move(other.layers)),
          reaction(std::move(other.reaction)) {
        other.layers.clear();
        other.reaction.product.clear();
    }

    RuntimeCase& operator=(RuntimeCase&& other) noexcept {
        if (this == &other) return *this;
        particlesSr = other.particlesSr;
        calibrationOffset = other.calibrationOffset;
        calibrationLinear = other.calibrationLinear;
        calibrationQuadratic = other.calibrationQuadratic;
        fwhm = other.fwhm;
        beamEnergy = other.beamEnergy;
        beamSpread = other.beamSpread;
        realTime = other.realTime;
        liveTime = other.liveTime;
        layers = std::move(other.layers);
        reaction = std::move(other.reaction);
        other.layers.clear();
        other.reaction.product.clear();
        return *this;
    }
};

}  // namespace vorn
