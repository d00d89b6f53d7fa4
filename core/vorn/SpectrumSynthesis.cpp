#include "core/vorn/SpectrumSynthesis.h"
#include "config/CLocaleNumber.h"

#include "core/vorn/StoppingPathTable.h"
#include "core/vorn/kernel/Calibration.h"
#include "core/vorn/kernel/CrossSections.h"
#include "core/vorn/kernel/DetectorResponse.h"
#include "core/vorn/kernel/Kinematics.h"
#include "core/vorn/kernel/Nuclides.h"
#include "core/vorn/kernel/PairCrossSection.h"
#include "core/vorn/kernel/StoppingCurveFile.h"
#include "core/vorn/kernel/Straggling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vorn {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kFwhmToSigma = 1.0 / 2.355;

// How far the straggling variances of one source's parts may differ, against
// the variance of its line shape, where one shape of the mean variance stands
// for their mixture: the error at an edge goes with the square of this (at
// 0.03 a gold surface edge was still 4e-4 of the spectrum's maximum off).
constexpr double kSourceVarianceSpread = 0.01;
// How near to the ends of a run of counts, in line widths, that holds.
constexpr double kEdgeLineWidths = 4.0;

double cosine(double degrees) { return std::max(std::cos(degrees * kPi / 180.0), 1e-12); }

// floor(x) as a channel index; values far outside any spectrum saturate.
std::int64_t channelIndex(double x) {
    if (std::isnan(x)) return -1;
    return static_cast<std::int64_t>(std::floor(std::clamp(x, -1e15, 1e15)));
}

// Maps the energy of a detected particle at the top of one target layer to its
// energy at the detector, the slope of that map and the straggling variance
// picked up on the way, tabulated on the energy grid of the path tables. The
// map of a deeper layer is the map above it composed with one crossing of
// the layer above, so every layer is crossed once per map and a slab needs
// one look-up instead of a walk through everything above it.
struct OutgoingMap {
    bool identity = true;
    double low = 0.0;
    double step = 1.0;
    std::vector<double> energy;
    std::vector<double> slope;
    std::vector<double> variance;

    struct Value {
        double energy = 0.0;  // 0: the particle does not reach the detector
        double slope = 1.0;
        double variance = 0.0;
    };

    Value at(double e) const {
        if (identity) return {e, 1.0, 0.0};
        const double x = (e - low) / step;
        if (!(x >= 0.0)) return {};
        const std::size_t last = energy.size() - 1;
        const std::size_t j = std::min(static_cast<std::size_t>(x), last - 1);
        const double t = std::min(x - static_cast<double>(j), 1.0);
        if (!(energy[j + 1] > 0.0)) return {};
        if (!(energy[j] > 0.0)) {
            // The particle stops somewhere in this interval: fall towards 0, so
            // that the loss does not grow by an interval with every layer above.
            return {t * energy[j + 1], slope[j + 1], variance[j + 1]};
        }
        return {energy[j] + t * (energy[j + 1] - energy[j]), slope[j] + t * (slope[j + 1] - slope[j]),
                variance[j] + t * (variance[j + 1] - variance[j])};
    }
};

// A map extended by one crossing of a layer (or foil layer) of the given path length.
OutgoingMap composeCrossing(const OutgoingMap& below, const StoppingPathTable& table, double pathLength,
                            bool straggling, double channelWidth, double low, double step, std::size_t points) {
    OutgoingMap map;
    map.identity = false;
    map.low = low;
    map.step = step;
    map.energy.assign(points, 0.0);
    map.slope.assign(points, 0.0);
    map.variance.assign(points, 0.0);
    for (std::size_t j = 0; j < points; ++j) {
        const double e = low + step * static_cast<double>(j);
        const StoppingPathTable::Exit out = table.cross(table.entry(e), pathLength, 0.0, straggling, channelWidth);
        if (!(out.energy > 0.0)) continue;
        const auto rest = below.at(out.energy);
        if (!(rest.energy > 0.0)) continue;
        map.energy[j] = rest.energy;
        map.slope[j] = rest.slope * out.slope;
        map.variance[j] = rest.slope * rest.slope * out.variance + rest.variance;
    }
    return map;
}

struct Nuclide {
    int z = 0;
    double mass = 0.0;
    double share = 0.0;
    std::string element;
};

// Calls visit(name, amount text, amount) for every token of a composition
// text that has a colon; the amount is empty when the text after the colon
// does not start with a number or holds one beyond the range of a double.
template <typename Visit>
void forEachCompositionToken(const std::string& text, Visit visit) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string token = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        const std::size_t colon = token.find(':');
        if (token.empty() || colon == std::string::npos) continue;
        const std::string rest = token.substr(colon + 1);
        const dorvane::NumberPrefix amount = dorvane::readNumberPrefix(rest.c_str());
        const bool read = amount.length > 0 && !amount.outOfRange;
        visit(token.substr(0, colon), rest, read ? std::optional<double>(amount.value) : std::nullopt);
    }
}

}  // namespace

std::vector<std::pair<std::string, double>> parseCompositionList(const std::string& text) {
    std::vector<std::pair<std::string, double>> result;
    forEachCompositionToken(text, [&result](std::string name, const std::string&, std::optional<double> amount) {
        if (amount) result.emplace_back(std::move(name), *amount);
    });
    return result;
}

std::vector<std::pair<std::string, std::string>> compositionTokensWithoutAmount(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> result;
    forEachCompositionToken(text, [&result](std::string name, const std::string& rest, std::optional<double> amount) {
        if (!amount) result.emplace_back(std::move(name), rest);
    });
    return result;
}

std::vector<RuntimeLayer> materialToRuntimeLayers(const MaterialConfigData& material) {
    std::vector<RuntimeLayer> layers;
    const std::size_t count = std::min(material.thicknessPerLayer.size(), material.elementsPerLayer.size());
    for (std::size_t i = 0; i < count; ++i) {
        RuntimeLayer layer;
        layer.thickness = material.thicknessPerLayer[i];
        layer.stoppingCorrection =
            i < material.stoppingCorrectionPerLayer.size() ? material.stoppingCorrectionPerLayer[i] : 1.0;
        for (const auto& [name, amount] : parseCompositionList(material.elementsPerLayer[i])) {
            layer.isotopes.push_back({name, amount});
        }
        layers.push_back(std::move(layer));
    }
    return layers;
}

