#include "core/VORNSimulator.h"

#include "core/SimnraSimulator.h"
#include "core/SimulatorError.h"
#include "core/SimulatorEvalCounter.h"
#include "core/species/SpeciesRegistry.h"
#include "core/vorn/Config.h"
#include "tests/platform/simnra/SimnraTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

namespace dorvane {
namespace {

class TempFolder {
public:
    TempFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() / ("dorvane-vornsim-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// 2 MeV He at 165 degrees onto whatever the batch brings, 1 keV per channel.
std::string writeConfig(const TempFolder& folder, std::int64_t threads = 0, const std::string& name = "vorn.toml") {
    vorn::Config config;
    config.setup.set({{"BeamSpecies", std::string("He-4")},
                      {"BeamEnergyKeV", 2000.0},
                      {"ThetaDeg", 165.0},
                      {"BetaDeg", 15.0},
                      {"CalibrationLinear", 1.0},
                      {"ParticlesSr", 3e10},
                      {"DetectorFwhmKeV", 12.0}},
                     true);
    config.detector.set({{"Channels", std::int64_t{2100}}}, true);
    config.simulation.set({{"BatchNthreads", threads}}, true);
    const std::string path = folder.file(name);
    EXPECT_TRUE(config.saveToFile(path));
    return path;
}

LayerElement element(const std::string& name, double concentration) {
    LayerElement e;
    e.name = name;
    e.concentration = concentration;
    e.isotopes = SpeciesRegistry::instance().resolveIsotopes(name);
    return e;
}

SimulationBatchItem item(std::vector<LayerElement> elements, double thickness = 1e5) {
    SetupParameters setup;
    setup.beamEnergy = 2000.0;
    setup.calibrationLinear = 1.0;
    setup.fwhm = 12.0;
    setup.particlesSr = 1e10;
    LayerParameters layer;
    layer.thickness = thickness;
    layer.elements = std::move(elements);
    return {setup, {layer}};
}

TEST(VORNSimulator, BatchesAreRefusedUntilLoaded) {
    VORNSimulator simulator(2);
    EXPECT_THROW(simulator.simulateBatch({item({element("Si", 1.0)})}, false, false), SimulatorError);
    std::ostringstream info;
    simulator.getInfo(info);
    EXPECT_NE(info.str().find("VORN setup:\n  Config: \n  Beam species: He4\n"), std::string::npos);

    TempFolder folder;
    try {
        simulator.load(folder.file("missing.toml"));
        FAIL() << "no error";
    } catch (const SimulatorError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("VORN: failed to load config '" + folder.file("missing.toml") + "': ", 0),
                  0u);
    }
    // A failed load leaves the simulator as it was: still not loaded.
    EXPECT_THROW(simulator.simulateBatch({item({element("Si", 1.0)})}, false, false), SimulatorError);
}

TEST(VORNSimulator, LoadAppliesTheThreadRequestAndFailedLoadsKeepTheConfiguration) {
    TempFolder folder;
    VORNSimulator simulator(4);
    const std::string good = writeConfig(folder);
    simulator.load(good);
    EXPECT_EQ(simulator.getSetupParameters().particlesSr, 3e10);
    EXPECT_EQ(simulator.getSetupParameters().beamEnergy, 2000.0);
    EXPECT_EQ(simulator.getSetupParameters().fwhm, 12.0);

    // The file's own thread count wins over the request.
    const std::string own = writeConfig(folder, 3, "own.toml");
    const std::string saved = folder.file("saved.toml");
    simulator.load(own);
    ASSERT_TRUE(simulator.save(saved));
    vorn::Config reread = vorn::Config::loadFromFile(saved);
    EXPECT_EQ(reread.simulation.data().batchNthreads, 3);
    simulator.load(good);
    ASSERT_TRUE(simulator.save(saved));
    EXPECT_EQ(vorn::Config::loadFromFile(saved).simulation.data().batchNthreads, 4);
    const std::string unreachable = folder.file("missing") + "/saved.toml";
    EXPECT_FALSE(simulator.save(unreachable));
    const std::string failure = simulator.saveFailure();
    EXPECT_EQ(failure.rfind("cannot write '" + unreachable + "': ", 0), 0u) << failure;
    EXPECT_GT(failure.size(), ("cannot write '" + unreachable + "': ").size()) << failure;

    std::ofstream(folder.file("bad.toml")) << "[setup]\nBeamEnergyKeV = -1\n";
    EXPECT_THROW(simulator.load(folder.file("bad.toml")), SimulatorError);
    // A value the engine cannot read would be simulated on its fallback.
    std::ofstream(folder.file("text.toml")) << "[setup]\ntheta_deg = \"135 deg\"\n";
    try {
        simulator.load(folder.file("text.toml"));
        ADD_FAILURE() << "an angle written as a text was loaded";
    } catch (const SimulatorError& error) {
        EXPECT_NE(std::string(error.what()).find("[setup.theta_deg] Expected a number."), std::string::npos)
            << error.what();
    }
    std::ostringstream info;
    simulator.getInfo(info);
    EXPECT_NE(info.str().find("  Config: " + good + "\n"), std::string::npos);
    EXPECT_EQ(simulator.getSetupParameters().particlesSr, 3e10);
}

TEST(VORNSimulator, BatchesAreCountedWithPerElementSpectra) {
    TempFolder folder;
    VORNSimulator simulator(2);
    simulator.load(writeConfig(folder));
    resetSimulatorEvalCounter();
    const SimulationBatch batch{item({element("Au", 0.1), element("Si", 0.9)}, 2000.0),
                                item({element("Si", 1.0), element("O", 2.0)})};
    const auto spectra = simulator.simulateBatch(batch, true, true);
    ASSERT_EQ(spectra.size(), 2u);
    EXPECT_EQ(getSimulatorEvalCount(), 2u);
    ASSERT_EQ(simulator.getElementalSpectra().size(), 2u);
    ASSERT_EQ(simulator.getElementalSpectra32().size(), 2u);
    const auto& first = *simulator.getElementalSpectra()[0];
    ASSERT_EQ(first.size(), 2u);
    for (std::size_t c = 0; c < spectra[0].size(); c += 13) {
        EXPECT_NEAR(first.at("Au")[c] + first.at("Si")[c], spectra[0][c], 1e-9 * (1.0 + spectra[0][c]));
    }
    EXPECT_EQ(simulator.getElementalSpectra32()[1]->at("O").size(), spectra[1].size());

    EXPECT_TRUE(simulator.simulateBatch({}, true, false).empty());
    EXPECT_TRUE(simulator.getElementalSpectra().empty());
    EXPECT_EQ(getSimulatorEvalCount(), 2u);
    EXPECT_EQ(simulator.getSetupParameters().particlesSr, 3e10);
}

TEST(VORNSimulator, IsotopesKeepTheirIdentity) {
    TempFolder folder;
    VORNSimulator simulator(1);
    simulator.load(writeConfig(folder));

    // Enriched carbon: the layer model hands over the isotope itself.
    LayerElement carbon13;
    carbon13.name = "C";
    carbon13.concentration = 1.0;
    carbon13.isotopes = SpeciesRegistry::instance().resolveIsotopes("C-13");
    LayerElement carbon12 = carbon13;
    carbon12.isotopes = SpeciesRegistry::instance().resolveIsotopes("C-12");
    const auto spectra = simulator.simulateBatch({item({carbon13}), item({carbon12})}, false, false);
    // The C-13 edge lies 2000 x (K(13) - K(12)), about 24 keV, above the C-12 edge.
    double heavier = 0.0, lighter = 0.0;
    for (std::size_t c = 0; c < spectra[0].size(); ++c) {
        heavier += spectra[0][c] * (c > 530 ? 1.0 : 0.0);
        lighter += spectra[1][c] * (c > 530 ? 1.0 : 0.0);
    }
    EXPECT_GT(heavier, 100.0 * (lighter + 1e-9));

    // A natural element expanded by its isotopes equals the element given by name.
    LayerElement byName;
    byName.name = "Si";
    byName.concentration = 1.0;
    const auto natural = simulator.simulateBatch({item({element("Si", 1.0)}), item({byName})}, false, false);
    for (std::size_t c = 100; c < 1100; c += 50) EXPECT_NEAR(natural[0][c], natural[1][c], 1e-6 * natural[1][c]);
}

TEST(VORNSimulator, ElementsWithoutNameOrAmountAddNothing) {
    TempFolder folder;
    VORNSimulator simulator(1);
    simulator.load(writeConfig(folder));
    LayerElement nameless;
    nameless.concentration = 1.0;
    LayerElement negative = element("Au", -0.5);
    const auto spectra = simulator.simulateBatch({item({nameless, negative})}, true, false);
    ASSERT_EQ(spectra.size(), 1u);
    EXPECT_EQ(spectra[0], std::vector<double>(spectra[0].size(), 0.0));
    // The layer holds no counted nuclide, so there is no element to report.
    EXPECT_TRUE(simulator.getElementalSpectra()[0] == nullptr || simulator.getElementalSpectra()[0]->empty());
}

// The reference sets a calibration offset of 30 keV. A case that carries the
// reference's own setup simulates the same spectrum through this adapter and
// through the SIMNRA interface: the offset counts once on both paths.
TEST(VORNSimulator, CaseSetupMeansWhatItMeansThroughTheSimnraInterface) {
    const std::string reference = testing::simnraDataFile("AuOnSi.toml");
    VORNSimulator vorn(1);
    vorn.load(reference);
    SimnraSimulator simnra(1, true, 0);
    simnra.load(reference);
    SetupParameters setup = simnra.getSetupParameters();
    ASSERT_EQ(setup.calibrationOffset, 30.0);
    EXPECT_EQ(vorn.getSetupParameters().calibrationOffset, 30.0);
    setup.calibrationQuadratic = 1e-4;
    setup.realTime = 0.0;  // the reference's times stay on both paths
    setup.liveTime = 0.0;
    LayerParameters gold;
    gold.thickness = 200.0;
    gold.elements = {element("Au", 1.0)};
    LayerParameters silicon;
    silicon.thickness = 5000.0;
    silicon.elements = {element("Si", 1.0)};
    const SimulationBatch batch{{setup, {gold, silicon}}};

    const std::vector<double> throughVorn = vorn.simulateBatch(batch, false, false).at(0);
    const std::vector<double> throughSimnra = simnra.simulateBatch(batch, false, false).at(0);
    ASSERT_EQ(throughVorn.size(), throughSimnra.size());
    for (std::size_t channel = 0; channel < throughVorn.size(); ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_NEAR(throughVorn[channel], throughSimnra[channel], 1e-9 * std::max(1.0, throughSimnra[channel]));
    }
}

// The bundled engine configuration with some of its settings changed, each
// change replacing a line's text.
std::string exampleWith(const TempFolder& folder, const std::vector<std::pair<std::string, std::string>>& changes) {
    std::ifstream in(std::string(DORVANE_SOURCE_DIR) + "/examples/vorn/rbs-au-si.toml");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const auto& [from, to] : changes) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    const std::string path = folder.file("changed.toml");
    std::ofstream(path) << text;
    return path;
}

// The change of the bundled configuration's beam to the one named.
std::pair<std::string, std::string> beamNamed(const std::string& name) {
    return {"beam_species = \"He4\"", "beam_species = \"" + name + "\""};
}

// What the engine would simulate as something else (a made-up mass, a beam
// below zero energy, a particle leaving through the back of the target, a
// layer without its constituents, a calibration that maps nothing) is refused
// when the configuration loads, naming the setting; what it simulates right,
// up to the edges of those limits, loads and counts.
TEST(VORNSimulator, ExampleSettingsTheEngineCannotSimulateAreRefusedByName) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> changes;
        std::string error;  // empty: the configuration loads and simulates
    };
    const std::string goldAndSilicon = "elements = [[\"Au\"], [\"Si\"]]";
    const auto elements = [&](const std::string& gold, const std::string& silicon) {
        return std::pair{goldAndSilicon, "elements = [[\"" + gold + "\"], [\"" + silicon + "\"]]"};
    };
    const std::string targetLayer = "[VORN.Target.ElementsPerLayer] Layer ";
    const std::pair<std::string, std::string> foilOf{
        "enabled = false", "enabled = true\nthickness = [100.0]\nelements = [[\"Xx\"]]\nconcentrations = [[1.0]]"};
    const auto reactionOf = [](const std::string& mode, const std::string& ejectile, const std::string& residual) {
        return std::pair<std::string, std::string>{"mode = \"ElasticProjectile\"",
                                                   "mode = \"" + mode + "\"\nejectile = \"" + ejectile +
                                                       "\"\nresidual = \"" + residual + "\""};
    };
    const std::string nines(400, '9');
    const std::string tooLarge = ", which is too large to be read as a number.";
    // The target's layers written as composition texts: the one given, then silicon.
    const auto layersWritten = [&](const std::string& gold) {
        return std::pair{goldAndSilicon + "\nconcentrations = [[1.0], [1.0]]",
                         "ElementsPerLayer = [\"" + gold + "\", \"Si:1\"]"};
    };
    const std::pair<std::string, std::string> offFoilOf{
        "enabled = false", "enabled = false\nthickness = [100.0]\nelements = [[\"Xx\"]]\nconcentrations = [[1.0]]"};
    const std::vector<Case> cases{
        {{}, ""},
        {{elements("Au-198", "Si")}, targetLayer + "1: the element tables hold no mass for the isotope 'Au-198'."},
        {{elements("Au", "Si-99")}, targetLayer + "2: the element tables hold no mass for the isotope 'Si-99'."},
        {{elements("Fe-60", "Si")}, targetLayer + "1: the element tables hold no mass for the isotope 'Fe-60'."},
        {{elements("H2", "Si")}, targetLayer + "1: 'H2' may mean hydrogen or deuterium: write H for hydrogen, or D, "
                                              "2H or H-2 for deuterium."},
        {{elements("Au", "C60")}, ""},
        {{{"beam_species = \"He4\"", "beam_species = \"He-5\""}},
         "[VORN.Setup.BeamSpecies] The element tables hold no mass for the isotope 'He-5'."},
        {{elements("Au-197", "Si-28")}, ""},
        {{{"beam_spread_keV = 1.5", "beam_spread_keV = 4000.0"}},
         "[VORN.Setup.BeamSpreadKeV] Beam spread must not exceed 588.75 keV at a beam energy of 2000 keV: the cross "
         "section is averaged over the spread at energies two standard deviations around the beam energy, which must "
         "stay within a quarter of it."},
        {{{"beam_spread_keV = 1.5", "beam_spread_keV = 2000.5"}}, "[VORN.Setup.BeamSpreadKeV]"},
        // Spreads that reach far below the beam energy: their averages once
        // went down to zero energy, where the cross section has no bound.
        {{{"beam_spread_keV = 1.5", "beam_spread_keV = 2000.0"}}, "[VORN.Setup.BeamSpreadKeV]"},
        {{{"beam_spread_keV = 1.5", "beam_spread_keV = 1999.0"}}, "[VORN.Setup.BeamSpreadKeV]"},
        {{{"beam_spread_keV = 1.5", "beam_spread_keV = 1640.0"}}, "[VORN.Setup.BeamSpreadKeV]"},
        {{{"beam_spread_keV = 1.5", "beam_spread_keV = 589.0"}}, "[VORN.Setup.BeamSpreadKeV]"},
        {{{"beam_spread_keV = 1.5", "beam_spread_keV = 588.75"}}, ""},
        {{{"theta_deg = 165.0", "theta_deg = 10.0"}, {"beta_deg = 15.0", "beta_deg = 170.0"}},
         "[VORN.Setup.BetaDeg] Exit angle must be below 90 degrees from the surface normal"},
        {{{"beta_deg = 15.0", "beta_deg = -90.0"}}, "[VORN.Setup.BetaDeg]"},
        {{{"beta_deg = 15.0", "beta_deg = 89.0"}}, ""},
        {{{"alpha_deg = 0.0", "alpha_deg = 100.0"}},
         "[VORN.Setup.AlphaDeg] Incidence angle must be below 90 degrees from the surface normal"},
        {{{"alpha_deg = 0.0", "alpha_deg = -89.0"}}, ""},
        {{elements("Xx", "Si")}, "[VORN.Target.ElementsPerLayer] Layer 1: unknown species 'Xx'."},
        {{elements("GaN", "Si")}, ""},
        {{elements("InP", "CsI")}, ""},
        {{elements("Gan", "Si")}, "[VORN.Target.ElementsPerLayer] Layer 1: unknown species 'Gan'."},
        // Names of no particle, or of one the tables hold no mass for.
        {{beamNamed("n")}, "[VORN.Setup.BeamSpecies] Unknown beam species 'n'."},
        {{beamNamed("GaN")}, "[VORN.Setup.BeamSpecies] Unknown beam species 'GaN'."},
        {{beamNamed("3He2")}, "[VORN.Setup.BeamSpecies] Unknown beam species '3He2'."},
        {{beamNamed("He5")}, "[VORN.Setup.BeamSpecies] The element tables hold no mass for the isotope 'He-5'."},
        {{reactionOf("TwoBodyReaction", "SiO2", "C13")}, "[VORN.Reaction.Ejectile] Unknown ejectile species 'SiO2'."},
        {{reactionOf("TwoBodyReaction", "p", "N13")},
         "[VORN.Reaction.Residual] The element tables hold no mass for the isotope 'N-13'."},
        {{reactionOf("ElasticProjectile", "alpha", "N13")}, ""},
        {{elements("Au", "SiXx2")}, "[VORN.Target.ElementsPerLayer] Layer 2: unknown species 'Xx'."},
        {{foilOf}, "[VORN.Foil.ElementsPerLayer] Layer 1: unknown species 'Xx'."},
        {{offFoilOf}, ""},
        {{{"concentrations = [[1.0], [1.0]]", "concentrations = [[-0.5], [1.0]]"}},
         "[VORN.Target.ElementsPerLayer] Layer 1: the concentration of 'Au' must be a number of 0 or more, not -0.5."},
        {{{"concentrations = [[1.0], [1.0]]", "concentrations = [[nan], [1.0]]"}},
         "[VORN.Target.ElementsPerLayer] Layer 1: the concentration of 'Au' must be a number of 0 or more, not nan."},
        // A count beyond the range of a number, and a concentration that is
        // none, which the synthesis would leave out.
        {{elements("Au" + nines, "Si")}, targetLayer + "1: 'Au" + nines + "' has the count " + nines + tooLarge},
        {{beamNamed("He" + nines)},
         "[VORN.Setup.BeamSpecies] Unknown beam species: 'He" + nines + "' has the count " + nines + tooLarge},
        {{reactionOf("TwoBodyReaction", "p", "C" + nines)},
         "[VORN.Reaction.Residual] Unknown residual nucleus: 'C" + nines + "' has the count " + nines + tooLarge},
        {{layersWritten("Au:1,Ag:1e400")},
         targetLayer + "1: the concentration of 'Ag' must be a number of 0 or more, not '1e400'."},
        {{layersWritten("Au:1,Ag:x")}, targetLayer + "1: the concentration of 'Ag' must be a number of 0 or more, not 'x'."},
        {{layersWritten("Au:1,Ag:")}, targetLayer + "1: the concentration of 'Ag' must be a number of 0 or more, not ''."},
        {{layersWritten("Au:1,Ag:0")}, ""},
        {{{"calib_linear_keV_per_ch = 2.0", "calib_linear_keV_per_ch = 0.0"}},
         "[VORN.Setup.CalibrationLinear] Linear calibration must be above 0 keV per channel"},
        {{{"calib_linear_keV_per_ch = 2.0", "calib_linear_keV_per_ch = -2.0"}}, "[VORN.Setup.CalibrationLinear]"},
        {{{"calib_linear_keV_per_ch = 2.0", "calib_linear_keV_per_ch = 0.0"},
          {"calib_quadratic_keV_per_ch2 = 0.0", "calib_quadratic_keV_per_ch2 = 0.002"}},
         ""},
    };
    for (const Case& c : cases) {
        std::string changed;
        for (const auto& change : c.changes) changed += change.second + "; ";
        SCOPED_TRACE(changed);
        TempFolder folder;
        const std::string path = exampleWith(folder, c.changes);
        VORNSimulator simulator(1);
        if (!c.error.empty()) {
            try {
                simulator.load(path);
                ADD_FAILURE() << "loaded";
            } catch (const SimulatorError& error) {
                EXPECT_NE(std::string(error.what()).find("': " + c.error), std::string::npos) << error.what();
            }
            continue;
        }
        simulator.load(path);
        // An empty layer list: the configuration's own target.
        const auto spectra = simulator.simulateBatch({{simulator.getSetupParameters(), {}}}, false, false);
        ASSERT_EQ(spectra.size(), 1u);
        double counts = 0.0;
        for (const double value : spectra[0]) {
            EXPECT_TRUE(std::isfinite(value));
            counts += value;
        }
        EXPECT_GT(counts, 1e5);
    }
}

