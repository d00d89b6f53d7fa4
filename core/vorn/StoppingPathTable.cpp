#include "core/vorn/StoppingPathTable.h"

#include "core/vorn/kernel/Straggling.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn {
namespace {

// Keeps the range integral finite where a model gives no stopping: such a
// particle loses (practically) no energy.
constexpr double kSmallestStopping = 1e-12;

// Charge spread of a layer's nuclides, the factor of compound straggling.
double chargeSpreadRatio(const kernel::Layer& layer) {
    double w = 0.0, a1 = 0.0, a2 = 0.0;
    for (const auto& n : layer.isotopes) {
        if (!(n.fraction > 0.0)) continue;
        w += n.fraction;
        a1 += n.z * n.fraction;
        a2 += static_cast<double>(n.z) * n.z * n.fraction;
    }
    if (!(w > 0.0) || !(a1 > 0.0)) return 1.0;
    return std::max(std::sqrt(a2 / w) / std::max(a1 / w, 1e-12), 1.0);
}

}  // namespace

StoppingPathTable::StoppingPathTable(const kernel::StoppingCalculator& calculator, int z, double massAmu,
                                     const kernel::Layer& layer, const kernel::StoppingOptions& options,
                                     kernel::StoppingIndex index, const kernel::StragglingInput& straggling,
                                     bool withStraggling, double lowEnergy, double highEnergy,
                                     std::size_t intervals)
    : m_low(lowEnergy) {
    intervals = std::max<std::size_t>(intervals, 4);
    m_step = std::max(highEnergy - lowEnergy, 1e-9) / static_cast<double>(intervals);
    const std::size_t points = intervals + 1;
    m_stopping.resize(points);
    m_range.assign(points, 0.0);
    m_straggling.assign(points, 0.0);

    std::vector<double> stragglingRate(points, 0.0);
    const bool nuclear = withStraggling && straggling.enableNuclear;
    std::vector<double> nuclearRate(points, 0.0);
    kernel::StragglingInput input = straggling;
    input.projectileZ = z;
    input.projectileMassAmu = massAmu;
    input.thickness = 1.0;
    input.varianceIn = 0.0;
    // The nuclear term grows with the square of the step: it has an integral of its own.
    input.enableNuclear = false;
    input.enableGeometric = false;
    input.compoundFactor = chargeSpreadRatio(layer);
    // Straggling depends on a nuclide's Z alone: isotopes of one element are
    // evaluated together.
    std::vector<std::pair<int, double>> shareOfZ;
    double shareSum = 0.0;
    for (const auto& n : layer.isotopes) {
        if (!(n.fraction > 0.0)) continue;
        shareSum += n.fraction;
        auto it = std::find_if(shareOfZ.begin(), shareOfZ.end(), [&](const auto& entry) { return entry.first == n.z; });
        if (it == shareOfZ.end()) {
            shareOfZ.emplace_back(n.z, n.fraction);
        } else {
            it->second += n.fraction;
        }
    }

    for (std::size_t j = 0; j < points; ++j) {
        const double e = m_low + m_step * static_cast<double>(j);
        const double s = calculator.stopping_layer({z, massAmu, std::max(e, 1e-6)}, layer, options, index) * 1e-3;
        m_stopping[j] = std::isfinite(s) ? std::max(s, kSmallestStopping) : kSmallestStopping;
        if (withStraggling && shareSum > 0.0) {
            // Bragg's rule for the variance: each nuclide adds its share.
            input.energyKeV = e;
            double rate = 0.0;
            for (const auto& [z2, share] : shareOfZ) {
                input.targetZ = z2;
                rate += share / shareSum * kernel::stragglingVarianceIncrement(input).electronic;
            }
            stragglingRate[j] = rate;
        }
        if (nuclear) {
            const double sn =
                calculator.stopping_layer({z, massAmu, std::max(e, 1e-6)}, layer, options, kernel::StoppingIndex::Nuclear) *
                1e-3;
            // The step over which the particle loses 1 keV, its nuclear
            // stopping at both ends; spread over the step's length.
            kernel::StragglingInput step;
            step.enableNuclear = true;
            step.nuclearStoppingIn = step.nuclearStoppingOut = std::isfinite(sn) ? std::max(sn, 0.0) : 0.0;
            step.thickness = 1.0 / m_stopping[j];
            nuclearRate[j] = kernel::stragglingVarianceIncrement(step).nuclear / step.thickness;
        }
    }
    if (nuclear) m_nuclearStraggling.assign(points, 0.0);
    for (std::size_t j = 1; j < points; ++j) {
        const double a = m_stopping[j - 1], b = m_stopping[j];
        m_range[j] = m_range[j - 1] + 0.5 * m_step * (1.0 / a + 1.0 / b);
        m_straggling[j] = m_straggling[j - 1] +
                          0.5 * m_step * (stragglingRate[j - 1] / (a * a * a) + stragglingRate[j] / (b * b * b));
        if (nuclear) {
            m_nuclearStraggling[j] = m_nuclearStraggling[j - 1] +
                                     0.5 * m_step * (nuclearRate[j - 1] / (a * a * a) + nuclearRate[j] / (b * b * b));
        }
    }
}