ResolvedLayer resolveLayer(const RuntimeLayer& layer) {
    ResolvedLayer resolved;
    resolved.layer.thickness = std::max(layer.thickness, 0.0);
    resolved.layer.stoppingCorrection = std::max(layer.stoppingCorrection, 0.0);
    double sum = 0.0;
    for (const auto& constituent : layer.isotopes) {
        if (!(constituent.amount > 0.0)) continue;
        for (const auto& nuclide : kernel::resolveNuclides(constituent.name)) {
            if (nuclide.z <= 0 || !(nuclide.massAmu > 0.0) || !(nuclide.fraction > 0.0)) continue;
            const double share = std::max(nuclide.fraction * constituent.amount, 0.0);
            if (!(share > 0.0)) continue;
            resolved.layer.isotopes.push_back({nuclide.z, nuclide.massAmu, share});
            resolved.elements.push_back(nuclide.element);
            sum += share;
        }
    }
    if (sum > 0.0) {
        for (auto& n : resolved.layer.isotopes) n.fraction /= sum;
    }
    return resolved;
}

kernel::Layer toKernelLayer(const RuntimeLayer& layer) { return resolveLayer(layer).layer; }

RuntimeReaction reactionFromConfig(const Config& config, const RuntimeCase& runtimeCase) {
    if (!runtimeCase.reaction.isDefault()) return runtimeCase.reaction;
    const ReactionConfigData section = config.reaction.data();
    RuntimeReaction reaction;
    reaction.mode = section.mode == ReactionMode::ElasticRecoil || section.mode == ReactionMode::TwoBodyReaction
                        ? section.mode
                        : ReactionMode::ElasticProjectile;
    reaction.product = section.ejectile;
    // Read here once: the kinematics of every slab of a walk would otherwise
    // read the name again.
    int productZ = 0;
    double productMass = 0.0;
    if (!section.ejectile.empty() && kernel::resolveParticle(section.ejectile, productZ, productMass)) {
        reaction.productZ = productZ;
        reaction.productMassAmu = productMass;
    }
    reaction.qValueKeV = section.qValueKeV;
    reaction.useSecondaryBranch = section.useSecondaryBranch;
    // The residual nucleus named in the section supplies the mass that the
    // reaction kinematics needs; without it no branch would ever be valid.
    // It is one nucleus, read as the beam's name is (C13 is carbon-13).
    int residualZ = 0;
    double residualMass = 0.0;
    if (!section.residual.empty() && kernel::resolveParticle(section.residual, residualZ, residualMass)) {
        reaction.residualZ = residualZ;
        reaction.residualMassAmu = residualMass;
    }
    return reaction;
}

KinematicResult reactionKinematicsFor(const RuntimeReaction& reaction, int beamZ, double beamMass, int targetZ,
                                      double targetMass, double energy, double thetaDeg) {
    KinematicResult result;
    switch (reaction.mode) {
        case ReactionMode::ElasticProjectile:
            result.z = beamZ;
            result.massAmu = beamMass;
            result.k = kernel::kinematicFactor(beamMass, targetMass, thetaDeg, kernel::ElasticBranch::Primary);
            result.valid = result.k > 0.0;
            return result;
        case ReactionMode::ElasticRecoil:
            result.z = targetZ;
            result.massAmu = targetMass;
            result.k = kernel::recoilFactor(beamMass, targetMass, thetaDeg);
            result.valid = result.k > 0.0;
            return result;
        case ReactionMode::TwoBodyReaction: {
            int z = reaction.productZ;
            double mass = reaction.productMassAmu;
            if ((z < 1 || !(mass > 0.0)) && !reaction.product.empty()) {
                kernel::resolveParticle(reaction.product, z, mass);
            }
            if (z < 1 || !(mass > 0.0) || !(energy > 0.0)) return result;
            const auto kin = kernel::twoBodyReactionProductKinematics(beamMass, targetMass, mass,
                                                                     reaction.residualMassAmu, energy,
                                                                     reaction.qValueKeV, thetaDeg);
            double productEnergy = 0.0;
            bool found = false;
            if (reaction.useSecondaryBranch && kin.secondaryValid) {
                productEnergy = kin.secondary;
                found = true;
            } else if (kin.primaryValid) {
                productEnergy = kin.primary;
                found = true;
            } else if (kin.secondaryValid) {
                productEnergy = kin.secondary;
                found = true;
            }
            if (!found) return result;
            result.z = z;
            result.massAmu = mass;
            result.k = productEnergy / energy;
            result.valid = result.k > 0.0;
            return result;
        }
    }
    return result;
}

kernel::StoppingMode toKernelStoppingMode(ElectronicStoppingModel model) {
    switch (model) {
        case ElectronicStoppingModel::AndersenZiegler:
            return kernel::StoppingMode::AndersenZiegler;
        case ElectronicStoppingModel::ZieglerBiersack:
            return kernel::StoppingMode::ZieglerBiersack;
        case ElectronicStoppingModel::ZBKKK:
            return kernel::StoppingMode::ZBKKK;
        default:
            return kernel::StoppingMode::Tabulated;
    }
}

std::size_t channelCount(std::int64_t detectorChannels, double beamEnergy, double offset, double gain,
                         double quadratic) {
    if (detectorChannels != 0) return static_cast<std::size_t>(std::max<std::int64_t>(detectorChannels, 0));
    double x = kernel::energyToChannel(std::max(1.25 * beamEnergy, 50.0), offset, gain, quadratic);
    if (!std::isfinite(x) || !(x > 0.0)) x = 2048.0;
    return static_cast<std::size_t>(std::clamp(std::ceil(x), 256.0, 65536.0));
}

namespace {

// Everything a path table depends on besides the calculator.
struct PathTableKey {
    int z = 0;
    double mass = 0.0;
    std::vector<kernel::IsotopeFraction> nuclides;
    double stoppingCorrection = 1.0;
    kernel::StoppingMode mode = kernel::StoppingMode::ZieglerBiersack;
    std::uint32_t useCompoundCorrection = 0;
    kernel::StoppingIndex index = kernel::StoppingIndex::Total;
    const kernel::StoppingCurveSet* curves = nullptr;  // lives as long as the process
    EnergyLossStragglingModel stragglingModel = EnergyLossStragglingModel::Bohr;
    CompoundStragglingMode compoundMode = CompoundStragglingMode::Simple;
    double chuScale = 1.0;
    double yangScale = 1.0;
    bool withStraggling = true;
    bool withNuclearStraggling = true;
    double low = 0.0;
    double high = 0.0;
    std::size_t intervals = 0;

