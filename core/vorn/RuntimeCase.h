#pragma once

#include "core/vorn/RuntimeLayer.h"
#include "core/vorn/RuntimeReaction.h"

#include <utility>
#include <vector>

namespace vorn {

// One simulation of a batch. The first nine fields are the values of a
// simulator setup, in the same order and units. This is the one statement of
// how they combine with the engine's setup section (the synthesis follows
// it, and every simulator that hands cases to the engine must pass them so):
// the two calibration terms marked "added" are added to the configuration's;
// every other value replaces the configuration's when it is set (above 0, or
// for the gain of magnitude above 1e-18) and leaves it otherwise. A value-
// initialised case therefore simulates exactly the configured setup.
struct RuntimeCase {
    double particlesSr = 0.0;           // replaces when above 0
    double calibrationOffset = 0.0;     // keV; added
    double calibrationLinear = 0.0;     // keV per channel; replaces when set
    double calibrationQuadratic = 0.0;  // keV per channel squared; added
    double fwhm = 0.0;                  // keV; replaces when above 0
    double beamEnergy = 0.0;            // keV; replaces when above 0
    double beamSpread = 0.0;            // keV, full width at half maximum; replaces when above 0
    double realTime = 0.0;              // s; carried, not simulated
    double liveTime = 0.0;              // s; carried, not simulated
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