// The bundled configuration's spectrum with some of its settings changed.
std::vector<double> exampleSpectrum(const std::vector<std::pair<std::string, std::string>>& changes) {
    TempFolder folder;
    VORNSimulator simulator(1);
    simulator.load(exampleWith(folder, changes));
    // An empty layer list: the configuration's own target.
    return simulator.simulateBatch({{simulator.getSetupParameters(), {}}}, false, false).at(0);
}

// A beam name is simulated as the particle it names: an element followed or
// led by a mass number is that isotope (He3 is helium-3, He4 helium-4), p is
// the proton and P phosphorus.
TEST(VORNSimulator, BeamNamesSimulateTheParticleTheyName) {
    const auto beam = [](const std::string& name) { return exampleSpectrum({beamNamed(name)}); };
    const std::vector<double> helium3 = beam("He-3");
    const std::vector<double> helium4 = beam("He-4");
    const std::vector<double> proton = beam("H-1");
    const std::vector<double> deuteron = beam("H-2");
    EXPECT_NE(helium3, helium4);
    EXPECT_NE(proton, deuteron);
    const struct {
        const char* name;
        const std::vector<double>& spectrum;
    } cases[] = {{"He3", helium3}, {"3He", helium3}, {"he3", helium3}, {"He4", helium4}, {"4He", helium4},
                 {"p", proton},    {"H1", proton},   {"1H", proton},   {"d", deuteron},  {"D", deuteron},
                 {"2H", deuteron}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(beam(c.name), c.spectrum);
    }
    EXPECT_NE(beam("P"), proton);
}