    bool operator==(const PathTableKey& other) const {
        const auto sameNuclides = [&] {
            if (nuclides.size() != other.nuclides.size()) return false;
            for (std::size_t n = 0; n < nuclides.size(); ++n) {
                const auto &a = nuclides[n], &b = other.nuclides[n];
                if (a.z != b.z || a.massAmu != b.massAmu || a.fraction != b.fraction) return false;
            }
            return true;
        };
        return z == other.z && mass == other.mass && stoppingCorrection == other.stoppingCorrection &&
               mode == other.mode && useCompoundCorrection == other.useCompoundCorrection && index == other.index &&
               curves == other.curves && stragglingModel == other.stragglingModel &&
               compoundMode == other.compoundMode && chuScale == other.chuScale && yangScale == other.yangScale &&
               withStraggling == other.withStraggling && withNuclearStraggling == other.withNuclearStraggling &&
               low == other.low && high == other.high &&
               intervals == other.intervals && sameNuclides();
    }
};

// Everything one case needs while it walks its layers.
class CaseSynthesis {
public:
    CaseSynthesis(const Config& config, const RuntimeCase& runtimeCase, const kernel::StoppingCalculator& calculator,
                  const kernel::CrossSectionTable* table, const std::atomic<bool>* stop, DepositionPath deposition,
                  bool withElements)
        : m_calculator(calculator),
          m_table(table),
          m_stop(stop),
          m_deposition(deposition),
          m_withElements(withElements) {
        m_setup = config.setup.data();
        m_detector = config.detector.data();
        m_calc = config.calculation.data();
        const MaterialConfigData target = config.target.data();
        const MaterialConfigData foil = config.foil.data();
        m_reaction = reactionFromConfig(config, runtimeCase);

        m_beamZ = 2;
        m_beamMass = 4.002603;
        if (!kernel::resolveParticle(m_setup.beamSpecies, m_beamZ, m_beamMass)) {
            m_beamZ = 2;
            m_beamMass = 4.002603;
        }
        m_e0 = runtimeCase.beamEnergy > 0.0 ? runtimeCase.beamEnergy : m_setup.beamEnergyKeV;
        // The dose is the number of incident particles times the detector's
        // solid angle; the solid angle is already in it.
        m_particlesSr = runtimeCase.particlesSr > 0.0 ? runtimeCase.particlesSr : m_setup.particlesSr;
        m_calibration.offset = m_setup.calibrationOffset + runtimeCase.calibrationOffset;
        m_calibration.gain =
            std::fabs(runtimeCase.calibrationLinear) > 1e-18 ? runtimeCase.calibrationLinear : m_setup.calibrationLinear;
        m_calibration.quadratic = m_setup.calibrationQuadratic + runtimeCase.calibrationQuadratic;
        m_theta = m_setup.thetaDeg;
        m_cosAlpha = cosine(m_setup.alphaDeg);
        m_cosBeta = cosine(m_setup.betaDeg);
        m_cutoff = std::max(m_calc.cutoffEnergyKeV, 0.001);
        m_fwhm = std::max(runtimeCase.fwhm > 0.0 ? runtimeCase.fwhm : m_setup.detectorFwhmKeV, 0.0);
        m_spread = std::max(runtimeCase.beamSpread > 0.0 ? runtimeCase.beamSpread : m_setup.beamSpreadKeV, 0.0);
        // A case's own spread and energy bypass the setup's check.
        if (m_spread > SetupConfig::widestBeamSpreadKeV(m_e0)) {
            throw std::runtime_error(
                "the beam spread is too wide for the beam energy to be simulated right (see the setting "
                "VORN.Setup.BeamSpreadKeV)");
        }
        // The accurate deposition spreads a slab's counts over its whole
        // energy range exactly, so a slab may span several channels when even
        // the narrowest line shape does: half the detector's width keeps the
        // yield's variation within a slab far below the line shape's own.
        const double narrowest = m_fwhm * kFwhmToSigma;
        const bool exactSlabs = m_calc.brickDepositionMode == BrickDepositionMode::Accurate;
        m_slabEnergyWidth =
            exactSlabs && narrowest / 2.0 > 2.0 * std::fabs(m_calibration.gain) ? narrowest / 2.0 : 0.0;
        m_channels = channelCount(m_detector.channels, m_e0, m_calibration.offset, m_calibration.gain,
                                  m_calibration.quadratic);

        m_options.mode = toKernelStoppingMode(m_calc.electronicStoppingModel);
        m_options.useCompoundCorrection = m_calc.useCompoundCorrectionFactors ? 1u : 0u;
        m_options.defaultIndex = m_calc.nuclearStoppingModel == NuclearStoppingModel::Universal
                                     ? kernel::StoppingIndex::Total
                                     : kernel::StoppingIndex::Electronic;
        m_options.stoppingDataFile = m_calc.stoppingDataFile;
        m_options.curves = m_calc.stoppingDataFile.empty()
                               ? nullptr
                               : kernel::loadStoppingCurveSetCached(m_calc.stoppingDataFile);

        m_straggling.model = m_calc.energyLossStragglingModel;
        m_straggling.compoundMode = m_calc.compoundStragglingMode;
        m_straggling.chuScale = m_calc.chuCorrectionScale;
        m_straggling.yangScale = m_calc.yangCorrectionScale;
        m_straggling.enableNuclear = m_calc.enableNuclearStraggling;
        m_withStraggling = m_calc.straggling;

        m_geometricVariancePerSquareKeV = geometricVarianceAtOneKeV();
        m_response.fwhmKeV = m_fwhm;
        m_response.beamSpreadKeV = m_spread;
        m_response.type = m_detector.type;
        m_response.tofFreeFlightPathM = m_detector.tofFreeFlightPathM;
        m_response.tofTimeResolutionNs = m_detector.tofTimeResolutionNs;
        m_response.electrostaticDeltaEoverE = m_detector.electrostaticDeltaEoverE;
        m_response.shape = m_calc.stragglingDistributionShape;
        m_response.brickDepositionMode = m_calc.brickDepositionMode;
        m_response.maxBrickSubsources = m_calc.maxBrickSubsources;
        m_response.targetDepositionEnergyStepKeV = m_calc.targetDepositionEnergyStepKeV;
        m_response.adaptiveErrorTolerance = m_calc.adaptiveErrorTolerance;

        const std::vector<RuntimeLayer> runtimeLayers =
            runtimeCase.layers.empty() ? materialToRuntimeLayers(target) : runtimeCase.layers;
        for (const auto& layer : runtimeLayers) {
            ResolvedLayer resolved = resolveLayer(layer);
            if (resolved.layer.thickness > 0.0 && !resolved.layer.isotopes.empty()) {
                m_layers.push_back(std::move(resolved));
            }
        }
        if (foil.enabled) {
            for (const auto& layer : materialToRuntimeLayers(foil)) {
                ResolvedLayer resolved = resolveLayer(layer);
                if (resolved.layer.thickness > 0.0 && !resolved.layer.isotopes.empty()) {
                    m_foil.push_back(std::move(resolved.layer));
                }
            }
        }
    }

