/*
 * Exercises the batch side of VornEngine: each batch hands back one spectrum per case, in case
 * order, built from the shared engine.config. A case whose synthesis throws comes back as a single
 * NaN, and a stop request comes back as empty spectra until resetStop. A configuration error can
 * also throw out of the whole batch. The same engine is reused across batches, so a setting or
 * stop flag from one call carries into the next.
 */
#include "core/vorn/VornEngine.h"

#include "tests/core/vorn/VornTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace vorn {
namespace {

// Gold of the given thickness over 5000 of silicon, at 2 keV per channel. The gold surface edge
// near 1846 keV therefore falls around channel 923.
RuntimeCase goldCase(double thickness = 200.0) {
    RuntimeCase c;
    c.beamEnergy = 2000.0;
    c.calibrationLinear = 2.0;
    RuntimeLayer gold;
    gold.thickness = thickness;
    gold.isotopes.push_back({"Au", 1.0});
    RuntimeLayer silicon;
    silicon.thickness = 5000.0;
    silicon.isotopes.push_back({"Si", 1.0});
    c.layers = {gold, silicon};
    return c;
}

// The engine reports this case as a one-element NaN spectrum rather than passing the exception on.
RuntimeCase failingCase() {
    RuntimeCase c = goldCase();
    c.reaction.mode = ReactionMode::TwoBodyReaction;  // no cross-section table: the synthesis throws
    c.reaction.productZ = 1;
    c.reaction.productMassAmu = 1.0;
    c.reaction.residualMassAmu = 200.0;
    c.reaction.qValueKeV = 1000.0;
    return c;
}

// A fatal assertion in a void helper returns only from the helper, so the calling test keeps
// running after a bad setting.
void setSimulation(VornEngine& engine, bool parallel, std::int64_t threads) {
    ASSERT_FALSE(engine.config.simulation.set({{"BatchParallel", parallel}, {"BatchNthreads", threads}}, true)
                     .hasErrors());
}

TEST(VornEngine, EmptyBatchReadsNothing) {
    VornEngine engine;
    ASSERT_FALSE(engine.config.calculation.set({{"ElectronicStoppingModel", std::string("UserDefined")}}, true)
                     .hasErrors());
    // An empty batch returns before anything needs the missing stopping file. Only a real case
    // reaches the check that throws.
    EXPECT_TRUE(engine.simulateBatch({}).empty());
    EXPECT_THROW(
        {
            try {
                engine.simulateBatch({goldCase()});
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(),
                             "VORN stopping mode requires StoppingDataFile, but none was configured or loaded.");
                throw;
            }
        },
        std::runtime_error);
    // Switching to a built-in model on the same engine clears the error without any other reset.
    ASSERT_FALSE(
        engine.config.calculation.set({{"ElectronicStoppingModel", std::string("ZBKKK")}}, true).hasErrors());
    const auto spectra = engine.simulateBatch({goldCase()});
    ASSERT_EQ(spectra.size(), 1u);
    // 1846 / 2 - 5 = 918: five channels, or 10 keV, below the gold edge.
    EXPECT_GT(spectra[0][1846 / 2 - 5], 0.0);
}

// A case brings its own beam energy and spread past the setup's check: one
// too wide for its energy to be simulated right is refused as a failed case.
TEST(VornEngine, ACaseSpreadTooWideForItsEnergyIsAFailedCase) {
    VornEngine engine;
    RuntimeCase narrow = goldCase();
    // Sitting exactly at the widest allowed spread still simulates, with every count finite.
    narrow.beamSpread = SetupConfig::widestBeamSpreadKeV(narrow.beamEnergy);
    RuntimeCase wide = goldCase();
    // A 1640 keV spread on a 2000 keV beam is far past that limit, so only this case fails.
    wide.beamSpread = 1640.0;
    const auto spectra = engine.simulateBatch({narrow, wide});
    ASSERT_EQ(spectra.size(), 2u);
    EXPECT_GT(spectra[0].size(), 256u);
    for (const double count : spectra[0]) EXPECT_TRUE(std::isfinite(count));
    ASSERT_EQ(spectra[1].size(), 1u);
    EXPECT_TRUE(std::isnan(spectra[1][0]));
}