// A compound written without counts is one of each of its elements; a name
// that is one element's symbol in other letter case stays that element.
TEST(VORNSimulator, CompoundsWithoutCountsSimulateAsTheirElements) {
    const std::string goldAndSilicon = "elements = [[\"Au\"], [\"Si\"]]";
    const std::string amounts = "concentrations = [[1.0], [1.0]]";
    const struct {
        const char* written;
        const char* asElements;
        const char* elementAmounts;
    } cases[] = {
        {"elements = [[\"GaN\"], [\"Si\"]]", "elements = [[\"Ga\", \"N\"], [\"Si\"]]",
         "concentrations = [[1.0, 1.0], [1.0]]"},
        {"elements = [[\"Au\"], [\"LiF\"]]", "elements = [[\"Au\"], [\"Li\", \"F\"]]",
         "concentrations = [[1.0], [1.0, 1.0]]"},
        {"elements = [[\"CO\"], [\"Si\"]]", "elements = [[\"Co\"], [\"Si\"]]", "concentrations = [[1.0], [1.0]]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::vector<double> written = exampleSpectrum({{goldAndSilicon, c.written}});
        const std::vector<double> asElements = exampleSpectrum({{goldAndSilicon, c.asElements}, {amounts, c.elementAmounts}});
        ASSERT_EQ(written.size(), asElements.size());
        double counts = 0.0;
        for (std::size_t channel = 0; channel < written.size(); ++channel) {
            EXPECT_NEAR(written[channel], asElements[channel], 1e-9 * std::max(1.0, asElements[channel])) << channel;
            counts += written[channel];
        }
        EXPECT_GT(counts, 1e5);
    }
}

// An isotope whose mass number follows its symbol in a layer is that isotope,
// as in a beam's name, never the natural element; a number below the atomic
// number is a count, which leaves the element as it is.
TEST(VORNSimulator, AnIsotopeWrittenAfterItsSymbolInALayerIsThatIsotope) {
    const std::string goldAndSilicon = "elements = [[\"Au\"], [\"Si\"]]";
    const auto topLayer = [&](const std::string& species) {
        return exampleSpectrum({{goldAndSilicon, "elements = [[\"" + species + "\"], [\"Si\"]]"}});
    };
    const struct {
        const char* afterSymbol;
        const char* beforeSymbol;
        const char* element;
    } cases[] = {{"C13", "13C", "C"},   {"O18", "18O", "O"},  {"N15", "15N", "N"},
                 {"B10", "10B", "B"},   {"Li6", "6Li", "Li"}, {"Si30", "30Si", "Si"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afterSymbol);
        const std::vector<double> isotope = topLayer(c.beforeSymbol);
        EXPECT_EQ(topLayer(c.afterSymbol), isotope);
        EXPECT_NE(topLayer(c.element), isotope);
    }
    EXPECT_EQ(topLayer("O2"), topLayer("O"));
}

// What the engine makes of the bundled configuration with one change: the
// spectrum it simulates, or the refusal when the configuration loads.
struct EngineReading {
    std::vector<double> spectrum;
    std::string refusal;
};

EngineReading engineReading(const std::pair<std::string, std::string>& change) {
    TempFolder folder;
    VORNSimulator simulator(1);
    try {
        simulator.load(exampleWith(folder, {change}));
    } catch (const SimulatorError& error) {
        const std::string text = error.what();
        const std::size_t at = text.find("': ");
        return {{}, at == std::string::npos ? text : text.substr(at + 3)};
    }
    return {simulator.simulateBatch({{simulator.getSetupParameters(), {}}}, false, false).at(0), ""};
}

// One rule reads a species name in a layer and as the beam: blanks, a charge
// and the letter case of a symbol change nothing, and what reads one way is
// read that way. A name that reads two ways is refused naming both, and one
// that names no atoms is refused as such. A beam is one particle: a number
// after its symbol can only be a mass number, and a particle's own name
// (alpha, proton, p) names it.
TEST(VORNSimulator, EachSpeciesNameReadsByOneRuleInALayerAndAsTheBeam) {
    const std::string deuterium =
        "may mean hydrogen or deuterium: write H for hydrogen, or D, 2H or H-2 for deuterium.";
    const std::string tritium = "may mean hydrogen or tritium: write H for hydrogen, or T, 3H or H-3 for tritium.";
    const std::string layer = "![VORN.Target.ElementsPerLayer] Layer 1: ";
    const std::string beam = "![VORN.Setup.BeamSpecies] ";
    const std::string noAtoms = " names no atoms: every count in it is 0.";
    const std::string noCarbon60 = "The element tables hold no mass for the isotope 'C-60'.";
    const struct {
        std::string name;
        std::string inLayer;  // the name it reads as in the top layer, or "!" and the refusal
        std::string asBeam;   // the same as the beam
    } cases[] = {
        {"H2", layer + "'H2' " + deuterium, beam + "'H2' " + deuterium},
        {"H2+", layer + "'H2+' " + deuterium, beam + "'H2+' " + deuterium},
        {"H3", layer + "'H3' " + tritium, beam + "'H3' " + tritium},
        {"H 2", layer + "'H 2' " + deuterium, beam + "'H 2' " + deuterium},
        {"C60 ", "C", beam + noCarbon60},
        {"C 60", "C", beam + noCarbon60},
        {"C60", "C", beam + noCarbon60},
        {"C 13", "C-13", "C-13"},
        {"O0", layer + "'O0'" + noAtoms, beam + "'O0'" + noAtoms},
        {"4He+", "He-4", "He-4"},
        {"HE4", "He-4", "He-4"},
        {"he4", "He-4", "He-4"},
        {"He++", "He", "He"},
        {"alpha", layer + "unknown species 'alpha'.", "He-4"},
        {"Alpha", layer + "unknown species 'Alpha'.", "He-4"},
        {"proton", layer + "unknown species 'proton'.", "H-1"},
        {"p+", "P", "H-1"},
        {"P+", "P", "P"},
        {"deuteron", layer + "unknown species 'deuteron'.", "H-2"},
    };
    const std::string goldAndSilicon = "elements = [[\"Au\"], [\"Si\"]]";
    const auto inLayer = [&](const std::string& name) {
        return engineReading({goldAndSilicon, "elements = [[\"" + name + "\"], [\"Si\"]]"});
    };
    const auto asBeam = [](const std::string& name) { return engineReading(beamNamed(name)); };
    const auto expectReading = [](const EngineReading& reading, const std::string& expected,
                                  const std::function<EngineReading(const std::string&)>& read) {
        if (expected.front() == '!') {
            EXPECT_EQ(reading.refusal, expected.substr(1) + "\n");
            return;
        }
        EXPECT_EQ(reading.refusal, "");
        const EngineReading same = read(expected);
        ASSERT_EQ(same.refusal, "");
        EXPECT_EQ(reading.spectrum, same.spectrum);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.name + "'");
        {
            SCOPED_TRACE("in a layer");
            expectReading(inLayer(c.name), c.inLayer, inLayer);
        }
        {
            SCOPED_TRACE("as the beam");
            expectReading(asBeam(c.name), c.asBeam, asBeam);
        }
    }
    EXPECT_NE(asBeam("He-4").spectrum, asBeam("P").spectrum);
}

TEST(VORNSimulator, MeasuringTimesReachTheConfiguration) {
    TempFolder folder;
    VORNSimulator simulator(1);
    simulator.load(writeConfig(folder));
    simulator.setLiveTime(12.5);
    simulator.setRealTime(15.0);
    EXPECT_EQ(simulator.getSetupParameters().liveTime, 12.5);
    EXPECT_EQ(simulator.getSetupParameters().realTime, 15.0);
    const std::string saved = folder.file("times.toml");
    ASSERT_TRUE(simulator.save(saved));
    EXPECT_TRUE(vorn::Config::loadFromFile(saved).calculation.data().applyLiveTimeCorrection);
    simulator.setRealTime(0.0);
    ASSERT_TRUE(simulator.save(saved));
    EXPECT_FALSE(vorn::Config::loadFromFile(saved).calculation.data().applyLiveTimeCorrection);
}

}  // namespace
}  // namespace dorvane
