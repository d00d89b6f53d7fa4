#pragma once

#include "core/vorn/kernel/Layer.h"
#include "core/vorn/kernel/StoppingCalculator.h"
#include "core/vorn/kernel/StoppingOptions.h"
#include "core/vorn/kernel/StragglingInput.h"

#include <cstddef>
#include <vector>

namespace vorn {

// One particle in one homogeneous layer, tabulated once on a uniform energy
// grid so that crossing any part of the layer is a table look-up instead of a
// walk: the stopping S(E), the range integral R(E) = int dE / S and the
// straggling integral Q(E) = int w2(E) / S^3 dE, w2 being the straggling
// variance per unit thickness. For a path of length L started at E the exit
// energy E' solves R(E') = R(E) - L, and a variance v grows to
// S(E')^2 (v / S(E)^2 + Q(E) - Q(E')), the continuous form of carrying the
// spread with the ratio of the stopping powers. Energies in keV, stopping in
// keV per 1e15 atoms/cm2, lengths in 1e15 atoms/cm2 along the path.
//
// Nuclear straggling, when switched on, adds 0.05 (S_n dx)^2 for every step dx
// over which the particle loses one channel width of energy (the walk's own
// slab), S_n being its nuclear stopping: per unit path 0.05 S_n^2 w / S for a
// channel width w. Its integral is kept per keV of channel width, so that one
// table serves every calibration.
class StoppingPathTable {
public:
    // Below lowEnergy a particle counts as stopped. straggling.model and the
    // other switches choose the straggling; its Z and mass fields are set here.
    StoppingPathTable(const kernel::StoppingCalculator& calculator, int z, double massAmu, const kernel::Layer& layer,
                      const kernel::StoppingOptions& options, kernel::StoppingIndex index,
                      const kernel::StragglingInput& straggling, bool withStraggling, double lowEnergy,
                      double highEnergy, std::size_t intervals);

    double stopping(double energy) const;
    // The energy after a path of the given length; 0 when the particle stops.
    double exitEnergy(double energy, double pathLength) const;
    // The variance after going from energyIn down to energyOut, starting with
    // varianceIn; channelWidth (keV) sets the step of the nuclear term.
    double varianceAfter(double energyIn, double energyOut, double varianceIn, double channelWidth) const;

private:
    // Where an energy lies on the grid: an interval and the fraction of it,
    // held at the ends.
    struct GridPosition {
        std::size_t interval = 0;
        double fraction = 0.0;
    };
    GridPosition positionOf(double energy) const;
    static double valueAt(const std::vector<double>& values, GridPosition position);
    double interpolate(const std::vector<double>& values, double energy) const;

    double m_low;
    double m_step;
    std::vector<double> m_stopping;
    std::vector<double> m_range;
    std::vector<double> m_straggling;
    std::vector<double> m_nuclearStraggling;  // per keV of channel width; empty when off
};

}  // namespace vorn