    CaseSpectrum run() {
        CaseSpectrum result;
        result.total.assign(m_channels, 0.0);
        if (m_layers.empty()) return result;
        for (const auto& layer : m_layers) {
            for (const auto& element : layer.elements) result.elements.emplace(element, std::vector<double>());
        }
        m_variance.assign(m_channels, 0.0);
        m_detectedMass = detectedParticleMass();
        prepareGrid();
        prepareBeamPath();
        prepareSourceGrids(result);
        // Element grids go straight into the total when no partial spectra
        // are wanted: the per-element spectra are then never made.
        const bool partials = m_withElements || m_grids.empty();
        if (partials) {
            for (auto& [name, spectrum] : result.elements) spectrum.assign(m_channels, 0.0);
        }

        for (std::size_t i = 0; i < m_layers.size() && !stopped(); ++i) {
            const auto& layer = m_layers[i];
            for (std::size_t n = 0; n < layer.layer.isotopes.size(); ++n) {
                if (stopped()) break;
                const auto& nuclide = layer.layer.isotopes[n];
                if (!(nuclide.fraction > 0.0)) continue;
                const std::string& element = layer.elements[n];
                walkNuclide(i, nuclide.z, nuclide.massAmu, nuclide.fraction, result.elements[element],
                            m_grids.empty() ? nullptr : &m_grids.at(element));
            }
        }
        for (auto& [element, grid] : m_grids) {
            spreadSourceGrid(grid, partials ? result.elements[element] : result.total);
        }
        if (partials) {
            for (const auto& [name, spectrum] : result.elements) {
                for (std::size_t c = 0; c < m_channels; ++c) result.total[c] += spectrum[c];
            }
        }
        kernel::PileupSettings pileup;
        pileup.model = m_calc.pileupModel;
        pileup.applyLiveTimeCorrection = m_calc.applyLiveTimeCorrection;
        pileup.realTimeS = m_calc.realTimeS;
        pileup.liveTimeS = m_calc.liveTimeS;
        pileup.calculatePileup = m_calc.calculatePileup;
        pileup.fudgeTimeUs = m_calc.fudgeTimeUs;
        kernel::applyPileup(pileup, result.total);
        if (!m_withElements) result.elements.clear();
        if (m_stepsWidened) {
            result.warnings.push_back(
                "the incident and outgoing energy steps are too small for this target: some slabs were widened "
                "so that every walk reaches the cut-off energy");
        }
        return result;
    }

private:
    struct DetectedParticle {
        int z = 0;
        double mass = 0.0;
        bool operator<(const DetectedParticle& other) const {
            return z != other.z ? z < other.z : mass < other.mass;
        }
    };

    // The outgoing path tables and maps of one detected particle: table i for
    // target layer i, map i for the top of target layer i.
    struct OutgoingPath {
        std::vector<std::shared_ptr<const StoppingPathTable>> tables;
        std::vector<OutgoingMap> maps;
    };

    struct Detected {
        double energy = 0.0;
        double slope = 1.0;
        double variance = 0.0;
    };

    // A nuclide of the layer being walked. Elastic scattering and recoils
    // detect the same fraction of the beam's energy at every depth: their
    // kinematics are worked out once per walk.
    struct TargetNuclide {
        int z = 0;
        double mass = 0.0;
        bool fixedKinematics = false;
        KinematicResult kinematics;
    };

    bool stopped() const { return m_stop != nullptr && m_stop->load(); }

    // A channel's width: the energy step of a slab, over which nuclear
    // straggling counts one collision cascade (see StoppingPathTable).
    double channelWidth() const { return std::max(std::fabs(m_calibration.gain), 0.001); }

    // The source grid of an element: its counts on a fine energy grid as the
    // slabs left them, before any resolution, with each bin's first and second
    // energy moments and count-weighted straggling variance.
    struct SourceGrid {
        double binWidth = 1.0;
        std::size_t bins = 0;
        // Parts of the calling thread's scratch space (see prepareSourceGrids).
        double* counts = nullptr;
        double* energy = nullptr;
        double* square = nullptr;
        double* variance = nullptr;

        // Counts spread evenly from lower to upper, whose straggling variance
        // goes linearly from lowerVariance to upperVariance.
        void add(double upper, double lower, double slabCounts, double upperVariance, double lowerVariance) {
            const auto last = static_cast<std::int64_t>(bins) - 1;
            const auto binOf = [&](double e) { return std::clamp(channelIndex(e / binWidth), std::int64_t{0}, last); };
            const double width = upper - lower;
            if (!(width > 1e-12)) {
                const auto b = static_cast<std::size_t>(binOf(lower));
                counts[b] += slabCounts;
                energy[b] += slabCounts * lower;
                square[b] += slabCounts * lower * lower;
                variance[b] += slabCounts * 0.5 * (upperVariance + lowerVariance);
                return;
            }
            const double density = slabCounts / width;
            const double varianceSlope = (upperVariance - lowerVariance) / width;
            const std::int64_t highest = binOf(upper);
            for (std::int64_t b = binOf(lower); b <= highest; ++b) {
                const double from = std::max(lower, static_cast<double>(b) * binWidth);
                const double to = std::min(upper, static_cast<double>(b + 1) * binWidth);
                const double part = b == last ? upper - from : to - from;
                if (!(part > 0.0)) continue;
                const double c = density * part, middle = from + 0.5 * part;
                const auto k = static_cast<std::size_t>(b);
                counts[k] += c;
                energy[k] += c * middle;
                square[k] += c * (middle * middle + part * part / 12.0);
                variance[k] += c * (lowerVariance + (middle - lower) * varianceSlope);
            }
        }
    };

    // The accurate deposition of a detector with a resolution of its own
    // gathers the slabs of every element on a grid of a quarter of that width
    // and spreads the bins, alone or a few together, as sources of their mean
    // energy and spread (the first two moments of their counts).
    void prepareSourceGrids(const CaseSpectrum& result) {
        const double sigma = std::sqrt(m_fwhm * m_fwhm + m_spread * m_spread) * kFwhmToSigma;
        const double binWidth = sigma / 4.0;
        m_sourceWidth = sigma / 2.0;
        if (m_deposition != DepositionPath::SourceGrid ||
            m_calc.brickDepositionMode != BrickDepositionMode::Accurate ||
            !(sigma >= 0.4 * std::fabs(m_calibration.gain))) {
            return;
        }
        // A grid of more than 4e6 bins over all elements (128 MB) is not worth
        // its memory: such a case keeps the per-slab deposition.
        const double elements = static_cast<double>(std::max<std::size_t>(result.elements.size(), 1));
        if (!(m_gridHigh / binWidth * elements < 4e6)) return;
        const auto bins = static_cast<std::size_t>(std::ceil(m_gridHigh / binWidth)) + 1;
        // Grids of some hundred kilobytes per case: reused from case to case
        // by the calling thread instead of being mapped afresh every time.
        thread_local std::vector<double> scratch;
        scratch.assign(4 * bins * result.elements.size(), 0.0);
        double* next = scratch.data();
        for (const auto& [element, spectrum] : result.elements) {
            SourceGrid& grid = m_grids[element];
            grid.binWidth = binWidth;
            grid.bins = bins;
            for (double** part : {&grid.counts, &grid.energy, &grid.square, &grid.variance}) {
                *part = next;
                next += bins;
            }
        }
    }