TEST(VornEngine, FailedCaseIsOneNaNAndOthersGoOn) {
    VornEngine engine;
    // The serial and threaded paths must both isolate the failure to its own slot.
    for (bool parallel : {false, true}) {
        setSimulation(engine, parallel, 4);
        const auto spectra = engine.simulateBatch({goldCase(), failingCase(), goldCase(100.0)});
        ASSERT_EQ(spectra.size(), 3u);
        ASSERT_EQ(spectra[1].size(), 1u);
        EXPECT_TRUE(std::isnan(spectra[1][0]));
        EXPECT_GT(spectra[0].size(), 256u);
        // The channel count does not depend on film thickness, so both good cases match in length.
        EXPECT_EQ(spectra[0].size(), spectra[2].size());
    }
}

TEST(VornEngine, ParallelRunGivesTheSerialSpectraInCaseOrder) {
    VornEngine engine;
    std::vector<RuntimeCase> cases;
    for (int i = 1; i <= 6; ++i) cases.push_back(goldCase(50.0 * i));
    setSimulation(engine, false, 0);
    const auto serial = engine.simulateBatchWithElements(cases, true);
    // Eight threads for six cases: idle workers must not disturb the order or the contents.
    setSimulation(engine, true, 8);  // more threads than cases
    const auto parallel = engine.simulateBatchWithElements(cases, true);
    ASSERT_EQ(serial.size(), parallel.size());
    for (std::size_t i = 0; i < serial.size(); ++i) {
        EXPECT_EQ(serial[i].total, parallel[i].total);
        EXPECT_EQ(serial[i].elements, parallel[i].elements);
        EXPECT_EQ(serial[i].elements.size(), 2u);
    }
    // Thicker gold, more gold counts.
    EXPECT_LT(serial[0].elements.at("Au")[900], serial[5].elements.at("Au")[900] + 1e-9);
    // With the flag off, only totals are kept and the partial spectra stay empty.
    EXPECT_TRUE(engine.simulateBatchWithElements(cases, false)[0].elements.empty());
}

// A stop sent just before a batch starts is not lost: it skips every case
// of this and later batches until the owner resets it.
TEST(VornEngine, StopBeforeTheBatchHoldsUntilReset) {
    VornEngine engine;
    // The stop is set before any batch. Empty spectra mark skipped cases, unlike the one-NaN
    // failure marker.
    engine.requestStop();
    for (int batch = 0; batch < 2; ++batch) {
        const auto spectra = engine.simulateBatch({goldCase(), goldCase(), goldCase()});
        ASSERT_EQ(spectra.size(), 3u);
        for (const auto& spectrum : spectra) EXPECT_TRUE(spectrum.empty());
    }
    engine.resetStop();
    const auto spectra = engine.simulateBatch({goldCase()});
    ASSERT_EQ(spectra.size(), 1u);
    EXPECT_GT(spectra[0].size(), 1u);
}

TEST(VornEngine, ConfigurationLoadsAndSaves) {
    testing::TemporaryFolder folder;
    VornEngine engine;
    ASSERT_FALSE(engine.config.setup.set({{"BeamEnergyKeV", 2345.0}}, true).hasErrors());
    const std::string file = (folder.path() / "engine.toml").string();
    ASSERT_TRUE(engine.saveConfig(file));
    EXPECT_FALSE(engine.saveConfig((folder.path() / "missing" / "engine.toml").string()));
    std::string failure;
    // The overload with a message reports why the save failed; the plain one only returns false.
    EXPECT_FALSE(engine.saveConfig((folder.path() / "missing" / "engine.toml").string(), failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_TRUE(engine.saveConfig(file, failure));
    // A later success clears the message left by the earlier failure.
    EXPECT_EQ(failure, "");

    VornEngine other;
    other.loadConfig(file);
    EXPECT_EQ(other.config.setup.data().beamEnergyKeV, 2345.0);
    const std::string broken = folder.write("broken.toml", "[setup]\nBeamEnergyKeV = -5\n");
    // A rejected file leaves the previously loaded configuration in place.
    EXPECT_ANY_THROW(other.loadConfig(broken));
    EXPECT_EQ(other.config.setup.data().beamEnergyKeV, 2345.0);

    Config copy = other.config;
    ASSERT_FALSE(copy.setup.set({{"ThetaDeg", 150.0}}, true).hasErrors());
    // setConfig replaces the whole configuration, so the foil keeps the copy's default disabled
    // state.
    other.setConfig(copy);
    EXPECT_EQ(other.config.setup.data().thetaDeg, 150.0);
    EXPECT_TRUE(other.config.foil.data().enabled == false);
}

}  // namespace
}  // namespace vorn
