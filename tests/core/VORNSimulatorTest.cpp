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
#include <random>
#include <sstream>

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
