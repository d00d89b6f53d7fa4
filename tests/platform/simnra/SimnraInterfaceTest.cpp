/*
 * Exercises the SIMNRA document interface against a gold-on-silicon reference TOML file: opening
 * and refusing files, reading setup and layers, calculating total and per-element spectra, editing
 * layers, elements and isotopes, and saving and reopening state files. The fixture opens the
 * reference before each test, so every test starts from two layers and a 2000 keV beam. Several
 * tests build their own SIMNRA instances from files written into a ScratchFolder, so one case's
 * values cannot reach the next. Failures are checked through getLastMessage, narrowed to a
 * std::string so that a fragment of the reason can be searched for.
 */
#include "platform/simnra/SIMNRA.h"

#include "core/vorn/Config.h"
#include "tests/config/ScratchFolder.h"
#include "tests/platform/simnra/SimnraTestFiles.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <tuple>

namespace dorvane::testing {
namespace {

// Adds every channel starting from 0.0, so an empty spectrum sums to zero; tests use it to compare
// total counts rather than channel-by-channel shapes.
double sum(const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); }

class SimnraInterfaceTest : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test before its body runs when the reference cannot be opened, so
    // later checks on layer counts and beam energy always refer to that file.
    void SetUp() override { ASSERT_TRUE(simnra.open(widePath(simnraDataFile("AuOnSi.toml")).c_str(), -1)); }
    // Every instance in these tests is built with these same arguments, which lets spectra from
    // different instances be compared for exact equality.
    SIMNRA simnra{true, 0};
};

TEST_F(SimnraInterfaceTest, OpenTakesSetupAndLayersFromTheReferenceFile) {
    EXPECT_DOUBLE_EQ(simnra.getParticlesSr(), 1e10);
    EXPECT_DOUBLE_EQ(simnra.getCalibrationOffset(), 30.0);
    EXPECT_DOUBLE_EQ(simnra.getCalibrationLinear(), 4.0);
    EXPECT_DOUBLE_EQ(simnra.getCalibrationQuadratic(), 0.0);
    EXPECT_DOUBLE_EQ(simnra.getDetectorResolution(), 20.0);
    EXPECT_DOUBLE_EQ(simnra.getBeamEnergy(), 2000.0);
    EXPECT_DOUBLE_EQ(simnra.getBeamSpread(), 0.0);
    EXPECT_DOUBLE_EQ(simnra.getRealTime(), 120.0);
    EXPECT_DOUBLE_EQ(simnra.getLiveTime(), 100.0);

    // ASSERT rather than EXPECT: the layer-indexed reads below would address the wrong layers if
    // the count differed.
    ASSERT_EQ(simnra.getNumberOfLayers(), 2);
    EXPECT_DOUBLE_EQ(simnra.getLayerThickness(1), 200.0);
    EXPECT_DOUBLE_EQ(simnra.getLayerThickness(2), 5000.0);
    EXPECT_EQ(narrowText(simnra.getElementName(1, 1)), "Au");
    EXPECT_EQ(narrowText(simnra.getElementName(2, 1)), "Si");
    EXPECT_EQ(simnra.getElementConcentrationArray(2), std::vector<double>{1.0});
    EXPECT_EQ(simnra.getNumberOfIsotopes(2, 1), 3);  // natural silicon
}