double StoppingPathTable::interpolate(const std::vector<double>& values, double energy) const {
    const double x = (energy - m_low) / m_step;
    if (!(x > 0.0)) return values.front();
    const auto last = values.size() - 1;
    if (x >= static_cast<double>(last)) {
        // Beyond the grid the stopping is held at its last value.
        const double slope = 1.0 / m_stopping.back();
        if (&values == &m_range) return values.back() + (energy - (m_low + m_step * last)) * slope;
        return values.back();
    }
    const auto j = static_cast<std::size_t>(x);
    const double t = x - static_cast<double>(j);
    return values[j] + t * (values[j + 1] - values[j]);
}

double StoppingPathTable::stopping(double energy) const { return interpolate(m_stopping, energy); }

double StoppingPathTable::exitEnergy(double energy, double pathLength) const {
    if (!(pathLength > 0.0)) return energy;
    if (!(energy > m_low)) return 0.0;
    const double target = interpolate(m_range, energy) - pathLength;
    if (!(target > 0.0)) return 0.0;
    const auto it = std::upper_bound(m_range.begin(), m_range.end(), target);
    if (it == m_range.end()) {
        // Above the grid: invert the held-stopping extension.
        const double lastEnergy = m_low + m_step * static_cast<double>(m_range.size() - 1);
        return lastEnergy + (target - m_range.back()) * m_stopping.back();
    }
    const auto j = static_cast<std::size_t>(it - m_range.begin());  // m_range[j-1] <= target < m_range[j]
    const double r0 = m_range[j - 1], r1 = m_range[j];
    const double t = (target - r0) / std::max(r1 - r0, 1e-300);
    return m_low + m_step * (static_cast<double>(j - 1) + t);
}

StoppingPathTable::GridPosition StoppingPathTable::positionOf(double energy) const {
    const double x = (energy - m_low) / m_step;
    if (!(x > 0.0)) return {0, 0.0};
    const std::size_t last = m_stopping.size() - 1;
    if (x >= static_cast<double>(last)) return {last, 0.0};
    const auto j = static_cast<std::size_t>(x);
    return {j, x - static_cast<double>(j)};
}

double StoppingPathTable::valueAt(const std::vector<double>& values, GridPosition position) {
    const std::size_t j = position.interval;
    if (position.fraction == 0.0) return values[j];
    return values[j] + position.fraction * (values[j + 1] - values[j]);
}

double StoppingPathTable::varianceAfter(double energyIn, double energyOut, double varianceIn,
                                        double channelWidth) const {
    if (!(energyOut > 0.0)) return 0.0;
    // Every table is read at the same two energies.
    const GridPosition in = positionOf(energyIn);
    const GridPosition out = positionOf(energyOut);
    const double sIn = valueAt(m_stopping, in);
    const double sOut = valueAt(m_stopping, out);
    const double carried = std::max(varianceIn, 0.0) / (sIn * sIn);
    double added = std::max(valueAt(m_straggling, in) - valueAt(m_straggling, out), 0.0);
    if (!m_nuclearStraggling.empty()) {
        added += std::max(channelWidth, 0.0) *
                 std::max(valueAt(m_nuclearStraggling, in) - valueAt(m_nuclearStraggling, out), 0.0);
    }
    return sOut * sOut * (carried + added);
}

}  // namespace vorn