    // Neighbouring bins go as one source while their counts span no more
    // than half the detector's width or a quarter of the local line shape's.
    // Deep in a target, where straggling has widened the line shape, a source
    // covers many bins, and the cost per spectrum no longer grows with the
    // straggling. Within a few line widths of the ends of a run of counts (a
    // surface or interface edge) the bins of a source must also carry about
    // one straggling variance: there one variance for a wider source would
    // give the edge a wrong shoulder, most of all just below a surface, where
    // the straggling grows fastest against a narrow detector's width. Away
    // from the ends the shapes of neighbouring sources make up for each other.
    void spreadSourceGrid(const SourceGrid& grid, std::vector<double>& spectrum) const {
        std::size_t b = 0, runStart = 0, runEnd = 0;
        while (b < grid.bins) {
            if (!(grid.counts[b] > 0.0)) {
                ++b;
                continue;
            }
            if (b >= runEnd) {
                runStart = b;
                runEnd = b + 1;
                while (runEnd < grid.bins && grid.counts[runEnd] > 0.0) ++runEnd;
            }
            const double firstVariance = grid.variance[b] / grid.counts[b];
            const kernel::LineShapeWidths firstWidths =
                kernel::lineShapeWidths(m_response, grid.energy[b] / grid.counts[b], m_detectedMass, firstVariance);
            const double lineVariance =
                firstWidths.other * firstWidths.other + firstWidths.straggling * firstWidths.straggling;
            const double reach = std::max(m_sourceWidth, 0.25 * std::sqrt(lineVariance));
            const double nearEdge = kEdgeLineWidths * std::sqrt(lineVariance) / grid.binWidth;
            const bool atEdge =
                static_cast<double>(b - runStart) < nearEdge || static_cast<double>(runEnd - b) < nearEdge;
            const double varianceSpread = atEdge ? kSourceVarianceSpread * lineVariance : 1e300;
            double lowestVariance = firstVariance, highestVariance = firstVariance;
            double c = 0.0, energy = 0.0, square = 0.0, variance = 0.0;
            const std::size_t first = b;
            const auto joins = [&](std::size_t next) {
                if (next >= grid.bins || !(grid.counts[next] > 0.0) ||
                    static_cast<double>(next + 1 - first) * grid.binWidth > reach * (1.0 + 1e-9)) {
                    return false;
                }
                const double v = grid.variance[next] / grid.counts[next];
                if (std::max(highestVariance, v) - std::min(lowestVariance, v) > varianceSpread) return false;
                lowestVariance = std::min(lowestVariance, v);
                highestVariance = std::max(highestVariance, v);
                return true;
            };
            do {
                c += grid.counts[b];
                energy += grid.energy[b];
                square += grid.square[b];
                variance += grid.variance[b];
                ++b;
            } while (joins(b));
            const double mean = energy / c;
            const double width = std::sqrt(12.0 * std::max(square / c - mean * mean, 0.0));
            const kernel::LineShape shape = kernel::lineShapeOf(
                m_response.shape, kernel::lineShapeWidths(m_response, mean, m_detectedMass, variance / c));
            kernel::depositSource(spectrum, mean + 0.5 * width, mean - 0.5 * width, c, shape, m_calibration);
        }
    }

    double detectedParticleMass() const {
        double m = m_beamMass;
        if (m_reaction.mode == ReactionMode::ElasticRecoil) {
            double w = 0.0, sum = 0.0;
            for (const auto& layer : m_layers) {
                for (const auto& n : layer.layer.isotopes) {
                    w += n.fraction;
                    sum += n.fraction * n.massAmu;
                }
            }
            if (w > 0.0) m = sum / w;
        } else if (m_reaction.mode == ReactionMode::TwoBodyReaction) {
            m = 0.0;
            if (m_reaction.productMassAmu > 0.0) {
                m = m_reaction.productMassAmu;
            } else if (!m_reaction.product.empty()) {
                int z = 0;
                kernel::resolveParticle(m_reaction.product, z, m);
            }
        }
        return m > 0.0 ? m : m_beamMass;
    }

    // One energy grid serves every path table and map of the case: from the
    // cut-off to above the highest energy a beam or detected particle can have.
    void prepareGrid() {
        double highest = m_e0;
        if (m_reaction.mode == ReactionMode::TwoBodyReaction) {
            for (const auto& layer : m_layers) {
                for (const auto& n : layer.layer.isotopes) {
                    const auto kin = reactionKinematicsFor(m_reaction, m_beamZ, m_beamMass, n.z, n.massAmu, m_e0, m_theta);
                    if (kin.valid) highest = std::max(highest, kin.k * m_e0);
                }
            }
        }
        // Below the cut-off, so that particles near it are still followed
        // through the layers and judged by their energy at the detector.
        m_gridLow = 0.5 * m_cutoff;
        const double high = std::max(highest * 1.001 + 1.0, m_gridLow + 1.0);
        // About 4 keV per interval: the stopping varies slowly on that scale,
        // and the range integral and its inverse stay far below 0.01 keV off.
        m_gridIntervals = static_cast<std::size_t>(std::clamp(std::ceil((high - m_gridLow) / 4.0), 128.0, 2048.0));
        m_gridStep = (high - m_gridLow) / static_cast<double>(m_gridIntervals);
        m_gridHigh = high;
    }

    // A table is rebuilt only for a particle, layer composition or setting
    // that the calling thread has not met lately: the spectra of a fit or a
    // map differ mostly in thicknesses, and building the tables took a
    // quarter of a spectrum's time. Calculators with user coefficients
    // build their own.
    std::shared_ptr<const StoppingPathTable> makeTable(int z, double mass, const kernel::Layer& layer) const {
        const auto build = [&] {
            return std::make_shared<const StoppingPathTable>(m_calculator, z, mass, layer, m_options,
                                                             m_options.defaultIndex, m_straggling, m_withStraggling,
                                                             m_gridLow, m_gridHigh, m_gridIntervals);
        };
        if (m_calculator.params() != nullptr) return build();
        PathTableKey key{z, mass, layer.isotopes, layer.stoppingCorrection, m_options.mode,
                         m_options.useCompoundCorrection, m_options.defaultIndex, m_options.curves,
                         m_straggling.model, m_straggling.compoundMode, m_straggling.chuScale,
                         m_straggling.yangScale, m_withStraggling, m_straggling.enableNuclear, m_gridLow,
                         m_gridHigh, m_gridIntervals};
        thread_local std::vector<std::pair<PathTableKey, std::shared_ptr<const StoppingPathTable>>> recent;
        for (const auto& [known, table] : recent) {
            if (known == key) return table;
        }
        constexpr std::size_t kRecentTables = 64;
        if (recent.size() == kRecentTables) recent.erase(recent.begin());
        recent.emplace_back(std::move(key), build());
        return recent.back().second;
    }