// The layer count of 2 and the 2000 keV beam checked after each failure are what SetUp loaded, so
// seeing them again shows that the failed file replaced nothing.
TEST_F(SimnraInterfaceTest, FailedOpenGivesTheReasonAndKeepsTheDocument) {
    struct Case {
        std::string file;
        std::string reasonPart;
    };
    // One file is missing, so the reason must name it; the other exists but holds a species the
    // engine does not know.
    const Case cases[] = {{simnraDataFile("NoSuchFile.toml"), "NoSuchFile.toml"},
                          {simnraDataFile("UnknownSpecies.toml"), "unknown species 'Qx'"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(simnra.open(widePath(c.file).c_str(), -1));
        EXPECT_NE(narrowText(simnra.getLastMessage()).find(c.reasonPart), std::string::npos)
            << narrowText(simnra.getLastMessage());
        // Checked after every case, so a failed open in the loop must not disturb the document for
        // the next case either.
        EXPECT_EQ(simnra.getNumberOfLayers(), 2);
        EXPECT_DOUBLE_EQ(simnra.getBeamEnergy(), 2000.0);
    }
}

// Content that parses as engine defaults, or not at all, or holds settings
// the engine refuses, is no reference: a fit on it ran on a setup nobody
// wrote and ended "Finished". The reason reads as one line.
TEST_F(SimnraInterfaceTest, ContentThatIsNoReferenceIsRefusedNamingTheFile) {
    struct Case {
        const char* title;
        std::string content;
        std::string reasonPart;
    };
    // The shared reason for content that is empty or parses but carries no engine table.
    const std::string noSetup = "it holds no simulation setup";
    // The first four cases hold no setup, the next two fail to parse, and the rest parse but hold
    // values refused by range, type or unknown name; the two-angle case expects both reasons
    // joined by "; " in one message.
    const Case cases[] = {
        {"empty", "", noSetup},
        {"blank lines and comments", "\n# a reference\n\n", noSetup},
        {"another program's TOML", "[Config.Fit]\nVerbose = true\nname = \"x\"\n", noSetup},
        {"only top-level keys", "format_version = 1\nname = \"plain\"\n", noSetup},
        {"zero bytes", std::string(4096, '\0'), "saw '\\u0000'"},
        {"text", "hello world\n", "expected '='"},
        {"two settings the engine refuses", "[setup]\ntheta_deg = 200.0\nbeta_deg = 170.0\n",
         "[VORN.Setup.ThetaDeg] Value out of range [0, 180].; [VORN.Setup.BetaDeg] "},
        // Simulated on its fallback (170 degrees), such a file would fit another setup.
        {"an angle written as a text", "[setup]\ntheta_deg = \"135 deg\"\n", "[setup.theta_deg] Expected a number."},
        {"a model the engine does not know", "[calculation.parameter]\nscreening_model = \"Bohrr\"\n",
         "[calculation.parameter.ScreeningModel] Unknown value 'Bohrr'."},
        {"a thickness written as a text",
         "[target]\nthickness = [200, \"thick\"]\nelements = [[\"Au\"], [\"Si\"]]\nconcentrations = [[1], [1]]\n",
         "[target.thickness] Element 2 is not a number."},
    };
    // Each case overwrites the same reference.toml, so the path the message must quote is
    // identical in every pass.
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string file = folder.write("reference.toml", c.content).string();
        EXPECT_FALSE(simnra.open(widePath(file).c_str(), -1));
        const std::string message = narrowText(simnra.getLastMessage());
        // The message must quote the full path as written, followed by the refusal, so a user can
        // tell which file failed.
        EXPECT_NE(message.find("'" + file + "' is refused: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.reasonPart), std::string::npos) << message;
        // A parser's reason could span lines; the check requires the whole message on one line.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(simnra.getNumberOfLayers(), 2);
        EXPECT_DOUBLE_EQ(simnra.getBeamEnergy(), 2000.0);
    }
    // One engine table is enough: the rest takes the engine's defaults.
    const std::string setupOnly = folder.write("setup.toml", "[setup]\nBeamEnergyKeV = 1500.0\n").string();
    EXPECT_TRUE(simnra.open(widePath(setupOnly).c_str(), -1)) << narrowText(simnra.getLastMessage());
    // The key here is spelled BeamEnergyKeV, and the 1500 keV it sets is what the document
    // reports, so a file with that one table opens on its own.
    EXPECT_DOUBLE_EQ(simnra.getBeamEnergy(), 1500.0);
    // A key the engine does not know is passed over, as a state file's own table is.
    const std::string extraKey =
        folder.write("extra.toml", "[setup]\nBeamEnergyKeV = 1600.0\noperator = \"A. N.\"\n").string();
    // The unknown key sits beside a known one in the same table; the open still succeeds and the
    // known value of 1600 keV is read.
    EXPECT_TRUE(simnra.open(widePath(extraKey).c_str(), -1)) << narrowText(simnra.getLastMessage());
    EXPECT_DOUBLE_EQ(simnra.getBeamEnergy(), 1600.0);
}

// Dose, calibration, resolution, beam energy and spread are the document's
// own setup, which whoever calculates it sets first (a fit sets every one of
// them): a file is read with the values it gives, and a value the engine
// cannot simulate is refused by the calculation, naming the setting.
TEST_F(SimnraInterfaceTest, TheDocumentsOwnSetupIsJudgedWhenCalculated) {
    // DORVANE_SOURCE_DIR locates the example under the source tree; if the file cannot be read,
    // reference stays empty and the ASSERT_NE on each case's line stops that case.
    std::ifstream example(std::string(DORVANE_SOURCE_DIR) + "/examples/simnra/rbs_165.toml");
    const std::string reference{std::istreambuf_iterator<char>(example), std::istreambuf_iterator<char>()};
    struct Case {
        std::string line;  // of the example's reference
        std::string replacement;
        // Member-function pointers let one loop read back and later correct a different setting in
        // each case.
        double (SIMNRA::*get)() const;
        void (SIMNRA::*set)(double);
        double given;      // by the file, read as it stands
        double simulated;  // a value the engine takes
        std::string refusal;
    };
    // The first case replaces the linear calibration with 0; the second keeps the beam-energy line
    // and appends a spread of 2500 keV after it, wider than the refusal allows at 2000 keV.
    const Case cases[] = {
        {"calib_linear_keV_per_ch = 4", "calib_linear_keV_per_ch = 0", &SIMNRA::getCalibrationLinear,
         &SIMNRA::setCalibrationLinear, 0.0, 4.0, "invalid setup: VORN.Setup.CalibrationLinear: "},
        {"beam_energy_keV = 2000", "beam_energy_keV = 2000\nbeam_spread_keV = 2500", &SIMNRA::getBeamSpread,
         &SIMNRA::setBeamSpread, 2500.0, 10.0,
         "invalid setup: VORN.Setup.BeamSpreadKeV: Beam spread must not exceed 588.75 keV at a beam energy of 2000 keV"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        std::string text = reference;
        // Asserted first so that replace is never called with npos as its position.
        ASSERT_NE(text.find(c.line), std::string::npos);
        text.replace(text.find(c.line), c.line.size(), c.replacement);
        const std::string file = folder.write("reference.toml", text).string();
        // A fresh document per case, so a value set while correcting one case cannot carry into
        // the next.
        SIMNRA document(true, 0);
        ASSERT_TRUE(document.open(widePath(file).c_str(), -1)) << narrowText(document.getLastMessage());
        // Exact comparison: the file's value is kept as written at open, not clamped or replaced,
        // and only the calculation judges it.
        EXPECT_EQ((document.*c.get)(), c.given);
        EXPECT_FALSE(document.calculateSpectrum());
        EXPECT_NE(narrowText(document.getLastMessage()).find(c.refusal), std::string::npos)
            << narrowText(document.getLastMessage());
        (document.*c.set)(c.simulated);
        EXPECT_TRUE(document.calculateSpectrum()) << narrowText(document.getLastMessage());
        EXPECT_GT(sum(document.getSpectrum(2)), 0.0);
    }
}

TEST_F(SimnraInterfaceTest, CalculationGivesTotalAndElementSpectraThatAddUp) {
    ASSERT_TRUE(simnra.calculateSpectrum()) << narrowText(simnra.getLastMessage());
    const std::vector<double> total = simnra.getSpectrum(2);
    // The channel count comes from the reference setup, and element spectra below must match it
    // for the channel-wise sum.
    ASSERT_EQ(total.size(), 512u);
    EXPECT_GT(sum(total), 0.0);

    // Elements are looked up by atomic number; their IDs must lie above 2 because spectrum 2 is
    // the total and spectrum 1 is set by hand in the state-file test.
    const int gold = simnra.spectrumIDOfElement(79);
    const int silicon = simnra.spectrumIDOfElement(14);
    EXPECT_GT(gold, 2);
    EXPECT_GT(silicon, 2);
    EXPECT_NE(gold, silicon);
    EXPECT_LE(simnra.spectrumIDOfElement(8), 0);  // no oxygen in the target
    const std::vector<double> goldPart = simnra.getSpectrum(gold);
    const std::vector<double> siliconPart = simnra.getSpectrum(silicon);
    ASSERT_EQ(goldPart.size(), total.size());
    ASSERT_EQ(siliconPart.size(), total.size());
    for (std::size_t c = 0; c < total.size(); ++c) {
        // The tolerance is absolute near empty channels and relative on full ones: a channel
        // holding 1e6 counts may differ by about 1e-3.
        EXPECT_NEAR(goldPart[c] + siliconPart[c], total[c], 1e-9 * (1.0 + total[c]));
    }
    // Gold sits at the surface and is heavy: its edge lies above silicon's.
    const auto lastCount = [](const std::vector<double>& s) {
        // Index of the highest channel above 1e-6, or 0 when none is; a threshold above zero
        // ignores tiny tails.
        std::size_t last = 0;
        for (std::size_t c = 0; c < s.size(); ++c) {
            if (s[c] > 1e-6) last = c;
        }
        return last;
    };
    EXPECT_GT(lastCount(goldPart), lastCount(siliconPart));
}

TEST_F(SimnraInterfaceTest, SetupChangesTheNextCalculation) {
    ASSERT_TRUE(simnra.calculateSpectrum());
    const double before = sum(simnra.getSpectrum(2));
    simnra.setParticlesSr(2e10);
    ASSERT_TRUE(simnra.calculateSpectrum());
    // Counts scale linearly with particles per steradian, so doubling it from 1e10 to 2e10 doubles
    // the total to within a relative 1e-9.
    EXPECT_NEAR(sum(simnra.getSpectrum(2)), 2.0 * before, 1e-9 * before);
}

// A setup the engine would simulate as something else (a beam spread wider
// than the beam's energy, a calibration that maps no energy to a channel) is
// refused like one outside its range.
TEST_F(SimnraInterfaceTest, RefusedSetupFailsTheCalculationWithItsReason) {
    // Each case pairs a setter and refused value with the setting key the failure message must
    // name.
    const struct {
        void (SIMNRA::*set)(double);
        double value;
        const char* key;
    } cases[] = {
        {&SIMNRA::setDetectorResolution, -5.0, "VORN.Setup.DetectorFwhmKeV"},
        {&SIMNRA::setBeamSpread, 4000.0, "VORN.Setup.BeamSpreadKeV"},
        {&SIMNRA::setCalibrationLinear, 0.0, "VORN.Setup.CalibrationLinear"},
        {&SIMNRA::setCalibrationLinear, -4.0, "VORN.Setup.CalibrationLinear"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A fresh document per case, so an earlier refused value cannot be the one that fails a
        // later calculation.
        SIMNRA document{true, 0};
        ASSERT_TRUE(document.open(widePath(simnraDataFile("AuOnSi.toml")).c_str(), -1));
        (document.*c.set)(c.value);
        EXPECT_FALSE(document.calculateSpectrum());
        EXPECT_NE(narrowText(document.getLastMessage()).find(c.key), std::string::npos)
            << narrowText(document.getLastMessage());
    }
}

TEST_F(SimnraInterfaceTest, LaterCalculationsMatchAFreshDocumentWithTheSameSetup) {
    // The engine's configuration is built once; later setups, refused ones
    // included, must leave nothing of an earlier one behind.
    ASSERT_TRUE(simnra.calculateSpectrum());
    simnra.setDetectorResolution(-5.0);
    // The refused calculation sits between two good ones; the later spectrum must show no trace of
    // it.
    EXPECT_FALSE(simnra.calculateSpectrum());
    simnra.setDetectorResolution(12.0);
    simnra.setCalibrationOffset(22.0);
    simnra.setBeamEnergy(1800.0);
    ASSERT_TRUE(simnra.calculateSpectrum()) << narrowText(simnra.getLastMessage());

    SIMNRA fresh{true, 0};
    ASSERT_TRUE(fresh.open(widePath(simnraDataFile("AuOnSi.toml")).c_str(), -1));
    fresh.setDetectorResolution(12.0);
    fresh.setCalibrationOffset(22.0);
    fresh.setBeamEnergy(1800.0);
    ASSERT_TRUE(fresh.calculateSpectrum());
    // Exact equality with a document that never saw the first setup or the refused resolution
    // shows nothing was left behind.
    EXPECT_EQ(simnra.getSpectrum(2), fresh.getSpectrum(2));
}

TEST_F(SimnraInterfaceTest, DocumentWithoutLayersSimulatesNothing) {
    // Deleting layer 1 twice removes both layers, because after the first deletion the former
    // layer 2 becomes layer 1.
    ASSERT_TRUE(simnra.deleteLayer(1));
    ASSERT_TRUE(simnra.deleteLayer(1));
    ASSERT_EQ(simnra.getNumberOfLayers(), 0);
    // An empty target still calculates successfully, giving an all-zero spectrum rather than a
    // refusal.
    ASSERT_TRUE(simnra.calculateSpectrum());
    EXPECT_EQ(sum(simnra.getSpectrum(2)), 0.0);  // not the reference file's target
}

TEST_F(SimnraInterfaceTest, StructureOperationsKeepLayersElementsAndIsotopes) {
    ASSERT_TRUE(simnra.addLayer());
    ASSERT_EQ(simnra.getNumberOfLayers(), 3);
    // Adds two elements to the newly added third layer; they are then named and given atomic
    // numbers one by one.
    ASSERT_TRUE(simnra.addElements(3, 2));
    ASSERT_TRUE(simnra.setElementName(3, 1, L"C"));
    ASSERT_TRUE(simnra.setElementZ(3, 1, 6));
    EXPECT_EQ(simnra.getNumberOfIsotopes(3, 1), 2);  // a new Z brings its natural isotopes
    // Isotope 2 is deleted before isotope 1: the other order would renumber the remaining isotope
    // to 1 and make the second deletion fail.
    ASSERT_TRUE(simnra.deleteIsotope(3, 1, 2));
    ASSERT_TRUE(simnra.deleteIsotope(3, 1, 1));
    EXPECT_EQ(simnra.getNumberOfIsotopes(3, 1), 0);
    ASSERT_TRUE(simnra.addIsotope(3, 1));
    ASSERT_TRUE(simnra.setIsotopeMass(3, 1, 1, 13.0034));
    ASSERT_TRUE(simnra.setIsotopeConcentration(3, 1, 1, 1.0));
    ASSERT_TRUE(simnra.setElementName(3, 2, L"O"));
    ASSERT_TRUE(simnra.setElementZ(3, 2, 8));
    // One concentration per element of layer 3, summing to 1.
    ASSERT_TRUE(simnra.setElementConcentrationArray(3, {0.25, 0.75}));
    ASSERT_TRUE(simnra.setLayerThicknessArray({100.0, 200.0, 300.0}));
    EXPECT_DOUBLE_EQ(simnra.getLayerThickness(3), 300.0);
    // One row per layer, each row as long as that layer's element count: 1, 1 and 2 here.
    ASSERT_TRUE(simnra.setConcentrationMatrix({{1.0}, {1.0}, {0.5, 0.5}}));
    EXPECT_EQ(simnra.getElementConcentrationArray(3), (std::vector<double>{0.5, 0.5}));
    // Carbon, added only through editing, gets its own element spectrum above ID 2 just as the
    // file's elements do.
    EXPECT_GT(simnra.spectrumIDOfElement(6), 2);
    ASSERT_TRUE(simnra.calculateSpectrum()) << narrowText(simnra.getLastMessage());
}

TEST_F(SimnraInterfaceTest, OutOfRangeNumbersAndShapesAreRefused) {
    // Layer numbers are 1-based: with two layers, both 3 and 0 lie outside.
    EXPECT_FALSE(simnra.deleteLayer(3));
    EXPECT_FALSE(simnra.deleteLayer(0));
    EXPECT_FALSE(simnra.addElements(5, 1));
    // Layer 1 holds only gold, so element 2 does not exist; Z 0 on the next line is refused as no
    // element.
    EXPECT_FALSE(simnra.setElementZ(1, 2, 14));
    EXPECT_FALSE(simnra.setElementZ(1, 1, 0));
    EXPECT_FALSE(simnra.deleteIsotope(1, 1, 2));  // gold has one isotope
    // One thickness for two layers is refused, as is a second row of two concentrations for the
    // single-element silicon layer.
    EXPECT_FALSE(simnra.setLayerThicknessArray({1.0}));
    EXPECT_FALSE(simnra.setConcentrationMatrix({{1.0}, {0.5, 0.5}}));
    EXPECT_FALSE(simnra.setElementConcentrationArray(1, {0.5, 0.5}));
    // Spectrum 3 is refused before any calculation has given element spectra.
    EXPECT_FALSE(simnra.setSpectrum(3, {1.0}));
    EXPECT_FALSE(narrowText(simnra.getLastMessage()).empty());
    // Reads out of range return an empty value (0 or an empty vector) rather than failing.
    EXPECT_EQ(simnra.getNumberOfIsotopes(9, 9), 0);
    EXPECT_TRUE(simnra.getSpectrum(42).empty());
}

TEST_F(SimnraInterfaceTest, StateFileGivesBackSetupTargetAndSpectra) {
    ScratchFolder folder;
    // Values with many digits are compared exactly after reopening, so the file must keep every
    // digit.
    simnra.setBeamEnergy(1876.54321);
    simnra.setCalibrationQuadratic(1e-5);
    simnra.setRealTime(33.3);
    // An enriched carbon layer, rough and porous, under the gold.
    ASSERT_TRUE(simnra.addLayer());
    ASSERT_TRUE(simnra.addElements(3, 1));
    ASSERT_TRUE(simnra.setElementName(3, 1, L"C"));
    ASSERT_TRUE(simnra.setElementZ(3, 1, 6));
    // The carbon added by setElementZ comes with two isotopes, which are given explicit
    // concentrations here.
    ASSERT_TRUE(simnra.setIsotopeConcentration(3, 1, 1, 0.3));
    ASSERT_TRUE(simnra.setIsotopeConcentration(3, 1, 2, 0.7));
    ASSERT_TRUE(simnra.setElementConcentrationArray(3, {1.0}));
    ASSERT_TRUE(simnra.setLayerThickness(3, 123.456789));
    ASSERT_TRUE(simnra.setHasLayerRoughness(3, true));
    ASSERT_TRUE(simnra.setLayerRoughness(3, 12.5));
    ASSERT_TRUE(simnra.setHasLayerPorosity(3, true));
    ASSERT_TRUE(simnra.setPorosityFraction(3, 0.2));
    ASSERT_TRUE(simnra.setPoreDiameter(3, 7.0));
    ASSERT_TRUE(simnra.calculateSpectrum());
    const std::vector<double> simulated = simnra.getSpectrum(2);
    // Spectrum 1 takes three hand-set values, and spectrum 2 is written back unchanged, so both
    // come back from the file.
    ASSERT_TRUE(simnra.setSpectrum(1, {1.0, 2.0, 3.5}));
    ASSERT_TRUE(simnra.setSpectrum(2, simulated));

    const std::string file = (folder.path() / "state.xnra").string();
    ASSERT_TRUE(simnra.saveAs(widePath(file).c_str(), 2)) << narrowText(simnra.getLastMessage());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);  // no temporary left

    SIMNRA reopened(true, 0);
    ASSERT_TRUE(reopened.open(widePath(file).c_str(), -1)) << narrowText(reopened.getLastMessage());
    EXPECT_EQ(reopened.getBeamEnergy(), 1876.54321);
    EXPECT_EQ(reopened.getCalibrationQuadratic(), 1e-5);
    EXPECT_EQ(reopened.getRealTime(), 33.3);
    // Live time was not changed, so the reference's 100 must survive the round trip.
    EXPECT_EQ(reopened.getLiveTime(), 100.0);
    ASSERT_EQ(reopened.getNumberOfLayers(), 3);
    EXPECT_EQ(reopened.getLayerThickness(3), 123.456789);
    EXPECT_EQ(narrowText(reopened.getElementName(3, 1)), "C");
    EXPECT_EQ(reopened.getNumberOfIsotopes(3, 1), 2);
    EXPECT_EQ(reopened.getSpectrum(1), (std::vector<double>{1.0, 2.0, 3.5}));
    EXPECT_EQ(reopened.getSpectrum(2), simulated);
    // Recalculating the reopened document reproduces the saved spectrum exactly, rough and porous
    // layer included.
    ASSERT_TRUE(reopened.calculateSpectrum());
    EXPECT_EQ(reopened.getSpectrum(2), simulated);

    // The file is parsed directly with toml++ to check keys the interface does not read back; the
    // layers array is 0-based, so index 2 is the third layer.
    const toml::table state = toml::parse_file(file);
    const auto* layer = state["simnra"]["layers"].as_array()->get(2)->as_table();
    // Each fallback is the opposite of the expected value, so a missing key fails the check.
    EXPECT_EQ((*layer)["has_roughness"].value_or(false), true);
    EXPECT_EQ((*layer)["roughness"].value_or(0.0), 12.5);
    EXPECT_EQ((*layer)["has_porosity"].value_or(false), true);
    EXPECT_EQ((*layer)["porosity_fraction"].value_or(0.0), 0.2);
    EXPECT_EQ((*layer)["pore_diameter"].value_or(0.0), 7.0);

    // The engine alone reads the same target from the file.
    ValidationReport warnings;
    // The engine's own loader reads the state file directly, collecting warnings rather than
    // stopping on them.
    const vorn::Config engineConfig = vorn::Config::loadFromFile(file, warnings);
    EXPECT_EQ(engineConfig.target.data().numberOfLayers, 3);
}

TEST_F(SimnraInterfaceTest, SaveAsWritesNothingWhenItCannot) {
    ScratchFolder folder;
    // The parent folder does not exist, so the file cannot be created.
    const std::string missingFolder = (folder.path() / "missing" / "state.xnra").string();
    EXPECT_FALSE(simnra.saveAs(widePath(missingFolder).c_str(), 2));
    // The message says why, not only that the file could not be written.
    EXPECT_NE(narrowText(simnra.getLastMessage()).find("No such file or directory"), std::string::npos)
        << narrowText(simnra.getLastMessage());
    const std::string file = (folder.path() / "state.xnra").string();
    // With 1 as the second argument the save is refused, and no file may appear.
    EXPECT_FALSE(simnra.saveAs(widePath(file).c_str(), 1));
    EXPECT_FALSE(std::filesystem::exists(file));

    // A target the engine cannot store (a negative thickness) leaves an
    // existing file as it was.
    ASSERT_TRUE(simnra.saveAs(widePath(file).c_str(), 2));
    // The size of the good file is recorded so that the failed save below can be shown to leave it
    // as it was.
    const auto sizeBefore = std::filesystem::file_size(file);
    ASSERT_TRUE(simnra.setLayerThickness(1, -1.0));
    EXPECT_FALSE(simnra.saveAs(widePath(file).c_str(), 2));
    EXPECT_EQ(std::filesystem::file_size(file), sizeBefore);
    // Only the earlier file remains in the folder: a failed save leaves no temporary behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}


TEST_F(SimnraInterfaceTest, SaveAsTakesTheLongestFileName) {
    ScratchFolder folder;
    // 249 characters plus the five of ".xnra" make a 254-character file name.
    const std::string file = (folder.path() / (std::string(249, 's') + ".xnra")).string();
    ASSERT_TRUE(simnra.saveAs(widePath(file).c_str(), 2)) << narrowText(simnra.getLastMessage());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(SimnraInterfaceTest, StateFileWithUnusableLayerValuesIsRefusedNamingTheKey) {
    ScratchFolder folder;
    const std::string saved = (folder.path() / "state.xnra").string();
    // A good state file is saved once; each case below starts again from it.
    ASSERT_TRUE(simnra.saveAs(widePath(saved).c_str(), 2)) << narrowText(simnra.getLastMessage());
    const double nan = std::nan("");
    // Each case gives the field to break, its value, and the 1-based key the message must name;
    // NaN and negative values are both refused.
    const std::vector<std::tuple<std::string, double, std::string>> layerCases{
        {"thickness", nan, "simnra.layers[1].thickness"},
        {"thickness", -5.0, "simnra.layers[1].thickness"},
        {"concentration", nan, "simnra.layers[1].elements[1].concentration"},
        {"concentration", -0.5, "simnra.layers[1].elements[1].concentration"},
    };
    const std::string broken = (folder.path() / "broken.xnra").string();
    // Every case re-parses the saved file, so exactly one value is broken at a time.
    for (const auto& [field, value, key] : layerCases) {
        toml::table state = toml::parse_file(saved);
        // Index 0 is the first layer, which the message calls layers[1].
        toml::table& layer = *state["simnra"]["layers"].as_array()->get(0)->as_table();
        if (field == "thickness") {
            layer.insert_or_assign("thickness", value);
        } else {
            layer["elements"].as_array()->get(0)->as_table()->insert_or_assign(field, value);
        }
        {
            std::ofstream out(broken);
            toml::toml_formatter formatted{state};
            out << formatted;
        }
        SIMNRA reader(true, 0);
        EXPECT_FALSE(reader.open(widePath(broken).c_str(), -1)) << key << " = " << value;
        EXPECT_NE(narrowText(reader.getLastMessage()).find(key), std::string::npos)
            << narrowText(reader.getLastMessage());
    }
    // An atomic number beyond the int range would be narrowed to another element.
    toml::table state = toml::parse_file(saved);
    (*state["simnra"]["layers"].as_array()->get(0)->as_table())["elements"].as_array()->get(0)->as_table()->insert_or_assign(
        "z", std::int64_t{4294967375});  // 2^32 + 79
    {
        std::ofstream out(broken);
        toml::toml_formatter formatted{state};
        out << formatted;
    }
    SIMNRA reader(true, 0);
    // The out-of-range atomic number must be refused rather than narrowed, naming the element's
    // key.
    EXPECT_FALSE(reader.open(widePath(broken).c_str(), -1));
    EXPECT_NE(narrowText(reader.getLastMessage()).find("simnra.layers[1].elements[1].z"), std::string::npos)
        << narrowText(reader.getLastMessage());
}

}  // namespace
}  // namespace dorvane::testing
