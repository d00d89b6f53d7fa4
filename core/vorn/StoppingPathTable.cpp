#include "core/vorn/StoppingPathTable.h"

#include "core/vorn/kernel/Straggling.h"

#include <algorithm>
#include <cmath>
#include <memory>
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

// The energy grid of a table.
struct Grid {
    double low = 0.0;
    double step = 0.0;
    std::size_t points = 0;

    bool operator==(const Grid& other) const {
        return low == other.low && step == other.step && points == other.points;
    }
    double energy(std::size_t j) const { return low + step * static_cast<double>(j); }
};

// Everything the stopping of one nuclide on a grid depends on.
struct NuclideStoppingKey {
    int z = 0;
    double mass = 0.0;
    int z2 = 0;
    double m2 = 0.0;
    kernel::StoppingMode mode = kernel::StoppingMode::ZieglerBiersack;
    kernel::StoppingIndex index = kernel::StoppingIndex::Total;
    const kernel::StoppingCurveSet* curves = nullptr;
    Grid grid;

    bool operator==(const NuclideStoppingKey& other) const {
        return z == other.z && mass == other.mass && z2 == other.z2 && m2 == other.m2 && mode == other.mode &&
               index == other.index && curves == other.curves && grid == other.grid;
    }
};

// Everything the electronic straggling per unit thickness of one element on
// a grid depends on, before the compound factor.
struct ElementStragglingKey {
    int z = 0;
    double mass = 0.0;
    int z2 = 0;
    EnergyLossStragglingModel model = EnergyLossStragglingModel::Bohr;
    double chuScale = 1.0;
    double yangScale = 1.0;
    Grid grid;

    bool operator==(const ElementStragglingKey& other) const {
        return z == other.z && mass == other.mass && z2 == other.z2 && model == other.model &&
               chuScale == other.chuScale && yangScale == other.yangScale && grid == other.grid;
    }
};