    // The beam's energy and variance at the top of every target layer.
    void prepareBeamPath() {
        m_entryEnergy.assign(m_layers.size(), 0.0);
        m_entryVariance.assign(m_layers.size(), 0.0);
        m_beamEntries.assign(m_layers.size(), StoppingPathTable::Entry{});
        double energy = m_e0;
        double variance = 0.0;
        for (std::size_t i = 0; i < m_layers.size(); ++i) {
            m_entryEnergy[i] = energy;
            m_entryVariance[i] = variance;
            m_beamTables.push_back(nullptr);
            if (!(energy > m_cutoff)) {
                energy = 0.0;
                continue;
            }
            m_beamTables[i] = makeTable(m_beamZ, m_beamMass, m_layers[i].layer);
            m_beamEntries[i] = m_beamTables[i]->entry(energy);
            const StoppingPathTable::Exit out =
                m_beamTables[i]->cross(m_beamEntries[i], m_layers[i].layer.thickness / m_cosAlpha, variance,
                                       m_withStraggling, channelWidth());
            variance = out.variance;
            energy = out.energy;
        }
    }

    // The outgoing path of a detected particle down to the top of layer i.
    OutgoingPath& outgoingPath(const DetectedParticle& particle, std::size_t layerIndex) {
        auto& path = m_outgoing[particle];
        if (path.maps.empty()) {
            OutgoingMap map;  // identity: nothing between the target and the detector
            const std::size_t points = m_gridIntervals + 1;
            for (auto it = m_foil.rbegin(); it != m_foil.rend(); ++it) {
                // Built from the detector side: the map below a foil layer is
                // the crossing of that layer followed by the layers nearer the detector.
                const auto table = makeTable(particle.z, particle.mass, *it);
                map = composeCrossing(map, *table, it->thickness / m_cosBeta, m_withStraggling, channelWidth(),
                                      m_gridLow, m_gridStep, points);
            }
            path.maps.push_back(std::move(map));
        }
        const bool isBeam = particle.z == m_beamZ && particle.mass == m_beamMass;
        while (path.tables.size() <= layerIndex) {
            const std::size_t next = path.tables.size();
            // A scattered beam ion crosses the layers in the beam's own tables.
            path.tables.push_back(isBeam && m_beamTables[next] ? m_beamTables[next]
                                                               : makeTable(particle.z, particle.mass, m_layers[next].layer));
        }
        while (path.maps.size() <= layerIndex) {
            const std::size_t above = path.maps.size() - 1;
            path.maps.push_back(composeCrossing(path.maps[above], *path.tables[above],
                                                m_layers[above].layer.thickness / m_cosBeta, m_withStraggling,
                                                channelWidth(), m_gridLow, m_gridStep, m_gridIntervals + 1));
        }
        return path;
    }

    // A particle that starts towards the detector with the given energy at the
    // given depth of layer i.
    Detected detect(const OutgoingPath& path, std::size_t layerIndex, double energy, double depth) const {
        if (!(energy > m_gridLow)) return {0.0, 1.0, 0.0};
        const StoppingPathTable& table = *path.tables[layerIndex];
        double top = energy;
        double slope = 1.0;
        double variance = 0.0;
        if (depth > 0.0) {
            const StoppingPathTable::Exit out =
                table.cross(table.entry(energy), depth / m_cosBeta, 0.0, m_withStraggling, channelWidth());
            if (!(out.energy > 0.0)) return {0.0, 1.0, 0.0};
            top = out.energy;
            slope = out.slope;
            variance = out.variance;
        }
        const auto rest = path.maps[layerIndex].at(top);
        if (!(rest.energy > m_cutoff)) return {0.0, 1.0, 0.0};
        return {rest.energy, rest.slope * slope, rest.slope * rest.slope * variance + rest.variance};
    }

    // The depth of layer i down to which particles scattered by the nuclide
    // reach the detector above the cut-off (to about a thousandth).
    double reachableDepth(std::size_t i, const OutgoingPath& path, const TargetNuclide& target,
                          double thickness) const {
        if (pointAt(i, path, target, thickness).valid) return thickness;
        double reached = 0.0, lost = thickness;
        for (int iteration = 0; iteration < 10; ++iteration) {
            const double middle = 0.5 * (reached + lost);
            (pointAt(i, path, target, middle).valid ? reached : lost) = middle;
        }
        return lost;
    }

    // The number of energy edges a walk can end slabs on between two detected energies.
    std::size_t edgesBetween(double upper, double lower) const {
        double edges = 0.0;
        if (m_slabEnergyWidth > 0.0) {
            edges = (upper - lower) / m_slabEnergyWidth;
        } else {
            const auto toChannel = [&](double e) {
                return kernel::energyToChannel(e, m_calibration.offset, m_calibration.gain, m_calibration.quadratic);
            };
            edges = std::fabs(toChannel(upper) - toChannel(lower));
        }
        return static_cast<std::size_t>(std::clamp(std::ceil(edges), 0.0, 1e9)) + 1;
    }

    // Slab thickness from the energy steps of the incoming and outgoing paths,
    // never below the walk's minimum (see walkNuclide).
    double depthStep(double stoppingIn, double stoppingOut, double thickness, double minimumStep, bool onGrid) {
        // Slabs on the source grid need not resolve the line shape: the grid
        // places their counts; their width only has to follow the yield.
        const double gain = std::fabs(m_calibration.gain);
        const double resolution = std::max(
            {std::sqrt(m_fwhm * m_fwhm + m_spread * m_spread), onGrid ? 4.0 * gain : gain, 0.001});
        const double minimum = std::max(m_calc.accuracyEnergyLossKeVPerStep, 0.001);
        double a = std::max(m_calc.incidentStepKeV, 0.001);
        if (m_calc.incidentStepMode != StepMode::Fixed) a = std::max(std::min(a, resolution / 4.0), minimum);
        double b = std::max(m_calc.outgoingStepKeV, 0.001);
        if (m_calc.outgoingStepMode != StepMode::Fixed) b = std::max(std::min(b, resolution / 4.0), minimum);
        const double fifth = std::max(thickness / 5.0, 1e-12);
        double d = std::min(fifth, std::min(m_cosBeta * b / std::max(stoppingOut, 1e-12),
                                            m_cosAlpha * a / std::max(stoppingIn, 1e-12)));
        if (!std::isfinite(d) || !(d > 0.0)) d = fifth;
        if (d < minimumStep) {
            d = minimumStep;
            m_stepsWidened = true;
        }
        return std::clamp(d, 1e-12, std::max(thickness, 1e-12));
    }

