/*
 * Tests of the SIMNRA-backed simulator, run against small reference files. Helpers build
 * gold-on-silicon batch items that share one fixed setup, and each test follows the same order:
 * construct, load a reference, run simulateBatch, then inspect what comes back. The checks cover
 * the returned spectra, the per-element maps, the recorded failure reasons, the saved state file
 * and the info text. Several tests depend on rules that carry from call to call: the first case of
 * an instance fixes its layer and isotope structure until the next load, and a stop request lasts
 * until resetStop.
 */
#include "core/SimnraSimulator.h"

#include "core/SimulatorError.h"
#include "core/SimulatorEvalCounter.h"
#include "core/species/SpeciesRegistry.h"
#include "platform/simnra/SIMNRA.h"
#include "tests/config/HangWatchdog.h"
#include "tests/config/ScratchFolder.h"
#include "tests/core/SimnraSimulatorTestAccess.h"
#include "tests/platform/simnra/SimnraTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>

#include <sys/stat.h>

namespace dorvane {

namespace testing {
namespace {

using ::testing::HasSubstr;

// Most tests load this reference, and its setup values are the ones
// SetupParametersComeFromTheReferenceFile expects to read back.
const std::string reference = simnraDataFile("AuOnSi.toml");

// Isotopes are resolved through the registry so that each element carries an isotope list. The
// name becomes the key in the per-element spectrum maps, such as "Au" and "Si".
LayerElement element(const std::string& name, double concentration) {
    return LayerElement{name, concentration, SpeciesRegistry::instance().resolveIsotopes(name)};
}

// Only thickness and elements are set, so roughness and porosity keep their defaults unless a test
// sets them.
LayerParameters layer(double thickness, std::vector<LayerElement> elements) {
    LayerParameters result;
    result.thickness = thickness;
    result.elements = std::move(elements);
    return result;
}

// Gold (and optionally another element) over silicon.
std::vector<LayerParameters> goldOnSilicon(double goldThickness) {
    // Layer 0 is gold of the given thickness and layer 1 is 5000 of silicon, so item index and
    // layer index line up with the "layer 1" in the mismatch messages.
    return {layer(goldThickness, {element("Au", 1.0)}), layer(5000.0, {element("Si", 1.0)})};
}

// Only these five fields are overwritten. Other fields the caller passes in, such as realTime or
// liveTime, go through unchanged, which is how the timed cases below send their times.
SimulationBatchItem item(std::vector<LayerParameters> layers, SetupParameters setup = {}) {
    setup.particlesSr = 1e10;
    setup.calibrationOffset = 30.0;
    setup.calibrationLinear = 4.0;
    setup.fwhm = 20.0;
    setup.beamEnergy = 2000.0;
    return {setup, std::move(layers)};
}

// An empty spectrum is not counted as all-NaN. This separates an item that failed (filled with
// NaN) from an item that was skipped (left empty).
bool allNaN(const std::vector<double>& spectrum) {
    return !spectrum.empty() &&
           std::all_of(spectrum.begin(), spectrum.end(), [](double v) { return std::isnan(v); });
}

// A successful simulation here means 512 channels, no NaN or infinity, and a positive total. A
// spectrum of zeros fails this check.
bool simulated(const std::vector<double>& spectrum) {
    return spectrum.size() == 512 &&
           std::all_of(spectrum.begin(), spectrum.end(), [](double v) { return std::isfinite(v); }) &&
           std::accumulate(spectrum.begin(), spectrum.end(), 0.0) > 0.0;
}

// Every call overwrites the same state.xnra in the folder. A failed save is only recorded as a
// test failure, and the parse is still attempted.
toml::table stateOf(SimnraSimulator& simulator, const ScratchFolder& folder) {
    const std::string file = (folder.path() / "state.xnra").string();
    EXPECT_TRUE(simulator.save(file));
    return toml::parse_file(file);
}

TEST(SimnraSimulatorTest, StaticNameHelpers) {
    // "D" maps to 1 just as "H" does, and the lookup is case-sensitive, so "si" throws instead of
    // resolving.
    EXPECT_EQ(SimnraSimulatorTestAccess::symbolToZ("H"), 1);
    EXPECT_EQ(SimnraSimulatorTestAccess::symbolToZ("D"), 1);
    EXPECT_EQ(SimnraSimulatorTestAccess::symbolToZ("Si"), 14);
    EXPECT_EQ(SimnraSimulatorTestAccess::symbolToZ("Og"), 118);
    EXPECT_THROW(SimnraSimulatorTestAccess::symbolToZ("si"), SimulatorError);

    struct MassCase {
        IsotopeFraction isotope;
        int expected;
    };
    // A nonzero mass is rounded, so 27.98 gives 28. Otherwise the number after the dash is used
    // ("C-12" gives 12), and "d" gives 2. A name with no digits after the dash, no dash, or
    // letters after it gives -1.
    const MassCase masses[] = {{{"x", "", 27.98, 1}, 28}, {{"C-12", "", 0, 1}, 12}, {{"d", "", 0, 1}, 2},
                               {{"C-", "", 0, 1}, -1},    {{"C12", "", 0, 1}, -1},   {{"C-x", "", 0, 1}, -1}};
    for (const auto& c : masses) EXPECT_EQ(SimnraSimulatorTestAccess::isotopeMassNumber(c.isotope), c.expected);

    // "T" maps to hydrogen, and the letter case of a symbol is normalised ("he-3" gives He,
    // "SI-28" gives Si). The mass-first form "3He" gives an empty symbol.
    EXPECT_EQ(SimnraSimulatorTestAccess::isotopeElementSymbol({"T-3", "T", 0, 1}), "H");
    EXPECT_EQ(SimnraSimulatorTestAccess::isotopeElementSymbol({"he-3", "", 0, 1}), "He");
    EXPECT_EQ(SimnraSimulatorTestAccess::isotopeElementSymbol({"SI-28", "", 0, 1}), "Si");
    EXPECT_EQ(SimnraSimulatorTestAccess::isotopeElementSymbol({"3He", "", 0, 1}), "");
}

TEST(SimnraSimulatorTest, BatchWithoutReferenceIsRefused) {
    SimnraSimulator simulator(1, true, 0);
    EXPECT_THAT([&] { simulator.simulateBatch({item(goldOnSilicon(100))}, false, false); },
                ::testing::ThrowsMessage<SimulatorError>(HasSubstr("SIMNRA reference file not loaded")));
    // An empty path still counts as no reference, so even an empty batch is refused afterwards.
    simulator.load("");
    EXPECT_THROW(simulator.simulateBatch({}, false, false), SimulatorError);
}

TEST(SimnraSimulatorTest, BatchGivesSpectraAndElementSpectraInItemOrder) {
    SimnraSimulator simulator(2, true, 0);
    simulator.load(reference);
    // The evaluation counter is global, so the test measures the increase over the batch and asks
    // for at least one evaluation per item.
    const std::uint64_t countBefore = getSimulatorEvalCount();
    const SimulationBatch batch = {item(goldOnSilicon(50)), item(goldOnSilicon(150)), item(goldOnSilicon(300))};
    const SimulatedSpectra spectra = simulator.simulateBatch(batch, true, true);
    ASSERT_EQ(spectra.size(), 3u);
    for (const auto& s : spectra) EXPECT_TRUE(simulated(s));
    EXPECT_GE(getSimulatorEvalCount() - countBefore, 3u);
    // More gold, more gold counts: the order of items is kept.
    const auto goldCounts = [&](std::size_t i) {
        const auto& map = *simulator.getElementalSpectra()[i];
        // The total of the gold element spectrum. Thicker gold must give a larger total, which
        // also shows that the maps come back in item order.
        return std::accumulate(map.at("Au").begin(), map.at("Au").end(), 0.0);
    };
    EXPECT_LT(goldCounts(0), goldCounts(1));
    EXPECT_LT(goldCounts(1), goldCounts(2));

    ASSERT_EQ(simulator.getElementalSpectra().size(), 3u);
    ASSERT_EQ(simulator.getElementalSpectra32().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& map = *simulator.getElementalSpectra()[i];
        ASSERT_EQ(map.size(), 2u);
        const auto& gold = map.at("Au");
        const auto& silicon = map.at("Si");
        for (std::size_t c = 0; c < spectra[i].size(); ++c) {
            // The tolerance is relative with a small absolute floor. A channel holding 1000 counts
            // allows about 1e-6, and an empty channel allows 1e-9.
            EXPECT_NEAR(gold[c] + silicon[c], spectra[i][c], 1e-9 * (1.0 + spectra[i][c]));
        }
        // The 32-bit maps must match a conversion of the double maps made with toSpectrum32, shown
        // here for silicon.
        EXPECT_EQ(simulator.getElementalSpectra32()[i]->at("Si"), SimulatorBase::toSpectrum32(silicon));
    }

    // Without element spectra the maps of the last request stay.
    const auto kept = simulator.getElementalSpectra()[0];
    simulator.simulateBatch({item(goldOnSilicon(80))}, false, false);
    EXPECT_EQ(simulator.getElementalSpectra()[0], kept);
}

TEST(SimnraSimulatorTest, WorkerCountDoesNotChangeTheSpectra) {
    const SimulationBatch batch = {item(goldOnSilicon(60)), item(goldOnSilicon(120)), item(goldOnSilicon(240)),
                                   item(goldOnSilicon(30))};
    SimnraSimulator one(0, true, 0);  // 0 asks for one worker
    one.load(reference);
    SimnraSimulator many(8, true, 0);
    many.load(reference);
    // The comparison is exact, so splitting the batch over eight workers must not change a single
    // bit of any spectrum.
    EXPECT_EQ(one.simulateBatch(batch, false, false), many.simulateBatch(batch, false, false));
}

TEST(SimnraSimulatorTest, UnreadableReferenceFailsEveryItemWithoutThrowing) {
    // One file is missing and the other names a species that cannot be resolved. Both are expected
    // to fail every item while simulateBatch still returns normally.
    for (const std::string& file : {simnraDataFile("NoSuchFile.toml"), simnraDataFile("UnknownSpecies.toml")}) {
        SCOPED_TRACE(file);
        SimnraSimulator simulator(2, true, 0);
        simulator.load(file);
        std::vector<LayerParameters> noLayers;
        ::testing::internal::CaptureStdout();
        const SimulatedSpectra spectra =
            simulator.simulateBatch({item(goldOnSilicon(100)), item(goldOnSilicon(100)), item({})}, true, false);
        const std::string output = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(spectra.size(), 3u);
        EXPECT_TRUE(allNaN(spectra[0]));
        // A failed item gets one NaN per layer, so the empty-layer item gets a single NaN, as
        // checked below.
        EXPECT_EQ(spectra[0].size(), 2u);  // one per layer of the item
        EXPECT_EQ(spectra[2].size(), 1u);  // at least one
        EXPECT_TRUE(allNaN(spectra[2]));
        // When every item fails, the per-element map entries are all null, not empty maps.
        for (const auto& map : simulator.getElementalSpectra()) EXPECT_EQ(map, nullptr);
        // The log must show the reference failure, the worker's fatal error and the batch
        // recovering, in this wording.
        EXPECT_THAT(output, HasSubstr("[SimnraSimulator] SIMNRA: reference file '" + file + "' "));
        EXPECT_THAT(output, HasSubstr("[SimnraSimulator] fatal worker error: SIMNRA: reference file '" + file + "' "));
        EXPECT_THAT(output, HasSubstr("[SimnraSimulator] simulateBatch recovering from worker error: "));
    }
}

// In each case the second item breaks the structure that the first item fixed. Only that item
// fails; the item after it must still match the first one exactly.
TEST(SimnraSimulatorTest, CasesThatLeaveTheTemplateFailAlone) {
    struct Case {
        std::string title;
        std::vector<LayerParameters> layers;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"extra layer",
         {layer(100, {element("Au", 1.0)}), layer(5000, {element("Si", 1.0)}), layer(10, {element("C", 1.0)})},
         "SIMNRA: layer structure mismatch with template"},
        {"other order", {layer(100, {element("Au", 1.0)}), layer(5000, {element("O", 0.5), element("Si", 0.5)})},
         "SIMNRA: element name mismatch for layer 1"},
        {"other and more elements",
         {layer(100, {element("Au", 1.0)}), layer(5000, {element("Si", 0.5), element("C", 0.4), element("N", 0.1)})},
         "SIMNRA: element count mismatch for layer 1"},
        {"no elements", {layer(100, {element("Au", 1.0)}), layer(5000, {})},
         "SIMNRA: layer has no isotopes to define elements"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SimnraSimulator simulator(1, true, 0);
        simulator.load(reference);
        // The first item of the batch becomes the template: Au over Si and O, in that order. So O
        // before Si is a name mismatch, and three elements is a count mismatch.
        const std::vector<LayerParameters> templateLayers = {layer(100, {element("Au", 1.0)}),
                                                             layer(5000, {element("Si", 0.5), element("O", 0.5)})};
        ::testing::internal::CaptureStdout();
        const SimulatedSpectra spectra =
            simulator.simulateBatch({item(templateLayers), item(c.layers), item(templateLayers)}, false, false);
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(simulated(spectra[0]));
        EXPECT_TRUE(allNaN(spectra[1]));
        // The NaN spectrum of the failed item has one entry per layer of that item, not of the
        // template. The "extra layer" case therefore gets 3.
        EXPECT_EQ(spectra[1].size(), c.layers.size());
        EXPECT_EQ(spectra[2], spectra[0]);  // a fresh instance gives the same answer
        EXPECT_THAT(output, HasSubstr("[SimnraSimulator] error idx 1: " + c.message));
        // The reason stays with the case, for whoever reports the point it was of.
        EXPECT_EQ(simulator.itemFailure(0), "");
        EXPECT_EQ(simulator.itemFailure(1), c.message);
        EXPECT_EQ(simulator.itemFailure(2), "");
    }
}

TEST(SimnraSimulatorTest, ElementWhoseAmountFellToZeroIsSimulatedAtZero) {
    SimnraSimulator simulator(1, true, 0);
    simulator.load(reference);
    // The first case puts Au and Ag in the template. The Ag-only case and the case with Au at 0
    // must then give the same spectrum.
    const SimulationBatch batch = {
        item({layer(100, {element("Au", 0.5), element("Ag", 0.5)}), layer(5000, {element("Si", 1.0)})}),
        item({layer(100, {element("Ag", 1.0)}), layer(5000, {element("Si", 1.0)})}),
        item({layer(100, {element("Au", 0.0), element("Ag", 1.0)}), layer(5000, {element("Si", 1.0)})}),
    };
    const SimulatedSpectra spectra = simulator.simulateBatch(batch, true, false);
    ASSERT_TRUE(simulated(spectra[1]));
    EXPECT_EQ(spectra[1], spectra[2]);
    EXPECT_NE(spectra[0], spectra[1]);
    // Item 1 has no Au, but its map still has an "Au" key with a zero total, because the template
    // from item 0 includes gold.
    const auto& gold = simulator.getElementalSpectra()[1]->at("Au");
    EXPECT_EQ(std::accumulate(gold.begin(), gold.end(), 0.0), 0.0);

    // A new instance built from such a case still holds the template's layout.
    SimnraSimulator fresh(1, true, 0);
    fresh.load(reference);
    // This builds an instance and template whose layer 0 holds both Au and Ag.
    fresh.simulateBatch({batch[0]}, false, false);
    fresh.load(reference);  // drops instance and template
    // After the reload, the Ag-only case is first and builds its own template, and it must still
    // match the result it gave under the Au/Ag template.
    EXPECT_EQ(fresh.simulateBatch({batch[1]}, false, false)[0], spectra[1]);
}

TEST(SimnraSimulatorTest, ElementMissingFromTheFirstCaseCanComeBack) {
    // The first case has no silver (its amount was 0); later cases with
    // silver are simulated, in the same batch and in later ones.
    const auto withSilver = [](double silver) {
        return item({layer(100, {element("Au", 1.0 - silver), element("Ag", silver)}),
                     layer(5000, {element("Si", 1.0)})});
    };
    SimnraSimulator simulator(2, true, 0);
    simulator.load(reference);
    const SimulatedSpectra first =
        simulator.simulateBatch({item(goldOnSilicon(100)), withSilver(0.5), item(goldOnSilicon(100))}, true, false);
    ASSERT_TRUE(simulated(first[1]));
    EXPECT_EQ(first[2], first[0]);
    EXPECT_EQ(simulator.getElementalSpectra()[1]->count("Ag"), 1u);
    // This later batch reuses the instance built in the first batch, whose first case had no
    // silver.
    const SimulatedSpectra later = simulator.simulateBatch({withSilver(0.3), item(goldOnSilicon(100))}, false, false);

    SimnraSimulator fresh(1, true, 0);
    fresh.load(reference);
    // A fresh instance whose first case already contains silver gives the reference results. The
    // four comparisons below show that a template without silver neither blocks silver later nor
    // changes the gold-only case.
    const SimulatedSpectra expected =
        fresh.simulateBatch({withSilver(0.5), withSilver(0.3), item(goldOnSilicon(100))}, false, false);
    EXPECT_EQ(first[1], expected[0]);
    EXPECT_EQ(later[0], expected[1]);
    EXPECT_EQ(later[1], expected[2]);
    EXPECT_EQ(first[0], expected[2]);
}

TEST(SimnraSimulatorTest, RoughnessAndPorosityAreNeverInheritedFromAnEarlierCase) {
    ScratchFolder folder;
    SimnraSimulator simulator(1, true, 0);
    simulator.load(reference);
    // Only the top layer gets roughness and porosity. The second batch sends the same layers
    // without them.
    std::vector<LayerParameters> rough = goldOnSilicon(100);
    rough[0].roughness = 20.0;
    rough[0].porosityFraction = 0.1;
    rough[0].poreDiameter = 5.0;
    simulator.simulateBatch({item(rough)}, false, false);
    const toml::table first = stateOf(simulator, folder);
    const auto* firstLayer = first["simnra"]["layers"][0].as_table();
    ASSERT_NE(firstLayer, nullptr);
    // The value_or defaults are the opposite of the expected value, so a missing key fails the
    // check.
    EXPECT_TRUE((*firstLayer)["has_roughness"].value_or(false));
    EXPECT_EQ((*firstLayer)["roughness"].value_or(0.0), 20.0);
    EXPECT_TRUE((*firstLayer)["has_porosity"].value_or(false));

    simulator.simulateBatch({item(goldOnSilicon(100))}, false, false);
    const toml::table second = stateOf(simulator, folder);
    const auto* secondLayer = second["simnra"]["layers"][0].as_table();
    ASSERT_NE(secondLayer, nullptr);
    EXPECT_FALSE((*secondLayer)["has_roughness"].value_or(true));
    EXPECT_FALSE((*secondLayer)["has_porosity"].value_or(true));
}

TEST(SimnraSimulatorTest, SetupParametersComeFromTheReferenceFile) {
    SimnraSimulator simulator(1, true, 0);
    // Before any load, the defaults of SetupParameters are returned and nothing is thrown.
    const SetupParameters defaults = simulator.getSetupParameters();  // nothing loaded yet
    EXPECT_EQ(defaults.beamEnergy, SetupParameters{}.beamEnergy);

    simulator.load(reference);
    const SetupParameters read = simulator.getSetupParameters();
    EXPECT_EQ(read.particlesSr, 1e10);
    EXPECT_EQ(read.calibrationOffset, 30.0);
    EXPECT_EQ(read.calibrationLinear, 4.0);
    EXPECT_EQ(read.calibrationQuadratic, 0.0);
    EXPECT_EQ(read.fwhm, 20.0);
    EXPECT_EQ(read.beamEnergy, 2000.0);
    EXPECT_EQ(read.beamSpread, 0.0);
    EXPECT_EQ(read.realTime, 120.0);
    EXPECT_EQ(read.liveTime, 100.0);
    // The read leaves no instance behind.
    std::ostringstream info;
    // The cast calls the base-class getInfo. After a setup read it still reports no instance, so
    // the read built none.
    static_cast<const SimulatorBase&>(simulator).getInfo(info);
    EXPECT_EQ(info.str(), "SIMNRA: instance null.\n");
}

TEST(SimnraSimulatorTest, UnreadableReferenceFileIsReportedBySetupRead) {
    const std::string missing = simnraDataFile("NoSuchFile.toml");
    SimnraSimulator simulator(1, true, 0);
    simulator.load(missing);
    // The error names the path of the missing file.
    EXPECT_THAT([&] { simulator.getSetupParameters(); },
                ::testing::ThrowsMessage<SimulatorError>(HasSubstr(missing)));
    // The worker survives and serves the next reference.
    simulator.load(reference);
    EXPECT_EQ(simulator.getSetupParameters().beamEnergy, 2000.0);
}

TEST(SimnraSimulatorTest, StateFileHoldsTheLastCaseAndTheExportedSpectra) {
    ScratchFolder folder;
    SimnraSimulator simulator(1, true, 0);
    simulator.load(simnraDataFile("ThreeLayers.toml"));
    const std::string file = (folder.path() / "S1_rbs.xnra").string();
    // Saving and setting a spectrum both fail until a case has been simulated, and the save
    // records a readable reason.
    EXPECT_FALSE(simulator.save(file));  // no instance yet
    EXPECT_EQ(simulator.saveFailure(), "no case was simulated yet, so there is no state to write");
    EXPECT_FALSE(simulator.setSpectrum(1, {1.0}));

    SetupParameters timed;
    timed.realTime = 50.0;
    const SimulatedSpectra spectra = simulator.simulateBatch({item(goldOnSilicon(150), timed)}, false, false);
    ASSERT_TRUE(simulated(spectra[0]));
    // A later case without a time keeps the instance's time.
    simulator.simulateBatch({item(goldOnSilicon(150))}, false, false);
    // Spectra 1 and 2 of the instance can be set. The reopened file must return the values exactly
    // as they were set.
    EXPECT_TRUE(simulator.setSpectrum(1, {4.0, 5.0}));
    EXPECT_TRUE(simulator.setSpectrum(2, spectra[0]));
    ASSERT_TRUE(simulator.save(file));

    SIMNRA reopened(true, 0);
    ASSERT_TRUE(reopened.open(widePath(file).c_str(), -1));
    EXPECT_EQ(reopened.getRealTime(), 50.0);
    // The saved file holds the last simulated case with its two layers, not the three layers of
    // ThreeLayers.toml.
    ASSERT_EQ(reopened.getNumberOfLayers(), 2);  // the reference's three layers are gone
    EXPECT_EQ(reopened.getLayerThickness(1), 150.0);
    EXPECT_EQ(reopened.getSpectrum(1), (std::vector<double>{4.0, 5.0}));
    EXPECT_EQ(reopened.getSpectrum(2), spectra[0]);
    // Recalculating in the reopened file must reproduce spectrum 2, so the exported spectrum and
    // the saved state describe the same case.
    ASSERT_TRUE(reopened.calculateSpectrum());
    EXPECT_EQ(reopened.getSpectrum(2), spectra[0]);

    // The parent folder does not exist, so the write has to fail.
    const std::string unreachable = (folder.path() / "missing" / "x.xnra").string();
    EXPECT_FALSE(simulator.save(unreachable));
    const std::string failure = simulator.saveFailure();
    // rfind with position 0 tests for a prefix. The reason after the colon must not be empty.
    EXPECT_EQ(failure.rfind("cannot write '" + unreachable + "': ", 0), 0u) << failure;
    EXPECT_GT(failure.size(), ("cannot write '" + unreachable + "': ").size()) << failure;
    ASSERT_TRUE(simulator.save(file));
    // A later successful save clears the recorded failure.
    EXPECT_EQ(simulator.saveFailure(), "");
}

// The state file holds the first case of the last batch, the one whose
// spectra are exported, even when worker 0 never simulated it.
TEST(SimnraSimulatorTest, StateFileHoldsTheExportedCaseWhicheverWorkerRanIt) {
    ScratchFolder folder;
    SimnraSimulator simulator(2, true, 0);
    simulator.load(reference);
    const std::uint64_t before = getSimulatorEvalCount();
    // Worker 0 stays busy until two evaluations have been counted, so worker 1 runs both items and
    // worker 0 never sees the first case.
    SimnraSimulatorTestAccess::occupyWorkerUntil(simulator, 0, [&] { return getSimulatorEvalCount() >= before + 2; });
    const SimulatedSpectra spectra =
        simulator.simulateBatch({item(goldOnSilicon(100)), item(goldOnSilicon(300))}, false, false);
    ASSERT_TRUE(simulated(spectra[0]));
    EXPECT_TRUE(simulator.setSpectrum(2, spectra[0]));
    // Index 3 is refused, while index 2 is accepted.
    EXPECT_FALSE(simulator.setSpectrum(3, spectra[0]));
    const std::string file = (folder.path() / "S1_rbs.xnra").string();
    ASSERT_TRUE(simulator.save(file));

    SIMNRA reopened(true, 0);
    ASSERT_TRUE(reopened.open(widePath(file).c_str(), -1));
    // A thickness of 100 shows that the first item of the batch was saved, not the 300 case
    // simulated last.
    EXPECT_EQ(reopened.getLayerThickness(1), 100.0);
    EXPECT_EQ(reopened.getSpectrum(2), spectra[0]);
    ASSERT_TRUE(reopened.calculateSpectrum());
    EXPECT_EQ(reopened.getSpectrum(2), spectra[0]);
}

// Reading the reference's setup is a read: worker 0 keeps its case.
TEST(SimnraSimulatorTest, SetupReadLeavesTheWorkersInstancesAlone) {
    ScratchFolder folder;
    SimnraSimulator simulator(1, true, 0);
    simulator.load(reference);
    simulator.simulateBatch({item(goldOnSilicon(150))}, false, false);
    const std::string file = (folder.path() / "state.xnra").string();
    ASSERT_TRUE(simulator.save(file));
    std::ostringstream before;
    static_cast<const SimulatorBase&>(simulator).getInfo(before);

    // A setup read between the case and the save must leave the info text and the saved case as
    // they were.
    EXPECT_EQ(simulator.getSetupParameters().beamEnergy, 2000.0);
    std::ostringstream after;
    static_cast<const SimulatorBase&>(simulator).getInfo(after);
    EXPECT_EQ(after.str(), before.str());
    EXPECT_TRUE(simulator.save(file));
}

TEST(SimnraSimulatorTest, CaseTimesAreSentOnlyWhenTheyChange) {
    ScratchFolder folder;
    SimnraSimulator simulator(1, true, 0);
    simulator.load(reference);
    SetupParameters timed;
    timed.realTime = 50.0;
    timed.liveTime = 40.0;
    simulator.simulateBatch({item(goldOnSilicon(100), timed)}, false, false);
    // Times set on the simulator go to the instance but not into the cache of
    // the case times, so a case with the cached time leaves them in place.
    simulator.setRealTime(70.0);
    simulator.setLiveTime(60.0);
    simulator.simulateBatch({item(goldOnSilicon(100), timed)}, false, false);
    toml::table state = stateOf(simulator, folder);
    // The case time matched the cached 50/40, so nothing was sent, and the times set directly on
    // the simulator remain.
    EXPECT_EQ(state["simnra"]["setup"]["real_time"].value_or(0.0), 70.0);
    EXPECT_EQ(state["simnra"]["setup"]["live_time"].value_or(0.0), 60.0);

    timed.realTime = 55.0;
    // Only the real time changed, so only the real time is sent. The live time stays at the 60 set
    // on the simulator.
    simulator.simulateBatch({item(goldOnSilicon(100), timed)}, false, false);
    state = stateOf(simulator, folder);
    EXPECT_EQ(state["simnra"]["setup"]["real_time"].value_or(0.0), 55.0);
    EXPECT_EQ(state["simnra"]["setup"]["live_time"].value_or(0.0), 60.0);
}

TEST(SimnraSimulatorTest, InfoDescribesWorkerZerosInstance) {
    SimnraSimulator simulator(1, true, 0);
    simulator.load(reference);
    std::ostringstream before;
    static_cast<const SimulatorBase&>(simulator).getInfo(before);
    // Loading alone creates no instance; an instance exists only once a case has been simulated.
    EXPECT_EQ(before.str(), "SIMNRA: instance null.\n");

    // The concentrations 2 and 6 are normalised by their sum of 8, giving 0.25 and 0.75 in the
    // info text.
    simulator.simulateBatch({item({layer(150, {element("Au", 2.0), element("Ag", 6.0)}),
                                   layer(5000, {element("Si", 1.0)})})},
                            false, false);
    std::ostringstream after;
    static_cast<const SimulatorBase&>(simulator).getInfo(after);
    EXPECT_EQ(after.str(),
              "SIMNRA setup:\n"
              "  ParticlesSr: 1e+10\n"
              "  CalibrationOffset: 30\n"
              "  CalibrationLinear: 4\n"
              "  CalibrationQuadratic: 0\n"
              "  BeamEnergy: 2000\n"
              "  BeamSpread: 0\n"
              "Layer 1:\n"
              "  Thickness: 150\n"
              "  Elements: Au=0.25 Ag=0.75\n"
              "Layer 2:\n"
              "  Thickness: 5000\n"
              "  Elements: Si=1\n");
}

TEST(SimnraSimulatorTest, IsotopesAreFixedByTheFirstCaseOfAnInstance) {
    // The structure is built once per instance: isotope lists of later cases
    // are not sent, so an enriched layer after a natural one simulates as the
    // natural one; after a load the new first case decides.
    std::vector<LayerParameters> natural = goldOnSilicon(100);
    std::vector<LayerParameters> enriched = natural;
    // Only the isotope list changes, to silicon-30; the element name stays "Si", so the structure
    // check still passes.
    enriched[1].elements[0].isotopes = SpeciesRegistry::instance().resolveIsotopes("Si-30");
    enriched[1].elements[0].name = "Si";

    SimnraSimulator simulator(1, true, 0);
    simulator.load(reference);
    const SimulatedSpectra both = simulator.simulateBatch({item(natural), item(enriched)}, false, false);
    // The enriched case runs on the instance built from the natural case, so its isotopes are
    // ignored and the spectra are equal.
    EXPECT_EQ(both[0], both[1]);
    simulator.load(reference);
    // After the reload, the enriched case is first and its isotopes define the instance.
    const SimulatedSpectra alone = simulator.simulateBatch({item(enriched)}, false, false);
    EXPECT_NE(alone[0], both[0]);
}

// A stop sent before a batch is not lost: it skips every case until reset.
TEST(SimnraSimulatorTest, StopBeforeTheBatchHoldsUntilReset) {
    SimnraSimulator simulator(2, true, 0);
    simulator.load(reference);
    simulator.requestStop();
    // Four identical cases give both workers something to skip.
    const SimulationBatch batch(4, item(goldOnSilicon(100)));
    for (const auto& spectrum : simulator.simulateBatch(batch, false, false)) EXPECT_TRUE(spectrum.empty());
    simulator.resetStop();
    for (const auto& spectrum : simulator.simulateBatch(batch, false, false)) EXPECT_TRUE(simulated(spectrum));
}

TEST(SimnraSimulatorTest, EmptyFirstBatchMakesNoTemplate) {
    SimnraSimulator simulator(1, true, 0);
    simulator.load(reference);
    // An empty batch returns no spectra and no maps, and it fixes no template. The next non-empty
    // batch builds the template from its first case.
    EXPECT_TRUE(simulator.simulateBatch({}, true, true).empty());
    EXPECT_TRUE(simulator.getElementalSpectra().empty());
    const SimulatedSpectra spectra = simulator.simulateBatch({item(goldOnSilicon(100))}, true, false);
    EXPECT_TRUE(simulated(spectra[0]));
    EXPECT_EQ(simulator.getElementalSpectra()[0]->size(), 2u);
}

// The reference file, or an engine data file it names, replaced by a FIFO:
// every case fails at once instead of waiting for a writer, and so does the
// setup read.
TEST(SimnraSimulatorTest, FifoForAFileTheSimulationReadsFailsAtOnce) {
    std::ifstream referenceStream(reference);
    // The reference text is copied so that a table naming the FIFO as a data file can be appended
    // to it.
    const std::string referenceText{std::istreambuf_iterator<char>(referenceStream), std::istreambuf_iterator<char>()};
    struct Case {
        std::string title;
        std::string dataKey;  // empty: the reference itself is the FIFO
    };
    const Case cases[] = {{"reference file", ""},
                          {"cross-section data file", "cross_section_data_file"},
                          {"stopping data file", "stopping_data_file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder folder;
        const std::string fifo = (folder.path() / "data.fifo").string();
        // A read-only open of a named pipe blocks until a writer appears, so a simulation that
        // opened it would hang. endsWithin limits that wait to kHangBound.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // The appended data file name is relative, and the rewritten reference is placed in the
        // same scratch folder as the FIFO.
        const std::string file =
            c.dataKey.empty()
                ? fifo
                : folder.write("reference.toml", referenceText + "\n[calculation.parameter]\n" + c.dataKey +
                                                     " = \"data.fifo\"\n")
                      .string();
        SimnraSimulator simulator(2, true, 0);
        simulator.load(file);
        SimulatedSpectra spectra;
        ::testing::internal::CaptureStdout();
        const bool ended = endsWithin(kHangBound, fifo, [&] {
            spectra = simulator.simulateBatch({item(goldOnSilicon(100)), item(goldOnSilicon(100))}, false, false);
        });
        const std::string output = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended) << "the simulation waited for a writer of the FIFO";
        ASSERT_EQ(spectra.size(), 2u);
        EXPECT_TRUE(allNaN(spectra[0]));
        EXPECT_TRUE(allNaN(spectra[1]));
        const std::string refusal = "Not a regular file: " + fifo;
        // A FIFO as the reference is reported inside the "cannot be opened" wrapper. A FIFO as a
        // data file gives only the refusal.
        const std::string reason = c.dataKey.empty() ? "reference file '" + fifo + "' cannot be opened: " + refusal
                                                     : refusal;
        EXPECT_THAT(output, HasSubstr(reason));
        if (c.dataKey.empty()) {
            // Only the case where the reference itself is the FIFO also expects the setup read to
            // refuse it, within the same bound.
            ASSERT_TRUE(endsWithin(kHangBound, fifo, [&] {
                EXPECT_THAT([&] { simulator.getSetupParameters(); },
                            ::testing::ThrowsMessage<SimulatorError>(HasSubstr("Not a regular file: " + fifo)));
            }));
        }
    }
}

}  // namespace
}  // namespace testing
}  // namespace dorvane