// A curve the calling thread computed lately for the same key, or a new one.
// A fit of concentrations brings a layer of a new composition with every
// spectrum, but always of the same nuclides: their curves are computed once
// and only added up afresh.
template <typename Key, typename Compute>
std::shared_ptr<const std::vector<double>> rememberedCurve(const Key& key, const Compute& compute) {
    // Room for the total and the nuclear stopping of every nuclide of a
    // target of a few layers with several elements each (about 4 kB a curve).
    constexpr std::size_t kRememberedCurves = 128;
    thread_local std::vector<std::pair<Key, std::shared_ptr<const std::vector<double>>>> recent;
    for (const auto& [known, curve] : recent) {
        if (known == key) return curve;
    }
    if (recent.size() == kRememberedCurves) recent.erase(recent.begin());
    recent.emplace_back(key, std::make_shared<const std::vector<double>>(compute()));
    return recent.back().second;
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

    const Grid grid{m_low, m_step, points};
    // Calculators with user coefficients give curves of their own: those are not kept.
    const bool remember = calculator.params() == nullptr;

    // The layer's stopping (of the given index) by Bragg's rule from its
    // nuclides' (stopping_layer of each nuclide alone), added up in the order
    // and form stopping_layer uses, in keV per 1e15 atoms/cm2.
    double totalShare = 0.0;
    for (const auto& n : layer.isotopes) totalShare += n.fraction;
    const auto layerStopping = [&](kernel::StoppingIndex which) {
        std::vector<double> sum(points, 0.0);
        if (layer.isotopes.empty() || !(totalShare > 0.0)) return sum;
        for (const auto& n : layer.isotopes) {
            const auto compute = [&] {
                kernel::Layer alone;
                alone.isotopes.push_back({n.z, n.massAmu, 1.0});
                std::vector<double> curve(points);
                for (std::size_t j = 0; j < points; ++j) {
                    curve[j] = calculator.stopping_layer({z, massAmu, std::max(grid.energy(j), 1e-6)}, alone,
                                                         options, which);
                }
                return curve;
            };
            // The nuclide's mass is in the key: nuclear stopping depends on it.
            const NuclideStoppingKey key{z, massAmu, n.z, n.massAmu, options.mode, which, options.curves, grid};
            const auto curve = remember ? rememberedCurve(key, compute)
                                        : std::make_shared<const std::vector<double>>(compute());
            for (std::size_t j = 0; j < points; ++j) sum[j] += (*curve)[j] * n.fraction;
        }
        for (double& value : sum) {
            double S = value / totalShare;
            if (options.useCompoundCorrection == 1) S *= std::max(layer.stoppingCorrection, 0.0);
            value = S * 1e-3;
        }
        return sum;
    };
    const std::vector<double> stopping = layerStopping(index);
    for (std::size_t j = 0; j < points; ++j) {
        const double s = stopping[j];
        m_stopping[j] = std::isfinite(s) ? std::max(s, kSmallestStopping) : kSmallestStopping;
    }

    std::vector<double> stragglingRate(points, 0.0);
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
    if (withStraggling && shareSum > 0.0) {
        const double compound = kernel::compoundStragglingFactor(straggling.compoundMode, chargeSpreadRatio(layer));
        for (const auto& [z2, share] : shareOfZ) {
            const auto compute = [&, z2 = z2] {
                kernel::StragglingInput input = straggling;
                input.projectileZ = z;
                input.projectileMassAmu = massAmu;
                input.targetZ = z2;
                input.thickness = 1.0;
                input.varianceIn = 0.0;
                input.enableNuclear = false;
                input.enableGeometric = false;
                input.compoundFactor = 1.0;  // the factor 1 in every compound mode: applied below
                std::vector<double> curve(points);
                for (std::size_t j = 0; j < points; ++j) {
                    input.energyKeV = grid.energy(j);
                    curve[j] = kernel::stragglingVarianceIncrement(input).electronic;
                }
                return curve;
            };
            const ElementStragglingKey key{z, massAmu, z2, straggling.model, straggling.chuScale,
                                           straggling.yangScale, grid};
            const auto curve = remember ? rememberedCurve(key, compute)
                                        : std::make_shared<const std::vector<double>>(compute());
            // Bragg's rule for the variance: each element adds its share.
            for (std::size_t j = 0; j < points; ++j) stragglingRate[j] += share / shareSum * ((*curve)[j] * compound);
        }
    }
    for (std::size_t j = 1; j < points; ++j) {
        const double a = m_stopping[j - 1], b = m_stopping[j];
        m_range[j] = m_range[j - 1] + 0.5 * m_step * (1.0 / a + 1.0 / b);
        m_straggling[j] = m_straggling[j - 1] +
                          0.5 * m_step * (stragglingRate[j - 1] / (a * a * a) + stragglingRate[j] / (b * b * b));
    }

    // The nuclear term of one-channel steps per keV of channel width: the
    // step over which the particle loses 1 keV, with its nuclear stopping at
    // both ends, spread over the step's length. It grows with the square of
    // the layer's nuclear stopping, so it is summed from the nuclides' curves
    // for every composition, not kept per element.
    if (withStraggling && straggling.enableNuclear) {
        const std::vector<double> nuclearStopping = layerStopping(kernel::StoppingIndex::Nuclear);
        std::vector<double> nuclearRate(points, 0.0);
        for (std::size_t j = 0; j < points; ++j) {
            const double sn = std::isfinite(nuclearStopping[j]) ? std::max(nuclearStopping[j], 0.0) : 0.0;
            const double step = 1.0 / m_stopping[j];
            nuclearRate[j] = kernel::nuclearStragglingVariance(sn, sn, step) / step;
        }
        m_nuclearStraggling.assign(points, 0.0);
        for (std::size_t j = 1; j < points; ++j) {
            const double a = m_stopping[j - 1], b = m_stopping[j];
            m_nuclearStraggling[j] = m_nuclearStraggling[j - 1] +
                                     0.5 * m_step * (nuclearRate[j - 1] / (a * a * a) + nuclearRate[j] / (b * b * b));
        }
    }
    // One bucket of the range scale per grid interval.
    const std::size_t buckets = points - 1;
    m_bucketsPerRange = m_range.back() > 0.0 ? static_cast<double>(buckets) / m_range.back() : 0.0;
    m_bucketStart.resize(buckets + 1);
    std::size_t j = 0;
    for (std::size_t k = 0; k <= buckets; ++k) {
        const double bucketRange = m_bucketsPerRange > 0.0 ? static_cast<double>(k) / m_bucketsPerRange : 0.0;
        while (j < points && !(m_range[j] > bucketRange)) ++j;
        m_bucketStart[k] = j;
    }
}

}  // namespace vorn
