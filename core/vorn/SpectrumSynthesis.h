#pragma once

#include "core/vorn/CaseSpectrum.h"
#include "core/vorn/Config.h"
#include "core/vorn/RuntimeCase.h"
#include "core/vorn/kernel/CrossSectionTable.h"
#include "core/vorn/kernel/Layer.h"
#include "core/vorn/kernel/StoppingCalculator.h"
#include "core/vorn/kernel/StoppingOptions.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Building blocks of the per-case spectrum synthesis and the synthesis itself.
// Energies in keV, masses in u, angles in degrees, areal densities in
// 1e15 atoms/cm2.
namespace vorn {

// The layers of a target or foil section; a layer's stopping correction is
// 1 when the section lists none for it.
std::vector<RuntimeLayer> materialToRuntimeLayers(const MaterialConfigData& material);

// "Si:0.3333, O:0.6667" -> (Si, 0.3333), ( O, 0.6667). Tokens without a colon
// or without a number after it are skipped; names are kept as written.
std::vector<std::pair<std::string, double>> parseCompositionList(const std::string& text);

// The tokens parseCompositionList skips for their amount, as (name, text
// after the colon): no number there, or one beyond the range of a double.
std::vector<std::pair<std::string, std::string>> compositionTokensWithoutAmount(const std::string& text);

// A layer's nuclides with shares adding up to 1, and the element symbol of
// each nuclide (parallel to layer.isotopes).
struct ResolvedLayer {
    kernel::Layer layer;
    std::vector<std::string> elements;
};
ResolvedLayer resolveLayer(const RuntimeLayer& layer);
kernel::Layer toKernelLayer(const RuntimeLayer& layer);

// The case's own reaction, or the engine's reaction section when the case
// brings the default reaction.
RuntimeReaction reactionFromConfig(const Config& config, const RuntimeCase& runtimeCase);

// The detected particle of a collision and its energy over the incoming energy.
struct KinematicResult {
    int z = 0;
    double massAmu = 0.0;
    double k = 0.0;
    bool valid = false;
};
KinematicResult reactionKinematicsFor(const RuntimeReaction& reaction, int beamZ, double beamMass, int targetZ,
                                      double targetMass, double energy, double thetaDeg);

kernel::StoppingMode toKernelStoppingMode(ElectronicStoppingModel model);

// Number of channels of a case: the detector's count, or enough channels for
// 1.25 times the beam energy (256 to 65536).
std::size_t channelCount(std::int64_t detectorChannels, double beamEnergy, double offset, double gain,
                         double quadratic);

// How slabs become channel contents. PerSlab spreads every slab with its own
// line shape. SourceGrid (used where the accurate deposition meets a detector
// of a resolution of its own) gathers the slabs of each element on a fine
// energy grid and spreads that once per spectrum: the same spectrum within a
// thousandth of its maximum at a fraction of the cost.
enum class DepositionPath { SourceGrid, PerSlab };

// Simulates one case; the partial spectra of the elements only when
// withElements is set. Reads the configuration, the shared calculator and the
// optional cross-section table without changing them. A stop request ends the
// walk early; the partial spectrum is returned. Throws what its callees throw
// (for example a two-body reaction without a usable cross-section table).
CaseSpectrum synthesizeCase(const Config& config, const RuntimeCase& runtimeCase,
                            const kernel::StoppingCalculator& calculator, const kernel::CrossSectionTable* table,
                            const std::atomic<bool>* stop,
                            DepositionPath deposition = DepositionPath::SourceGrid, bool withElements = true);

}  // namespace vorn
