#pragma once

#include "core/vorn/EngineEnums.h"
#include "core/vorn/kernel/CrossSectionTable.h"

#include <optional>
#include <string>

// Differential cross sections in the laboratory frame, in cm2/sr. Energies in
// keV (laboratory), masses in u, angles in degrees; z1/m1 belong to the
// projectile, z2/m2 to the target nuclide. For ElasticRecoil the angle is the
// recoil angle, otherwise the angle of the detected particle.
namespace vorn::kernel {

// Rutherford cross section for an infinitely heavy target (no recoil of the
// target): (z1 z2 e^2 / 4E)^2 / sin^4(theta/2). 0 at theta 0 or 360, E <= 0 or z < 1.
double rutherfordBSXS(int z1, int z2, double E, double theta);

// Rutherford cross section of the scattered projectile in the laboratory frame,
// with the finite target mass; the branch with the larger kinematic factor.
// 0 beyond the limiting angle of a projectile heavier than the target.
double rutherfordLabCm2PerSr(int z1, double m1, int z2, double m2, double E, double theta);

// Rutherford cross section of the target nucleus recoiling at phi (ERDA),
// laboratory frame; 0 at phi of 90 degrees or more.
double recoilRutherfordCm2PerSr(int z1, double m1, int z2, double m2, double E, double phi);

// The Rutherford value of the mode (projectile or recoil) times the screening
// factor of the model, limited to 0..1.
double screenedRutherfordCm2PerSr(int z1, double m1, int z2, double m2, double E, double theta, ScreeningModel model,
                                  ReactionMode mode = ReactionMode::ElasticProjectile);

// The tabulated value when the table applies to the pair, else the screened
// Rutherford value. A two-body reaction has no Rutherford value: it takes the
// table (0 for nuclides the table does not describe) and throws
// std::invalid_argument when there is no usable table.
double differentialCrossSectionCm2PerSr(int z1, double m1, int z2, double m2, double E, double theta,
                                        ScreeningModel model, const CrossSectionTable* table,
                                        ReactionMode mode = ReactionMode::ElasticProjectile);

// Mean over a Gaussian energy spread sigma (keV), on five points at -2..2 sigma.
double spreadAveragedCm2PerSr(int z1, double m1, int z2, double m2, double E, double sigma, double theta,
                              ScreeningModel model, const CrossSectionTable* table,
                              ReactionMode mode = ReactionMode::ElasticProjectile);

// Mean over the energy range of a step (energyA to energyB, either order) and
// the spread: midpoint (Fast) or four-point Gauss-Legendre (Accurate).
double averageDifferentialCrossSectionCm2PerSr(int z1, double m1, int z2, double m2, double energyA, double energyB,
                                               double sigma, double theta, ScreeningModel model,
                                               CrossSectionWeighting weighting, const CrossSectionTable* table,
                                               ReactionMode mode = ReactionMode::ElasticProjectile);

// Reads a cross-section data file; empty for an empty path or a file without
// data lines. Throws std::runtime_error when the file cannot be opened or is
// no regular file (a FIFO or a device would block or never end).
std::optional<CrossSectionTable> loadCrossSectionTable(const std::string& path);

// The same, parsed once per process and file version: a file is read again
// only when its size or modification time changed. The table stays valid for
// the life of the process; nullptr for an empty path or a file without data
// lines. Throws as loadCrossSectionTable. Safe to call from several threads.
const CrossSectionTable* loadCrossSectionTableCached(const std::string& path);

}  // namespace vorn::kernel