    struct SlabPoint {
        double depth = 0.0;
        double beamEnergy = 0.0;
        double beamVariance = 0.0;
        KinematicResult kinematics;
        Detected detected;
        bool valid = false;
    };

    SlabPoint pointAt(std::size_t i, const OutgoingPath& path, const TargetNuclide& target, double depth) const {
        SlabPoint p;
        p.depth = depth;
        const StoppingPathTable::Exit beam =
            m_beamTables[i]->cross(m_beamEntries[i], depth / m_cosAlpha, m_entryVariance[i], m_withStraggling,
                                   channelWidth());
        p.beamEnergy = beam.energy;
        if (!(p.beamEnergy > m_cutoff)) return p;
        p.beamVariance = beam.variance;
        p.kinematics = target.fixedKinematics ? target.kinematics
                                              : reactionKinematicsFor(m_reaction, m_beamZ, m_beamMass, target.z,
                                                                      target.mass, p.beamEnergy, m_theta);
        if (!p.kinematics.valid) return p;
        p.detected = detect(path, i, p.kinematics.k * p.beamEnergy, depth);
        p.valid = p.detected.energy > 0.0;
        return p;
    }

    void walkNuclide(std::size_t i, int z2, double m2, double share, std::vector<double>& spectrum,
                     SourceGrid* grid) {
        if (!m_beamTables[i] || !(m_entryEnergy[i] > m_cutoff)) return;
        const double thickness = m_layers[i].layer.thickness;
        const auto entryKinematics =
            reactionKinematicsFor(m_reaction, m_beamZ, m_beamMass, z2, m2, m_entryEnergy[i], m_theta);
        if (!entryKinematics.valid) return;
        const TargetNuclide target{z2, m2, m_reaction.mode != ReactionMode::TwoBodyReaction, entryKinematics};
        const DetectedParticle particle{entryKinematics.z, entryKinematics.massAmu};
        const OutgoingPath& path = outgoingPath(particle, i);
        const StoppingPathTable& beamTable = *m_beamTables[i];
        const StoppingPathTable& outTable = *path.tables[i];

        SlabPoint top = pointAt(i, path, target, 0.0);
        if (!top.valid) return;
        // A slab ends on an energy edge or after one step, so the walk takes
        // at most one slab per edge between the top's detected energy and the
        // cut-off plus one per step. Steps are widened where needed so that
        // the part of the layer seen above the cut-off takes no more than
        // stepSlabs of them: every walk ends at the cut-off or the layer's
        // bottom, never at a slab limit.
        const std::size_t stepSlabs = 2 * std::max<std::size_t>(m_channels, 16);
        const double minimumStep = reachableDepth(i, path, target, thickness) / static_cast<double>(stepSlabs);
        const std::size_t maxSlabs = edgesBetween(top.detected.energy, m_cutoff) + stepSlabs + 16;
        const double sigmaSpread = m_spread * kFwhmToSigma;
        const kernel::PairCrossSection pair(m_beamZ, m_beamMass, z2, m2, m_theta, m_calc.screeningModel, m_table,
                                            m_reaction.mode, m_cutoff);
        for (std::size_t slab = 0;; ++slab) {
            if (!top.valid || !(top.detected.energy > m_cutoff) || top.depth >= thickness) return;
            if ((slab & 63) == 63 && stopped()) return;
            if (slab == maxSlabs) {
                // Cannot happen with the widened steps; a truncated spectrum must never pass as whole.
                throw std::runtime_error("the slab walk of nuclide Z=" + std::to_string(z2) + " in target layer " +
                                         std::to_string(i + 1) + " took " + std::to_string(maxSlabs) +
                                         " slabs without reaching the cut-off energy");
            }
            const double step = depthStep(beamTable.stopping(top.beamEnergy),
                                          outTable.stopping(top.kinematics.k * top.beamEnergy), thickness,
                                          minimumStep, grid != nullptr);

            // The slab ends where the detected energy reaches the next channel
            // edge below, or a fixed part of the resolution below its top
            // when the resolution spans several channels; or after one step.
            // On the source grid every slab is one step: the grid keeps
            // where in energy its counts lie.
            double edge = grid ? -1e300 : top.detected.energy - m_slabEnergyWidth;
            double edgeTolerance = 1e-3 * m_slabEnergyWidth;
            if (grid || !(m_slabEnergyWidth > 0.0)) {
                edgeTolerance = 1e-3 * std::max(std::fabs(m_calibration.gain), 1e-9);
            }
            if (!grid && !(m_slabEnergyWidth > 0.0)) {
                const double topChannel = kernel::energyToChannel(top.detected.energy, m_calibration.offset,
                                                                  m_calibration.gain, m_calibration.quadratic);
                const std::int64_t c = channelIndex(topChannel);
                edge = m_calibration.energyAt(static_cast<double>(c));
                // A slab that ended on an edge aims at the next one.
                if (top.detected.energy - edge < edgeTolerance) {
                    edge = m_calibration.energyAt(static_cast<double>(c - 1));
                }
            }
            const double probeDepth = std::min(top.depth + step, thickness);
            SlabPoint bottom = pointAt(i, path, target, probeDepth);
            if (bottom.valid && bottom.detected.energy < edge) {
                // Secant steps on the detected energy over depth until the
                // slab ends on the edge (within a thousandth of a channel).
                SlabPoint above = top, below = bottom;
                for (int iteration = 0; iteration < 4; ++iteration) {
                    const double drop = above.detected.energy - below.detected.energy;
                    const double fraction = drop > 0.0 ? (above.detected.energy - edge) / drop : 1.0;
                    const double depth =
                        above.depth + std::clamp(fraction, 1e-6, 1.0 - 1e-6) * (below.depth - above.depth);
                    bottom = pointAt(i, path, target, depth);
                    if (!bottom.valid || std::fabs(bottom.detected.energy - edge) < edgeTolerance) break;
                    (bottom.detected.energy > edge ? above : below) = bottom;
                }
            }
            if (!bottom.valid && top.detected.energy > m_cutoff + edgeTolerance) {
                // The last slab above the cut-off ends at the cut-off.
                SlabPoint above = top;
                double belowDepth = bottom.depth;
                for (int iteration = 0; iteration < 30 && belowDepth - above.depth > 1e-9 * thickness; ++iteration) {
                    const SlabPoint middle = pointAt(i, path, target, 0.5 * (above.depth + belowDepth));
                    if (middle.valid) {
                        above = middle;
                        if (middle.detected.energy - m_cutoff < edgeTolerance) break;
                    } else {
                        belowDepth = middle.depth;
                    }
                }
                bottom = above;
            }
            if (!bottom.valid) return;
            const double dx = bottom.depth - top.depth;
            if (!(dx > 0.0)) return;

            // The beam's own spread and the straggling it gathered so far
            // smear the energy at which the cross section is taken.
            const double sigmaBeam = std::sqrt(sigmaSpread * sigmaSpread + 0.5 * (top.beamVariance + bottom.beamVariance));
            const double crossSection =
                pair.average(top.beamEnergy, bottom.beamEnergy, sigmaBeam, m_calc.crossSectionWeighting);
            const double counts = dx * 1e15 * m_particlesSr * crossSection * share / m_cosAlpha;

            // The slab's straggling goes linearly from one end's to the other's.
            double topVariance = 0.0, bottomVariance = 0.0;
            if (m_withStraggling) {
                const double geometric = geometricVariance(0.5 * (top.detected.energy + bottom.detected.energy));
                topVariance = detectedVariance(top) + geometric;
                bottomVariance = detectedVariance(bottom) + geometric;
            }
            if (counts > 0.0 && std::isfinite(counts)) {
                const bool falling = top.detected.energy >= bottom.detected.energy;
                const double upper = falling ? top.detected.energy : bottom.detected.energy;
                const double lower = falling ? bottom.detected.energy : top.detected.energy;
                const double upperVariance = falling ? topVariance : bottomVariance;
                const double lowerVariance = falling ? bottomVariance : topVariance;
                if (grid) {
                    grid->add(upper, lower, counts, upperVariance, lowerVariance);
                } else {
                    depositSlabInParts(spectrum, upper, lower, counts, upperVariance, lowerVariance);
                }
            }
            top = bottom;
        }
    }

