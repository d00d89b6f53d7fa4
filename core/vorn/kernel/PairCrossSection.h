#pragma once

#include "core/vorn/EngineEnums.h"
#include "core/vorn/kernel/CrossSectionTable.h"

#include <algorithm>

// Differential cross section in cm2/sr of one projectile-nuclide pair at one
// angle as a function of the laboratory energy (keV): the tabulated value
// when the table describes the pair, else the screened Rutherford value (see
// CrossSections.h). Everything that does not depend on the energy (angular
// factors, screening constants, the choice of table) is settled once, so
// that a walk through a target, which asks for a nuclide's cross section at
// every slab, evaluates only the energy-dependent rest.
namespace vorn::kernel {

class PairCrossSection {
public:
    // Masses in u, theta in degrees (the recoil angle for ElasticRecoil). The
    // table must outlive the object. Throws std::invalid_argument for a
    // two-body reaction without a usable table. The averages over a spread
    // leave out the part of it at or below cutoffKeV: a walk follows no
    // particle there (see spreadAverage).
    PairCrossSection(int z1, double m1, int z2, double m2, double theta, ScreeningModel model,
                     const CrossSectionTable* table, ReactionMode mode, double cutoffKeV = 0.0);

    // The evaluations of a slab walk (twenty per slab with the accurate
    // weighting) are defined here so that they inline into it.
    double at(double E) const {
        if (m_source != Source::Rutherford) return tableAt(E);
        if (!(E > 0.0)) return 0.0;
        if (andersenApplies(E)) return andersenAt(E);
        const double R = m_rutherfordAt1KeV / (E * E);
        if (m_model == ScreeningModel::None) return R;
        return screeningFactorAt(E) * R;
    }
    // Mean over a Gaussian energy spread sigma (keV), on five points at -2..2
    // sigma. A point at or below the cut-off adds nothing: those particles
    // have stopped as far as the walk is concerned, and evaluating them at
    // some floor energy instead, where the cross section grows without
    // bound, would let a wide spread outweigh the whole beam.
    double spreadAverage(double E, double sigma) const {
        return usesAndersen() ? spreadAverageOf<true>(E, sigma) : spreadAverageOf<false>(E, sigma);
    }
    // Mean over the energy range of a step (energyA to energyB, either order)
    // and the spread: midpoint (Fast) or four-point Gauss-Legendre (Accurate).
    double average(double energyA, double energyB, double sigma, CrossSectionWeighting weighting) const {
        return usesAndersen() ? averageOf<true>(energyA, energyB, sigma, weighting)
                              : averageOf<false>(energyA, energyB, sigma, weighting);
    }

private:
    enum class Source { Nothing, Table, Rutherford };

    // The lowest energy at which the averages evaluate the cross section (keV).
    static constexpr double kLowestEnergy = 1e-6;

    bool andersenApplies(double E) const {
        return m_model == ScreeningModel::Andersen && m_screeningApplies && m_ecmPerKeV * E > 1e-12;
    }
    // Whether every energy the averages evaluate takes the screened Rutherford value of Andersen's form.
    bool usesAndersen() const { return m_source == Source::Rutherford && andersenApplies(kLowestEnergy); }
    // Rutherford times Andersen's factor (1 + V/2)^2 / D^2 with V = V1 / Ecm
    // and D = 1 + V + (V / 2 sin(theta_cm / 2))^2, as one quotient; the
    // factor lies in 0..1 by itself. For E > 0 where andersenApplies.
    double andersenAt(double E) const {
        const double V = m_andersenVTimesKeV / E;
        const double v2s = V * m_inverseTwoHalfAngleSine;
        const double h = 1.0 + 0.5 * V;
        const double ED = E * (1.0 + V + v2s * v2s);
        return m_rutherfordAt1KeV * h * h / (ED * ED);
    }
    template <bool Andersen>
    double spreadPoint(double E) const {
        if constexpr (Andersen) {
            return andersenAt(E);
        } else {
            return at(E);
        }
    }
    // The averages with the cross section of Andersen's form taken directly
    // (where usesAndersen) or through at.
    template <bool Andersen>
    double spreadAverageOf(double E, double sigma) const {
        if (sigma <= 1e-6) return at(E);
        // exp(-k^2/2) at k = -2..2, normalised to sum 1.
        constexpr double kWeights[5] = {0.0544886845, 0.244201342, 0.402619947, 0.244201342, 0.0544886845};
        double sum = 0.0;
        for (int k = -2; k <= 2; ++k) {
            const double energy = E + k * sigma;
            if (energy > m_cutoff) sum += kWeights[k + 2] * spreadPoint<Andersen>(std::max(energy, kLowestEnergy));
        }
        return sum;
    }
    template <bool Andersen>
    double averageOf(double energyA, double energyB, double sigma, CrossSectionWeighting weighting) const {
        const double a = std::max(energyA, 0.0);
        const double b = std::max(energyB, 0.0);
        const double hi = std::max(a, b);
        const double lo = std::min(a, b);
        if (hi <= 0.0) return 0.0;
        const double mid = (hi + lo) / 2.0;
        if (weighting == CrossSectionWeighting::Fast || hi - lo < 1e-6) return spreadAverageOf<Andersen>(mid, sigma);
        constexpr double kNodes[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                                      0.8611363115940526};
        constexpr double kWeights[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                                        0.3478548451374538};
        const double halfWidth = (hi - lo) / 2.0;
        double sum = 0.0;
        for (int i = 0; i < 4; ++i) {
            sum += kWeights[i] * spreadAverageOf<Andersen>(mid + kNodes[i] * halfWidth, sigma);
        }
        return 0.5 * sum;
    }

    // The value of a table source; 0 for none.
    double tableAt(double E) const;
    void prepareScreening(int z1, double m1, int z2, double m2, double theta, ScreeningModel model, bool recoil);
    // Factor (0..1) by which electron screening lowers the Rutherford value.
    double screeningFactorAt(double E) const;

    double m_cutoff = 0.0;
    Source m_source = Source::Nothing;
    const CrossSectionTable* m_table = nullptr;
    bool m_tableIsRatio = false;
    double m_tableScale = 1.0;
    double m_rutherfordAt1KeV = 0.0;
    ScreeningModel m_model = ScreeningModel::None;
    bool m_screeningApplies = false;
    double m_ecmPerKeV = 0.0;
    double m_screeningConstant = 0.0;
    double m_halfAngleSine = 1.0;
    // Andersen's V times the laboratory energy, and 1 / (2 sin(theta_cm / 2)).
    double m_andersenVTimesKeV = 0.0;
    double m_inverseTwoHalfAngleSine = 0.5;
};

}  // namespace vorn::kernel
