#pragma once

#include "core/vorn/EngineEnums.h"
#include "core/vorn/kernel/CrossSectionTable.h"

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
    // two-body reaction without a usable table.
    PairCrossSection(int z1, double m1, int z2, double m2, double theta, ScreeningModel model,
                     const CrossSectionTable* table, ReactionMode mode);

    double at(double E) const;
    // Mean over a Gaussian energy spread sigma (keV), on five points at -2..2 sigma.
    double spreadAverage(double E, double sigma) const;
    // Mean over the energy range of a step (energyA to energyB, either order)
    // and the spread: midpoint (Fast) or four-point Gauss-Legendre (Accurate).
    double average(double energyA, double energyB, double sigma, CrossSectionWeighting weighting) const;

private:
    enum class Source { Nothing, Table, Rutherford };

    double rutherfordAt(double E) const { return E > 0.0 ? m_rutherfordAt1KeV / (E * E) : 0.0; }
    void prepareScreening(int z1, double m1, int z2, double m2, double theta, ScreeningModel model, bool recoil);
    // Factor (0..1) by which electron screening lowers the Rutherford value.
    double screeningFactorAt(double E) const;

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
};

}  // namespace vorn::kernel
