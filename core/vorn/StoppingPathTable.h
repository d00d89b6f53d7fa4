#pragma once

#include "core/vorn/kernel/Layer.h"
#include "core/vorn/kernel/StoppingCalculator.h"
#include "core/vorn/kernel/StoppingOptions.h"
#include "core/vorn/kernel/StragglingInput.h"

#include <algorithm>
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
// channel width w. Its integral N(E) is kept per keV of channel width, so that
// one table serves every calibration.
class StoppingPathTable {
public:
    // Below lowEnergy a particle counts as stopped. straggling.model and the
    // other switches choose the straggling; its Z and mass fields are set here.
    StoppingPathTable(const kernel::StoppingCalculator& calculator, int z, double massAmu, const kernel::Layer& layer,
                      const kernel::StoppingOptions& options, kernel::StoppingIndex index,
                      const kernel::StragglingInput& straggling, bool withStraggling, double lowEnergy,
                      double highEnergy, std::size_t intervals);

    // The hot look-ups of a slab walk are defined here so that they inline.
    double stopping(double energy) const { return held(m_stopping, positionOf(energy)); }

    // A particle starting along a path at an energy, with the table's values
    // there: a walk that starts many paths at one energy looks them up once.
    struct Entry {
        double energy = 0.0;
        double range = 0.0;
        double stopping = 0.0;
        double straggling = 0.0;
        double nuclearStraggling = 0.0;
    };
    Entry entry(double energy) const {
        const Position at = positionOf(energy);
        return {energy, range(energy), held(m_stopping, at), held(m_straggling, at),
                m_nuclearStraggling.empty() ? 0.0 : held(m_nuclearStraggling, at)};
    }

    // The particle after a path of the given length: its energy (0 when it
    // stops), the ratio of the stopping there to the stopping at the entry
    // (the slope of the exit energy over the entry energy), and the variance
    // grown from varianceIn (0 without straggling or when it stops);
    // channelWidth (keV) sets the step of the nuclear term.
    struct Exit {
        double energy = 0.0;
        double slope = 1.0;
        double variance = 0.0;
    };
    Exit cross(const Entry& in, double pathLength, double varianceIn, bool withVariance,
               double channelWidth) const {
        Exit out;
        out.energy = exitEnergy(in, pathLength);
        if (!(out.energy > 0.0)) return out;
        // Every table is read at the same position.
        const Position at = positionOf(out.energy);
        const double sOut = held(m_stopping, at);
        out.slope = sOut / in.stopping;
        if (withVariance) {
            const double carried = std::max(varianceIn, 0.0) / (in.stopping * in.stopping);
            double added = std::max(in.straggling - held(m_straggling, at), 0.0);
            if (!m_nuclearStraggling.empty()) {
                added += std::max(channelWidth, 0.0) *
                         std::max(in.nuclearStraggling - held(m_nuclearStraggling, at), 0.0);
            }
            out.variance = sOut * sOut * (carried + added);
        }
        return out;
    }

private:
    // Where an energy lies on the grid: an interval and the fraction of it;
    // beyond the grid the end point (fraction 0), whose value is held.
    struct Position {
        std::size_t interval = 0;
        double fraction = 0.0;
    };
    Position positionOf(double energy) const {
        const double x = (energy - m_low) / m_step;
        if (!(x > 0.0)) return {};
        const auto last = m_stopping.size() - 1;
        if (x >= static_cast<double>(last)) return {last, 0.0};
        const auto j = static_cast<std::size_t>(x);
        return {j, x - static_cast<double>(j)};
    }
    // Linear interpolation on the grid.
    static double held(const std::vector<double>& values, Position at) {
        const std::size_t j = at.interval;
        if (at.fraction == 0.0) return values[j];
        return values[j] + at.fraction * (values[j + 1] - values[j]);
    }
    // The range integral; beyond the grid the stopping is held at its last value.
    double range(double energy) const {
        const double x = (energy - m_low) / m_step;
        if (!(x > 0.0)) return m_range.front();
        const auto last = m_range.size() - 1;
        if (x >= static_cast<double>(last)) {
            const double slope = 1.0 / m_stopping.back();
            return m_range.back() + (energy - (m_low + m_step * static_cast<double>(last))) * slope;
        }
        const auto j = static_cast<std::size_t>(x);
        const double t = x - static_cast<double>(j);
        return m_range[j] + t * (m_range[j + 1] - m_range[j]);
    }
    double exitEnergy(const Entry& in, double pathLength) const {
        if (!(pathLength > 0.0)) return in.energy;
        if (!(in.energy > m_low)) return 0.0;
        const double target = in.range - pathLength;
        if (!(target > 0.0)) return 0.0;
        const std::size_t j = firstRangeAbove(target);
        if (j == m_range.size()) {
            // Above the grid: invert the held-stopping extension.
            const double lastEnergy = m_low + m_step * static_cast<double>(m_range.size() - 1);
            return lastEnergy + (target - m_range.back()) * m_stopping.back();
        }
        // m_range[j-1] <= target < m_range[j]
        const double r0 = m_range[j - 1], r1 = m_range[j];
        const double t = (target - r0) / std::max(r1 - r0, 1e-300);
        return m_low + m_step * (static_cast<double>(j - 1) + t);
    }
    // The first grid point whose range exceeds the target (the size when
    // none does), as std::upper_bound finds it: a bucket of a uniform range
    // scale below the target's names a grid point at or before the answer,
    // and the range rises by about one bucket per grid point, so the walk
    // from there takes a few steps instead of a binary search over the grid.
    // The bucket one below the target's keeps rounding from starting the
    // walk past the answer.
    std::size_t firstRangeAbove(double target) const {
        const double x = target * m_bucketsPerRange;
        const std::size_t buckets = m_bucketStart.size() - 1;
        std::size_t k = 0;
        if (x >= 1.0) k = x < static_cast<double>(buckets) + 1.0 ? static_cast<std::size_t>(x) - 1 : buckets;
        std::size_t j = m_bucketStart[k];
        while (j < m_range.size() && !(m_range[j] > target)) ++j;
        return j;
    }

    double m_low;
    double m_step;
    std::vector<double> m_stopping;
    std::vector<double> m_range;
    std::vector<double> m_straggling;
    std::vector<double> m_nuclearStraggling;  // per keV of channel width; empty when off
    // m_bucketStart[k]: the first grid point whose range exceeds k / m_bucketsPerRange.
    double m_bucketsPerRange = 0.0;
    std::vector<std::size_t> m_bucketStart;
};

}  // namespace vorn
