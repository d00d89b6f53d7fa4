#include "tests/core/vorn/SynthesisFixture.h"

#include "core/vorn/kernel/CrossSections.h"
#include "core/vorn/kernel/Kinematics.h"
#include "tests/core/vorn/VornTestSupport.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vorn {
namespace {

using testing::SynthesisFixture;

class Synthesis : public SynthesisFixture {};

TEST_F(Synthesis, SurfaceHeightOfThickGold) {
    const auto spectrum = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    ASSERT_EQ(spectrum.size(), 2100u);
    // Channel 1845 holds the first keV below the surface edge at 1846.4 keV.
    EXPECT_NEAR(spectrum[1845], 3763.0, 3763.0 * 0.01);
    EXPECT_NEAR(upperEdge(spectrum), 1846.4, 0.5);
}

TEST_F(Synthesis, GoldFilmOnSilicon) {
    const auto result = run(caseOf({layer(200.0, {{"Au", 1.0}}), layer(1e6, {{"Si", 1.0}})}));
    const auto& gold = result.elements.at("Au");
    const auto& silicon = result.elements.at("Si");
    EXPECT_NEAR(upperEdge(gold), 1846.4, 0.5);
    EXPECT_NEAR(lowerEdge(gold), 1802.5, 0.5);
    // Natural silicon: the edge of its main isotope carries the signal.
    EXPECT_NEAR(halfHeight(silicon, 1080), 1096.8, 0.5);
    // The partial spectra make up the total.
    for (std::size_t c = 0; c < result.total.size(); c += 7) {
        EXPECT_NEAR(result.total[c], gold[c] + silicon[c], 1e-9 * (1.0 + result.total[c]));
    }
}

TEST_F(Synthesis, SiliconEdgeBelowGoldFilm) {
    const auto silicon = run(caseOf({layer(200.0, {{"Au", 1.0}}), layer(1e6, {{"Si-28", 1.0}})})).elements.at("Si");
    EXPECT_NEAR(upperEdge(silicon), 1096.8, 0.5);
}

// Energy after a straight path through a layer, integrated independently of
// the synthesis (midpoint rule on fine steps).
double crossLayer(const kernel::StoppingCalculator& calculator, const kernel::Layer& layer, double energy,
                  double pathLength) {
    kernel::StoppingOptions options;
    const int steps = 4000;
    const double dx = pathLength / steps;
    for (int i = 0; i < steps; ++i) {
        const auto at = [&](double e) {
            return calculator.stopping_layer({2, 4.0026032545, e}, layer, options, kernel::StoppingIndex::Total) *
                   1e-3;
        };
        const double half = energy - 0.5 * at(energy) * dx;
        energy -= at(half) * dx;
    }
    return energy;
}

double cosDeg(double degrees) { return std::cos(degrees * 3.141592653589793 / 180.0); }

// The width of a falling edge between 84 % and 16 % of the plateau height.
double edgeWidth(const std::vector<double>& spectrum, std::size_t plateau) {
    const double h = spectrum[plateau];
    double upper = 0.0, lower = 0.0;
    for (std::size_t c = plateau; c + 1 < spectrum.size(); ++c) {
        if (spectrum[c] >= 0.84 * h && spectrum[c + 1] < 0.84 * h) upper = c;
        if (spectrum[c] >= 0.16 * h && spectrum[c + 1] < 0.16 * h) lower = c;
    }
    return lower - upper;
}

TEST_F(Synthesis, BuriedLayerIsReachedThroughTheLayersAbove) {
    // Gold under carbon: the beam loses energy in the carbon on the way in,
    // the scattered particles again on the way out.
    const auto carbon = layer(1500.0, {{"C", 1.0}});
    const auto result = run(caseOf({carbon, layer(150.0, {{"Au-197", 1.0}}), layer(1e5, {{"C", 1.0}})}));
    const kernel::Layer carbonLayer = toKernelLayer(carbon);
    const double K = kernel::kinematicFactor(4.0026032545, 196.9665687, 165.0, kernel::ElasticBranch::Primary);
    const double atGold = crossLayer(calculator, carbonLayer, 2000.0, 1500.0);
    const double expected = crossLayer(calculator, carbonLayer, K * atGold, 1500.0 / cosDeg(15.0));
    EXPECT_NEAR(upperEdge(result.elements.at("Au")), expected, 0.3);
    EXPECT_LT(expected, K * 2000.0 - 50.0);
}

TEST_F(Synthesis, SublayersGiveTheSpectrumOfTheWholeLayer) {
    const auto whole = run(caseOf({layer(100.0, {{"Au", 1.0}}), layer(3000.0, {{"Si", 1.0}, {"O", 2.0}}),
                                   layer(1e6, {{"Si", 1.0}})}))
                           .total;
    std::vector<RuntimeLayer> split{layer(100.0, {{"Au", 1.0}})};
    for (int i = 0; i < 6; ++i) split.push_back(layer(500.0, {{"Si", 1.0}, {"O", 2.0}}));
    split.push_back(layer(1e6, {{"Si", 1.0}}));
    const auto parts = run(caseOf(split)).total;
    ASSERT_EQ(whole.size(), parts.size());
    const double whole_sum = std::accumulate(whole.begin(), whole.end(), 0.0);
    const double parts_sum = std::accumulate(parts.begin(), parts.end(), 0.0);
    EXPECT_NEAR(parts_sum / whole_sum, 1.0, 1e-3);
    for (std::size_t c = 200; c < 1800; c += 50) {
        // Channels on an edge may take a slab that the other stack splits differently.
        if (whole[c] > 0.0 && std::fabs(whole[c + 1] - whole[c - 1]) < 0.05 * whole[c]) {
            EXPECT_NEAR(parts[c] / whole[c], 1.0, 0.01) << "channel " << c;
        }
    }
}

TEST_F(Synthesis, StragglingGrowsAlongTheInwardAndOutwardPaths) {
    calculation({{"Straggling", true}, {"EnableGeometricalStraggling", false}});
    const auto surface = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    const auto buried = run(caseOf({layer(3000.0, {{"C", 1.0}}), layer(20000.0, {{"Au", 1.0}})})).elements.at("Au");
    const double surfaceWidth = edgeWidth(surface, 1800);
    std::size_t plateau = 1000;
    while (!(buried[plateau + 60] > 0.0) || buried[plateau + 60] > 0.5 * buried[plateau]) ++plateau;
    const double buriedWidth = edgeWidth(buried, plateau);
    EXPECT_LT(surfaceWidth, 3.0);
    EXPECT_GT(buriedWidth, surfaceWidth + 5.0);

    // A longer way out through the same carbon spreads the edge further.
    setup({{"BetaDeg", 60.0}});
    const auto grazing = run(caseOf({layer(3000.0, {{"C", 1.0}}), layer(20000.0, {{"Au", 1.0}})})).elements.at("Au");
    plateau = 600;
    while (!(grazing[plateau + 80] > 0.0) || grazing[plateau + 80] > 0.5 * grazing[plateau]) ++plateau;
    EXPECT_GT(edgeWidth(grazing, plateau), buriedWidth + 2.0);
}

TEST_F(Synthesis, DoseIsParticlesTimesSolidAngleOnce) {
    const auto reference = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    detector({{"SolidAngleSr", 5.0}});
    EXPECT_NEAR(run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total[1845], reference[1845], 1e-9 * reference[1845]);
    RuntimeCase doubled = caseOf({layer(20000.0, {{"Au", 1.0}})});
    doubled.particlesSr = 2e11;
    EXPECT_NEAR(run(doubled).total[1845], 2.0 * reference[1845], 1e-9 * reference[1845]);
}

TEST_F(Synthesis, DetectorResolutionSpreadsTheEdge) {
    setup({{"DetectorFwhmKeV", 20.0}});
    const auto spectrum = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    // Twice sigma of a Gaussian of 20 keV FWHM, widened a little by the
    // asymmetric line shape.
    EXPECT_NEAR(edgeWidth(spectrum, 1700), 2.0 * 20.0 / 2.355, 2.0);
    EXPECT_NEAR(halfHeight(spectrum, 1700), 1846.4, 1.5);
}

TEST_F(Synthesis, StragglingSmearsTheSurfaceEdgeWithoutRaisingThePlateau) {
    const RuntimeCase thickGold = caseOf({layer(20000.0, {{"Au", 1.0}})});
    const auto sharp = run(thickGold).total;
    calculation({{"Straggling", true}});
    for (const char* shape : {"Gaussian", "AsymmetricGaussian"}) {
        calculation({{"StragglingDistributionShape", std::string(shape)}});
        const auto smeared = run(thickGold).total;
        // Straggling at the surface is a few keV wide; 20 keV below the edge
        // lies beyond three widths, and deeper channels ever further.
        for (std::size_t c = 1500; c <= 1826; c += 4) {
            EXPECT_NEAR(smeared[c] / sharp[c], 1.0, 0.003) << shape << " channel " << c;
        }
    }
}

TEST_F(Synthesis, LineShapeKeepsTheTotalCounts) {
    calculation({{"Straggling", true}});
    const RuntimeCase film = caseOf({layer(2000.0, {{"Au", 1.0}})});
    calculation({{"StragglingDistributionShape", std::string("Gaussian")}});
    const auto gaussian = run(film).total;
    calculation({{"StragglingDistributionShape", std::string("AsymmetricGaussian")}});
    const auto asymmetric = run(film).total;
    const double total = std::accumulate(gaussian.begin(), gaussian.end(), 0.0);
    EXPECT_NEAR(std::accumulate(asymmetric.begin(), asymmetric.end(), 0.0), total, 1e-6 * total);
}

TEST_F(Synthesis, SlabsWiderThanAChannelKeepTheSpectrum) {
    // With a 15 keV detector the accurate deposition takes slabs of several
    // channels; the fast one keeps slabs of one channel and puts each at its
    // centre, which alone moves steep edges by a few hundredths of a keV.
    setup({{"DetectorFwhmKeV", 15.0}});
    calculation({{"Straggling", true}});
    const RuntimeCase target = caseOf({layer(200.0, {{"Au", 1.0}}), layer(1e6, {{"Si", 1.0}})});
    const auto wide = run(target).total;
    calculation({{"BrickDepositionMode", std::string("Fast")}});
    const auto narrow = run(target).total;
    const double peak = *std::max_element(narrow.begin(), narrow.end());
    for (std::size_t c = 60; c < narrow.size(); ++c) {
        // Far out in an edge's tail such a shift is a larger part of the
        // little that is there: there a thousandth of the peak is allowed.
        if (narrow[c] > 0.05 * peak) {
            EXPECT_NEAR(wide[c], narrow[c], 0.005 * std::max(narrow[c], 0.2 * peak)) << "channel " << c;
        }
    }
}

TEST_F(Synthesis, TinyFixedStepsAreWidenedInsteadOfEndingTheWalk) {
    setup({{"CalibrationLinear", 4.0}});
    detector({{"Channels", std::int64_t{512}}});
    const RuntimeCase thickSilicon = caseOf({layer(20000.0, {{"Si", 1.0}})});
    const CaseSpectrum usual = run(thickSilicon);
    EXPECT_TRUE(usual.warnings.empty());

    calculation({{"IncidentStepMode", std::string("Fixed")}, {"IncidentStepKeV", 0.1}});
    const CaseSpectrum fine = run(thickSilicon);
    const double usualTotal = std::accumulate(usual.total.begin(), usual.total.end(), 0.0);
    const double fineTotal = std::accumulate(fine.total.begin(), fine.total.end(), 0.0);
    EXPECT_NEAR(fineTotal / usualTotal, 1.0, 0.005);
    // The walk reaches the low-energy end of the spectrum.
    for (std::size_t c = 20; c < 250; c += 10) EXPECT_NEAR(fine.total[c] / usual.total[c], 1.0, 0.01) << c;
    ASSERT_EQ(fine.warnings.size(), 1u);
    EXPECT_NE(fine.warnings[0].find("widened"), std::string::npos);
}

TEST_F(Synthesis, ShortSpectraStillGetTheirLowEnergyCounts) {
    // 256 channels of 1 keV: the walk crosses some 1600 channel edges above
    // the spectrum before it reaches the channels that the spectrum holds.
    detector({{"Channels", std::int64_t{256}}});
    const auto spectrum = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    for (std::size_t c = 50; c < 256; c += 25) EXPECT_GT(spectrum[c], 1000.0) << c;
}

TEST_F(Synthesis, SourceGridGivesTheSpectrumOfThePerSlabDeposition) {
    setup({{"DetectorFwhmKeV", 15.0}});
    calculation({{"Straggling", true}});
    const RuntimeCase targets[] = {
        caseOf({layer(200.0, {{"Au", 1.0}}), layer(1e6, {{"Si", 1.0}})}),
        caseOf({layer(300.0, {{"Ti", 1.0}, {"O", 2.0}, {"Ta", 0.1}}), layer(800.0, {{"Si", 1.0}, {"O", 1.5}}),
                layer(1e6, {{"Si", 1.0}, {"Ge", 0.2}, {"C", 0.1}})}),
        caseOf({layer(20000.0, {{"Au", 1.0}})}),
    };
    for (const RuntimeCase& target : targets) {
        const CaseSpectrum grid = synthesizeCase(config, target, calculator, nullptr, nullptr, DepositionPath::SourceGrid);
        const CaseSpectrum slabs = synthesizeCase(config, target, calculator, nullptr, nullptr, DepositionPath::PerSlab);
        const double peak = *std::max_element(slabs.total.begin(), slabs.total.end());
        for (std::size_t c = 0; c < slabs.total.size(); ++c) {
            ASSERT_NEAR(grid.total[c], slabs.total[c], 1e-3 * peak) << "channel " << c;
        }
        for (const auto& [element, partial] : slabs.elements) {
            const auto& gridPartial = grid.elements.at(element);
            for (std::size_t c = 0; c < partial.size(); c += 3) {
                ASSERT_NEAR(gridPartial[c], partial[c], 1e-3 * peak) << element << " channel " << c;
            }
        }
        // Without partial spectra the element grids go straight into the total.
        const CaseSpectrum total =
            synthesizeCase(config, target, calculator, nullptr, nullptr, DepositionPath::SourceGrid, false);
        EXPECT_TRUE(total.elements.empty());
        for (std::size_t c = 0; c < grid.total.size(); ++c) {
            ASSERT_NEAR(total.total[c], grid.total[c], 1e-9 * peak) << "channel " << c;
        }
    }
}

TEST_F(Synthesis, NarrowDetectorGivesTheSurfaceEdgeOfFineSlabs) {
    // Under a 2 keV detector the straggling variance grows across the first
    // one-channel slab below a surface by more than the detector's own: one
    // variance for the whole slab, or for a bin of the source grid, put the
    // gold edge's shoulder 0.5 % (per slab) or 0.09 % (grid) of the peak off.
    // The reference: slabs of a tenth of a keV on channels of an eighth, added up.
    setup({{"DetectorFwhmKeV", 2.0}});
    calculation({{"Straggling", true}});
    const RuntimeCase film = caseOf({layer(200.0, {{"Au", 1.0}})});
    Config fine = config;
    ASSERT_FALSE(fine.setup.set({{"CalibrationLinear", 0.125}, {"CalibrationOffset", -0.4375}}, true).hasErrors());
    ASSERT_FALSE(fine.detector.set({{"Channels", std::int64_t{8 * 2100}}}, true).hasErrors());
    ASSERT_FALSE(fine.calculation
                     .set({{"IncidentStepMode", std::string("Fixed")}, {"IncidentStepKeV", 0.1},
                           {"OutgoingStepMode", std::string("Fixed")}, {"OutgoingStepKeV", 0.1}},
                          true)
                     .hasErrors());
    const auto eighths = synthesizeCase(fine, film, calculator, nullptr, nullptr, DepositionPath::PerSlab).total;
    std::vector<double> reference(2100, 0.0);
    for (std::size_t c = 0; c < eighths.size(); ++c) reference[c / 8] += eighths[c];
    const double peak = *std::max_element(reference.begin(), reference.end());
    for (const DepositionPath path : {DepositionPath::PerSlab, DepositionPath::SourceGrid}) {
        const auto spectrum = synthesizeCase(config, film, calculator, nullptr, nullptr, path).total;
        for (std::size_t c = 1780; c < 1860; ++c) {
            EXPECT_NEAR(spectrum[c], reference[c], 5e-4 * peak)
                << (path == DepositionPath::PerSlab ? "per slab" : "source grid") << ", channel " << c;
        }
    }
}

TEST_F(Synthesis, StoppingTablesMetBeforeGiveTheSpectrumOfFreshOnes) {
    // The thread keeps the stopping tables of recent layers: a case that
    // differs in anything a table depends on gets its own, and going back
    // to the first settings gives the first spectrum again.
    calculation({{"Straggling", true}});
    const RuntimeCase film = caseOf({layer(300.0, {{"Au", 1.0}}), layer(5000.0, {{"Si", 1.0}})});
    const auto first = run(film).total;
    const auto differs = [&](const std::vector<double>& other) {
        return !std::equal(first.begin(), first.end(), other.begin(), other.end());
    };
    EXPECT_TRUE(differs(run(caseOf({layer(300.0, {{"Au", 1.0}}), layer(5000.0, {{"Si", 1.0}, {"O", 0.01}})})).total));
    calculation({{"ElectronicStoppingModel", std::string("AndersenZiegler")}});
    EXPECT_TRUE(differs(run(film).total));
    calculation({{"ElectronicStoppingModel", std::string("ZieglerBiersack")}, {"ChuCorrectionScale", 0.5}});
    EXPECT_TRUE(differs(run(film).total));
    calculation({{"ChuCorrectionScale", 1.0}, {"EnergyLossStragglingModel", std::string("Bohr")}});
    EXPECT_TRUE(differs(run(film).total));
    calculation({{"EnergyLossStragglingModel", std::string("ChuYang")}});
    EXPECT_EQ(run(film).total, first);
    calculation({{"EnableNuclearStraggling", false}});
    EXPECT_TRUE(differs(run(film).total));
    calculation({{"EnableNuclearStraggling", true}});
    EXPECT_EQ(run(film).total, first);
    // A thinner film reuses the tables and still gives its own spectrum.
    EXPECT_TRUE(differs(run(caseOf({layer(200.0, {{"Au", 1.0}}), layer(5000.0, {{"Si", 1.0}})})).total));
}

TEST_F(Synthesis, PileupMovesCountsAboveTheEdgeAndKeepsTheirSum) {
    const auto plain = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    calculation({{"CalculatePileup", true}, {"LiveTimeS", 1.0}});
    const auto piled = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    EXPECT_NEAR(std::accumulate(piled.begin(), piled.end(), 0.0), std::accumulate(plain.begin(), plain.end(), 0.0),
                1e-6 * std::accumulate(plain.begin(), plain.end(), 0.0));
    EXPECT_EQ(plain[1900], 0.0);
    EXPECT_GT(piled[1900], 0.0);
}

TEST_F(Synthesis, TabulatedStoppingCurvesAreUsed) {
    // A flat electronic stopping of 100 eV per 1e15 atoms/cm2 for He in Au.
    testing::TemporaryFolder folder;
    const std::string file = folder.write("stopping.toml", R"([[entries]]
projectile = "He"
target = "Au"
component = "total"
energies = [1.0, 10000.0]
values = [100.0, 100.0]
)");
    calculation({{"ElectronicStoppingModel", std::string("UserDefined")}, {"StoppingDataFile", file}});
    const auto spectrum = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    const double K = kernel::kinematicFactor(4.0026032545, 196.966, 165.0, kernel::ElasticBranch::Primary);
    const double epsilon = 0.1 * (K + 1.0 / cosDeg(15.0));  // keV per 1e15 atoms/cm2
    // The first keV below the edge comes from just below 2000 keV.
    const double E = 2000.0 - 0.5 / K / (1.0 + 1.0 / (K * cosDeg(15.0)));
    const double sigma =
        kernel::screenedRutherfordCm2PerSr(2, 4.0026032545, 79, 196.966, E, 165.0, ScreeningModel::Andersen);
    EXPECT_NEAR(spectrum[1845], 1e11 * sigma / (epsilon * 1e-15), 0.002 * spectrum[1845]);
}

TEST_F(Synthesis, CrossSectionFileReplacesRutherford) {
    testing::TemporaryFolder folder;
    const std::string file = folder.write("au.r33", R"(Zeds: 2, 79
Masses: 4.0026, 196.97
Units: mb
Composition: natural
Data:
0 0 4000 0
5000 0 4000 0
EndData
)");
    const auto rutherford = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    const auto table = kernel::loadCrossSectionTable(file);
    ASSERT_TRUE(table.has_value());
    const auto tabulated = run(caseOf({layer(20000.0, {{"Au", 1.0}})}), &*table).total;
    const double sigma =
        kernel::screenedRutherfordCm2PerSr(2, 4.0026032545, 79, 196.966, 1999.6, 165.0, ScreeningModel::Andersen);
    EXPECT_NEAR(tabulated[1845] / rutherford[1845], 4000e-27 / sigma, 0.002);
}

TEST_F(Synthesis, ForeignIsotopesKeepTheirOwnKinematics) {
    const auto enriched = run(caseOf({layer(1e5, {{"C-13", 1.0}})})).total;
    const auto natural = run(caseOf({layer(1e5, {{"C-12", 1.0}})})).total;
    const double k13 = kernel::kinematicFactor(4.0026032545, 13.0033548, 165.0, kernel::ElasticBranch::Primary);
    const double k12 = kernel::kinematicFactor(4.0026032545, 12.0, 165.0, kernel::ElasticBranch::Primary);
    EXPECT_NEAR(upperEdge(enriched), 2000.0 * k13, 0.5);
    EXPECT_NEAR(upperEdge(natural), 2000.0 * k12, 0.5);
}

TEST_F(Synthesis, AbsorberFoilLowersTheDetectedEnergy) {
    ASSERT_FALSE(config.foil
                     .set({{"Enabled", true},
                           {"NumberOfLayers", std::int64_t{1}},
                           {"ThicknessPerLayer", std::vector<double>{1000.0}},
                           {"ElementsPerLayer", std::vector<std::string>{"C:1"}},
                           {"StoppingCorrectionPerLayer", std::vector<double>{1.0}}},
                          true)
                     .hasErrors());
    const auto spectrum = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    const double K = kernel::kinematicFactor(4.0026032545, 196.9665687, 165.0, kernel::ElasticBranch::Primary);
    const double expected = crossLayer(calculator, toKernelLayer(layer(1.0, {{"C", 1.0}})), K * 2000.0,
                                       1000.0 / cosDeg(15.0));
    EXPECT_NEAR(upperEdge(spectrum), expected, 0.3);
}

TEST_F(Synthesis, RecoilsAndReactions) {
    // Hydrogen recoils from a polymer-like layer at 30 degrees, grazing geometry.
    setup({{"ThetaDeg", 30.0}, {"AlphaDeg", 75.0}, {"BetaDeg", 75.0}});
    ASSERT_FALSE(config.reaction.set({{"Mode", std::string("ElasticRecoil")}}, true).hasErrors());
    const auto recoils = run(caseOf({layer(2000.0, {{"H-1", 1.0}, {"C", 1.0}})}));
    const double kRecoil = kernel::recoilFactor(4.0026032545, 1.00782503, 30.0);
    EXPECT_NEAR(upperEdge(recoils.elements.at("H")), 2000.0 * kRecoil, 1.0);
    EXPECT_GT(std::accumulate(recoils.elements.at("C").begin(), recoils.elements.at("C").end(), 0.0), 0.0);

    // A two-body reaction counts only with a tabulated cross section.
    RuntimeCase reaction = caseOf({layer(1000.0, {{"O-16", 1.0}})});
    reaction.reaction.mode = ReactionMode::TwoBodyReaction;
    reaction.reaction.productZ = 1;
    reaction.reaction.productMassAmu = 1.007825;
    reaction.reaction.residualMassAmu = 19.0;
    reaction.reaction.qValueKeV = 1000.0;
    EXPECT_THROW(run(reaction), std::invalid_argument);
}

// The non-relativistic energy at theta of product 3 of a reaction of
// projectile 1 with a target nucleus at rest, leaving nucleus 4, on its
// faster branch (masses in u, energies and Q in keV).
double productEnergy(double m1, double m3, double m4, double energy, double q, double thetaDeg) {
    const double momentum = std::sqrt(m1 * m3 * energy) * cosDeg(thetaDeg);
    const double root =
        (momentum + std::sqrt(momentum * momentum + (m3 + m4) * (m4 * q + (m4 - m1) * energy))) / (m3 + m4);
    return root * root;
}

// A reaction configured by names detects the particle its ejectile names,
// with the kinematics of the residual nucleus its name names: p is the
// proton (P phosphorus), alpha and deuteron name their nuclei, and an element
// with a mass number is that isotope.
TEST_F(Synthesis, ConfiguredReactionsDetectTheParticleTheirNamesName) {
    constexpr double kDeuteron = 2.01410177812, kHelium3 = 3.01602932, kProton = 1.00782503223;
    constexpr double kAlpha = 4.00260325413, kCarbon13 = 13.00335484, kNitrogen14 = 14.0030740;
    const struct {
        const char* beam;
        double beamMass;
        double energy;
        const char* target;
        int targetZ;
        const char* ejectile;
        double ejectileMass;
        const char* residual;
        double residualMass;
        double q;
    } cases[] = {
        {"d", kDeuteron, 1000.0, "C-12", 6, "p", kProton, "C13", kCarbon13, 2722.0},
        {"D", kDeuteron, 1000.0, "C-12", 6, "1H", kProton, "13C", kCarbon13, 2722.0},
        {"d", kDeuteron, 1000.0, "C-12", 6, "H-1", kProton, "C13", kCarbon13, 2722.0},
        {"He3", kHelium3, 2000.0, "C-12", 6, "p", kProton, "N14", kNitrogen14, 4779.0},
        {"3He", kHelium3, 2000.0, "C-12", 6, "H-1", kProton, "N-14", kNitrogen14, 4779.0},
        {"d", kDeuteron, 1000.0, "O-16", 8, "He4", kAlpha, "N14", kNitrogen14, 3110.0},
        {"deuteron", kDeuteron, 1000.0, "O-16", 8, "alpha", kAlpha, "14N", kNitrogen14, 3110.0},
    };
    detector({{"Channels", std::int64_t{6000}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.beam) + " on " + c.target + " -> " + c.ejectile + " + " + c.residual);
        setup({{"BeamSpecies", std::string(c.beam)}, {"BeamEnergyKeV", c.energy}});
        ASSERT_FALSE(config.reaction
                         .set({{"Mode", std::string("TwoBodyReaction")},
                               {"Ejectile", std::string(c.ejectile)},
                               {"Residual", std::string(c.residual)},
                               {"QValueKeV", c.q}},
                              true)
                         .hasErrors());
        kernel::CrossSectionTable crossSection;
        crossSection.targetZ = c.targetZ;
        crossSection.qValue = c.q;
        crossSection.energies = {100.0, 5000.0};
        crossSection.values = {10.0, 10.0};
        const auto spectrum = run(caseOf({layer(20000.0, {{c.target, 1.0}})}), &crossSection).total;
        const double expected = productEnergy(c.beamMass, c.ejectileMass, c.residualMass, c.energy, c.q, 165.0);
        EXPECT_NEAR(upperEdge(spectrum), expected, 0.5);
    }
}

TEST_F(Synthesis, ChannelCountAndEmptyTargets) {
    EXPECT_EQ(channelCount(0, 2000.0, 0.0, 1.0, 0.0), 2500u);
    EXPECT_EQ(channelCount(0, 2000.0, 0.0, 10.0, 0.0), 256u);
    EXPECT_EQ(channelCount(0, 2000.0, 5000.0, 1.0, 0.0), 2048u);
    EXPECT_EQ(channelCount(1234, 2000.0, 0.0, 1.0, 0.0), 1234u);

    const auto empty = run(RuntimeCase{});
    EXPECT_EQ(empty.total, std::vector<double>(2100, 0.0));
    const auto nothing = run(caseOf({layer(0.0, {{"Au", 1.0}}), layer(100.0, {{"Xx", 1.0}})}));
    EXPECT_EQ(nothing.total, std::vector<double>(2100, 0.0));
}

TEST_F(Synthesis, StopRequestReturnsThePartialSpectrum) {
    std::atomic<bool> stop{true};
    const auto spectrum =
        synthesizeCase(config, caseOf({layer(20000.0, {{"Au", 1.0}})}), calculator, nullptr, &stop).total;
    EXPECT_EQ(spectrum, std::vector<double>(2100, 0.0));
}

TEST(CompositionText, PartsWithoutNumberAreSkipped) {
    using Parts = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(parseCompositionList("Si:0.3333, O:0.6667"), (Parts{{"Si", 0.3333}, {" O", 0.6667}}));
    EXPECT_EQ(parseCompositionList("Au:1"), (Parts{{"Au", 1.0}}));
    EXPECT_TRUE(parseCompositionList("Au").empty());
    EXPECT_TRUE(parseCompositionList("Au:x,,").empty());
}

}  // namespace
}  // namespace vorn