    // A slab deposited with one straggling variance, the mean of its ends',
    // stands for its mixture of line shapes only while the variance changes
    // little across it against the line shape's own variance. Just below a
    // surface it grows fastest, and a slab of one channel under a narrow
    // detector changes it by several times that: such a slab goes in equal
    // parts, each with the variance of its middle.
    void depositSlabInParts(std::vector<double>& spectrum, double upper, double lower, double counts,
                            double upperVariance, double lowerVariance) {
        const double change = std::fabs(upperVariance - lowerVariance);
        std::size_t parts = 1;
        if (change > 0.0) {
            const kernel::LineShapeWidths widths = kernel::lineShapeWidths(
                m_response, 0.5 * (upper + lower), m_detectedMass, std::min(upperVariance, lowerVariance));
            const double lineVariance = widths.other * widths.other + widths.straggling * widths.straggling;
            const double allowed = kSourceVarianceSpread * lineVariance;
            parts = allowed > 0.0 ? static_cast<std::size_t>(std::clamp(std::ceil(change / allowed), 1.0, 64.0)) : 64;
        }
        const double share = 1.0 / static_cast<double>(parts);
        for (std::size_t p = 0; p < parts; ++p) {
            const double from = static_cast<double>(p) * share, to = static_cast<double>(p + 1) * share;
            const double middle = 0.5 * (from + to);
            kernel::depositSlab(spectrum, m_variance, upper - from * (upper - lower), upper - to * (upper - lower),
                                counts * share, upperVariance + middle * (lowerVariance - upperVariance),
                                m_detectedMass, m_calibration, m_response);
        }
    }

    // Straggling of the beam carried to the detector, plus that of the way out.
    static double detectedVariance(const SlabPoint& point) {
        const double beamToDetector = point.detected.slope * point.kinematics.k;
        return beamToDetector * beamToDetector * point.beamVariance + point.detected.variance;
    }

    // Spread of the detected energy from the beam spot and the detector
    // aperture seen under the scattering angle.
    double geometricVariance(double energy) const {
        return energy > 0.0 ? m_geometricVariancePerSquareKeV * energy * energy : 0.0;
    }

    // The geometric spread's width is a fixed part of the energy: its
    // variance at 1 keV, worked out once instead of at every slab.
    double geometricVarianceAtOneKeV() const {
        if (!m_calc.enableGeometricalStraggling) return 0.0;
        kernel::StragglingInput input;
        input.enableGeometric = true;
        input.outgoingEnergyKeV = 1.0;
        input.thetaDeg = m_theta;
        input.spotSigma = std::max(m_detector.beamSpotFwhmMm * kFwhmToSigma, 0.0);
        input.apertureSigma = std::max(m_detector.detectorApertureFwhmMm * kFwhmToSigma, 0.0);
        input.distance = std::max(m_detector.detectorDistanceMm, 0.0);
        return kernel::stragglingVarianceIncrement(input).geometric;
    }

    const kernel::StoppingCalculator& m_calculator;
    const kernel::CrossSectionTable* m_table;
    const std::atomic<bool>* m_stop;

    SetupConfigData m_setup;
    DetectorConfigData m_detector;
    CalculationConfigData m_calc;
    RuntimeReaction m_reaction;
    int m_beamZ = 2;
    double m_beamMass = 4.002603;
    double m_e0 = 0.0;
    double m_particlesSr = 0.0;
    kernel::Calibration m_calibration;
    double m_theta = 0.0;
    double m_cosAlpha = 1.0;
    double m_cosBeta = 1.0;
    double m_cutoff = 0.001;
    double m_fwhm = 0.0;
    double m_spread = 0.0;
    std::size_t m_channels = 0;
    kernel::StoppingOptions m_options;
    kernel::StragglingInput m_straggling;
    bool m_withStraggling = true;
    kernel::DetectorResponseSettings m_response;
    double m_detectedMass = 0.0;
    double m_slabEnergyWidth = 0.0;  // 0: slabs end on channel edges
    double m_geometricVariancePerSquareKeV = 0.0;
    bool m_stepsWidened = false;
    DepositionPath m_deposition = DepositionPath::SourceGrid;
    bool m_withElements = true;
    std::map<std::string, SourceGrid> m_grids;

    std::vector<ResolvedLayer> m_layers;
    std::vector<kernel::Layer> m_foil;
    std::vector<double> m_variance;

    double m_sourceWidth = 0.0;  // the widest source of source-grid bins that need no straggling test
    double m_gridLow = 0.0;
    double m_gridHigh = 0.0;
    double m_gridStep = 1.0;
    std::size_t m_gridIntervals = 128;
    std::vector<std::shared_ptr<const StoppingPathTable>> m_beamTables;
    std::vector<double> m_entryEnergy;
    std::vector<double> m_entryVariance;
    std::vector<StoppingPathTable::Entry> m_beamEntries;  // the beam at the top of every layer
    std::map<DetectedParticle, OutgoingPath> m_outgoing;
};

}  // namespace

CaseSpectrum synthesizeCase(const Config& config, const RuntimeCase& runtimeCase,
                            const kernel::StoppingCalculator& calculator, const kernel::CrossSectionTable* table,
                            const std::atomic<bool>* stop, DepositionPath deposition, bool withElements) {
    return CaseSynthesis(config, runtimeCase, calculator, table, stop, deposition, withElements).run();
}

}  // namespace vorn
