/*
 * Tests for the evaluator IBAChi2 and the per-method IBAMethod it builds. Each test drives them
 * through a FitProject, which writes a project file, spectra and references into its own folder
 * and loads them into an InputConfig. Most tests load one or two methods, call setSample to read a
 * sample's measured spectra, then score parameter rows with calcChi2 and inspect rowBreakdown and
 * rowSpectra. The helper neyman recomputes a score on one channel range, so ROI handling is
 * checked against an independent computation. Logger entries and a shared RunNotices are cleared
 * before each checked step, because notices are told once per run and the logger keeps every entry
 * until cleared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "config/InputConfig.h"
#include "core/Chi2Form.h"
#include "core/DummySimulator.h"
#include "core/CoreError.h"
#include "core/IBAChi2.h"
#include "core/IBAChi2Error.h"
#include "core/IBAMethod.h"
#include "core/IBAMethodError.h"
#include "core/IBASolver.h"
#include "core/Logger.h"
#include "core/RunNotices.h"
#include "core/SimnraSimulator.h"
#include "core/SimulatorEvalCounter.h"
#include "core/SpectrumReadError.h"
#include "platform/simnra/SIMNRA.h"
#include "tests/core/FitProject.h"
#include "tests/core/SimnraSimulatorTestAccess.h"
#include "tests/platform/simnra/SimnraTestFiles.h"

using namespace dorvane;
using dorvane::testing::FitProject;
using ::testing::HasSubstr;

namespace {

// Compared exactly against the score calcChi2 gives a failed row and a failed method's breakdown
// entry.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Each entry gives a name, the configured value, two numbers around it and FIXED or FREE; only
// particlesSr is free. The method reads fwhm 30 from here but not the realTime of 5, which the
// first test checks.
const char* const kRbsParameters =
    "  [\"RBS_particlesSr\", 1.0e11, 5.0e10, 2.0e11, \"FREE\"],\n"
    "  [\"RBS_fwhm\", 30.0, 10.0, 40.0, \"FIXED\"],\n"
    "  [\"RBS_realTime\", 5.0, 0.0, 10.0, \"FIXED\"],\n";

// The Neyman value of measured against simulated channels [start, end).
double neyman(const std::vector<double>& measured, const std::vector<double>& simulated, std::size_t start,
              std::size_t end) {
    // Copies each slice into a new vector because calc takes whole spectra. The caller must keep
    // start <= end <= both sizes; for example, start 10 and end 20 scores channels 10 to 19, the
    // same half-open range an ROI [10, 20] counts.
    return Chi2Form("Neyman").calc(std::vector<double>(measured.begin() + start, measured.begin() + end),
                                   std::vector<double>(simulated.begin() + start, simulated.begin() + end));
}

// Each test gets a fresh FitProject with its own files, and an empty InputConfig that the test
// loads.
class IBAChi2Test : public ::testing::Test {
protected:
    // Loads one RBS method reading RBS.txt with the given ROI text and extra settings, one CMAES
    // fit, the project's layers and kRbsParameters; the spectra themselves are written by each
    // test.
    void loadOneMethod(const std::string& rois, const std::string& extra = "") {
        project.load(config, FitProject::layers() + FitProject::fit("[\"CMAES\"]", "[50]") +
                                 project.method("RBS", "RBS.txt", rois, extra) + project.analysis(kRbsParameters));
    }

    // Scores the configured point and returns (chi2, simulated spectrum).
    double scoreConfiguredPoint(IBAChi2& chi2, std::vector<double>& simulated) {
        // The row follows sortedParamNames and takes each value from baseParams, so it is exactly
        // the configured point and calcChi2 has no column to complete.
        std::vector<double> row;
        for (const std::string& name : chi2.sortedParamNames) row.push_back(chi2.baseParams.at(name));
        const std::vector<double> result = chi2.calcChi2({row}, chi2.sortedParamNames, false);
        // rowSpectra holds one map per scored row, keyed by method name; with a single row only
        // index 0 exists.
        simulated = chi2.rowSpectra.at(0).at("RBS");
        return result.at(0);
    }

    // Owns the temporary project folder with its spectra, results and reference files.
    FitProject project;
    InputConfig config;
};

}  // namespace

// Before any sample is set, realTime stays 0 though kRbsParameters lists RBS_realTime as 5, while
// fwhm takes the configured 30.
TEST_F(IBAChi2Test, MethodTakesItsSetupFromTheParametersButNeverItsTimes) {
    loadOneMethod("[[20, 380, 1.0]]");
    IBAMethod method(config, 1, true, "RBS");
    EXPECT_DOUBLE_EQ(method.setupDefaults.fwhm, 30.0);
    EXPECT_DOUBLE_EQ(method.setupDefaults.realTime, 0.0);
    // NRA is not defined in this project, so the constructor throws; the try below repeats the
    // call only to check the exact message.
    EXPECT_THROW(IBAMethod(config, 1, true, "NRA"), IBAMethodError);
    try {
        IBAMethod(config, 1, true, "NRA");
    } catch (const IBAMethodError& error) {
        EXPECT_STREQ(error.what(), "Method NRA not defined in IBA config");
    }
}

// The reference path is wrapped in blanks, so reading its beam energy proves the path was trimmed
// before the file was opened.
TEST_F(IBAChi2Test, SimnraMethodLoadsItsTrimmedReferenceAndExportsStates) {
    loadOneMethod("[[20, 380, 1.0]]");
    auto methods = std::get<std::shared_ptr<SettingTable>>(config.iba.get("Methods"));
    auto& entry = std::get<SettingIBAMethod>(methods->map.at("RBS"));
    entry.map["Simulator"] = std::string("SIMNRA");
    entry.map["Reference_file"] =
        "  " + std::string(DORVANE_SOURCE_DIR) + "/tests/platform/simnra/data/AuOnSi.toml  ";
    IBAMethod method(config, 2, true, "RBS");
    auto* simnra = dynamic_cast<SimnraSimulator*>(method.simulator.get());
    ASSERT_NE(simnra, nullptr);
    EXPECT_EQ(simnra->getSetupParameters().beamEnergy, 2000.0);  // the file was found without the blanks

    // No instance holds a case yet, and empty spectra are never handed on.
    EXPECT_FALSE(method.setExportSpectra({1.0}, {2.0}));
    // Both cases land on worker 1, as they may on a loaded machine.
    const std::uint64_t before = getSimulatorEvalCount();
    // Worker 0 is held busy until the global eval count has grown by two, that is until both rows
    // below have been simulated on the other worker.
    SimnraSimulatorTestAccess::occupyWorkerUntil(*simnra, 0, [&] { return getSimulatorEvalCount() >= before + 2; });
    const std::vector<std::vector<double>> spectra =
        method.calcSpectra({{1.0e11, 1000.0}, {1.0e11, 2000.0}}, {"RBS_particlesSr", "Thickness_1"}, true);
    ASSERT_EQ(spectra.size(), 2u);
    ASSERT_EQ(spectra[0].size(), 512u);
    EXPECT_TRUE(std::isfinite(spectra[0][100]));
    ASSERT_EQ(method.lastElementalSpectra32.size(), 2u);
    EXPECT_EQ(method.lastElementalSpectra32[1]->count("Si"), 1u);

    // An empty measured spectrum is refused; 512 channels of 3.0 are accepted with the first row's
    // simulation.
    EXPECT_FALSE(method.setExportSpectra({}, spectra[0]));
    EXPECT_TRUE(method.setExportSpectra(std::vector<double>(512, 3.0), spectra[0]));
    // The state takes the name of the sample S and the method file, with .xnra appended, in the
    // project root.
    const std::string state = project.root.string() + "/S1_RBS.txt.xnra";
    EXPECT_TRUE(method.exportState(state));
    // The file holds the exported (first) case with its spectra.
    SIMNRA reopened(true, 0);
    // The reopened file shows the first row's thickness of 1000, the measured spectrum exported as
    // spectrum 1 and the simulated one as spectrum 2.
    ASSERT_TRUE(reopened.open(dorvane::testing::widePath(state).c_str(), -1));
    EXPECT_EQ(reopened.getLayerThickness(1), 1000.0);
    EXPECT_EQ(reopened.getSpectrum(1), std::vector<double>(512, 3.0));
    EXPECT_EQ(reopened.getSpectrum(2), spectra[0]);
}

// The reference (AuOnSi.toml) has 2000 keV, 30 keV + 4 keV per channel and
// 20 keV resolution; the project names only particlesSr and fwhm. What it
// leaves out must come from the reference, in the method and in every row
// the evaluator and the solver build.
TEST_F(IBAChi2Test, SetupValuesTheParametersLeaveOutComeFromTheReference) {
    // Sets up one RBS method that the next lines switch to SIMNRA with the reference AuOnSi.toml.
    loadOneMethod("[[20, 380, 1.0]]");
    auto methods = std::get<std::shared_ptr<SettingTable>>(config.iba.get("Methods"));
    auto& entry = std::get<SettingIBAMethod>(methods->map.at("RBS"));
    entry.map["Simulator"] = std::string("SIMNRA");
    entry.map["Reference_file"] = std::string(DORVANE_SOURCE_DIR) + "/tests/platform/simnra/data/AuOnSi.toml";
    // Times are no fit parameters: a solver refuses a name the model does not have.
    auto parameters = std::get<std::vector<ParameterEntry>>(config.analysis.get("Parameters"));
    parameters.erase(std::remove_if(parameters.begin(), parameters.end(),
                                    [](const ParameterEntry& p) { return p.name == "RBS_realTime"; }),
                     parameters.end());
    // Writes the trimmed list back without the realTime parameter; the false argument is passed as
    // it stands, and the result must show no errors.
    ASSERT_FALSE(config.analysis.set({{"Parameters", parameters}}, false).hasErrors());

    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    // Expands the single free value into a full row ordered as allParameterNames, so every setup
    // column must come from either the parameters or the reference.
    const std::vector<double> row = solver.parameterRowFor({1.0e11});
    const auto& names = solver.allParameterNames();
    // Looks up a column by name in the solver's ordering; a missing name is reported with that
    // name as the message.
    auto rowValue = [&](const std::string& name) {
        const auto at = std::find(names.begin(), names.end(), name);
        EXPECT_NE(at, names.end()) << name;
        return row[static_cast<std::size_t>(at - names.begin())];
    };
    // Beam energy, offset and linear term come from the reference (2000, 30, 4); fwhm is 30 from
    // the parameters, not the reference's 20; the quadratic term is 0.
    const struct {
        const char* name;
        double value;
    } expected[] = {
        {"RBS_beamEnergy", 2000.0},     {"RBS_calibrationOffset", 30.0}, {"RBS_calibrationLinear", 4.0},
        {"RBS_fwhm", 30.0},             {"RBS_particlesSr", 1.0e11},     {"RBS_calibrationQuadratic", 0.0},
    };
    // Checks each value twice, in the solver's row and in the evaluator's baseParams, so both
    // paths agree.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_DOUBLE_EQ(rowValue(e.name), e.value);
        EXPECT_DOUBLE_EQ(chi2.baseParams.at(e.name), e.value);
    }
    const IBAMethod& method = *chi2.methods.at(0).method;
    EXPECT_DOUBLE_EQ(method.setupDefaults.beamEnergy, 2000.0);
    EXPECT_DOUBLE_EQ(method.setupDefaults.realTime, 120.0);  // until a sample gives its own
    // Before any fit, the best full parameter set already includes the reference's linear
    // calibration of 4.
    EXPECT_DOUBLE_EQ(solver.bestFullParameters().at("RBS_calibrationLinear"), 4.0);
}

TEST_F(IBAChi2Test, CalcSpectraAppliesOwnSetupColumnsAndRestoresTheLayerModel) {
    loadOneMethod("[[20, 380, 1.0]]");
    IBAMethod method(config, 1, true, "RBS");
    // Copies the layer parameters so the test can show calcSpectra puts back what it changed for
    // each row's Thickness_1.
    const auto modelBefore = method.layerModel.parameters;
    const std::vector<std::string> names{"NRA_particlesSr", "RBS_particlesSr", "Thickness_1"};
    // The other method's column changes nothing for this one; the dummy's
    // level follows particlesSr x 1e-8.
    const SimulatedSpectra spectra =
        method.calcSpectra({{5e11, 2e11, 1500.0}, {5e11, 0.5e11, 1500.0}}, names, false);
    ASSERT_EQ(spectra.size(), 2u);
    // With the dummy's scaling, 2e11 gives about 2000 counts and 0.5e11 about 500, each checked
    // within 5%; the NRA column of 5e11 changes neither.
    EXPECT_NEAR(spectra[0][10], 2000.0, 100.0);
    EXPECT_NEAR(spectra[1][10], 500.0, 25.0);
    // Passing false keeps no per-element spectra.
    EXPECT_TRUE(method.lastElementalSpectra32.empty());
    EXPECT_EQ(method.layerModel.parameters, modelBefore);

    // An empty matrix simulates nothing and keeps the last results.
    EXPECT_TRUE(method.calcSpectra({}, names, true).empty());
    EXPECT_EQ(method.lastSpectra.size(), 2u);
    // A row of one value against three names is refused.
    EXPECT_THROW(method.calcSpectra({{1.0}}, names, false), IBAMethodError);
    // Here setExportSpectra refuses the pair and reports false.
    EXPECT_FALSE(method.setExportSpectra({1.0}, {1.0}));
}

// Runs each ROI text against the same spectrum and checks which channel range alone decides the
// score.
TEST_F(IBAChi2Test, RoiRulesAndWeights) {
    std::vector<double> measured(100);
    // Counts repeat 900, 940, ..., 1140 every 7 channels, so different ranges give different
    // Neyman values.
    for (std::size_t c = 0; c < measured.size(); ++c) measured[c] = 900.0 + static_cast<double>(c % 7) * 40.0;
    project.writeSpectrum("S", "RBS.txt", measured);

    const struct {
        const char* rois;
        std::size_t start, end;  // the one ROI that counts
        bool refusedByTheChecks;
    } cases[] = {
        {"[[10, 20, 1.0], [50, 40, 1.0]]", 10, 20, true},            // inverted ROI skipped
        {"[[10, 20, 2.0], [30, 60, 0.0]]", 10, 20, false},           // weight 0 adds nothing
        {"[[5.9, 12.7, 1.0]]", 5, 12, false},                         // truncated toward zero
        {"[[90, 100, 1.0]]", 90, 100, false},                         // up to the last measured channel
        {"[[inf, 20, 1.0], [10, 20, 1.0]]", 10, 20, true},            // non-finite bound skipped
        {"[[10, nan, 1.0], [-inf, 5, 1.0], [10, 20, 1.0]]", 10, 20, true},
        {"[[-5, 20, 1.0], [10, 20, 1.0]]", 10, 20, true},             // negative start skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rois);
        InputConfig caseConfig;
        const std::string text = FitProject::layers() + FitProject::fit("[\"CMAES\"]", "[50]") +
                                 project.method("RBS", "RBS.txt", c.rois) + project.analysis(kRbsParameters);
        // Such texts fail the load checks, so they are written and loaded directly; stdout is
        // captured only to keep the reported errors off the console.
        if (c.refusedByTheChecks) {
            // Loading reports such a region, yet keeps the method; should it
            // reach the evaluator, the region is skipped.
            const auto file = project.root / "project.toml";
            FitProject::write(file, text);
            ::testing::internal::CaptureStdout();
            EXPECT_TRUE(caseConfig.loadConfig(file.string()).hasErrors());
            ::testing::internal::GetCapturedStdout();
        } else {
            project.load(caseConfig, text);
        }
        // The evaluator is built from the config even though loading reported errors, showing the
        // bad regions are skipped at scoring time.
        IBAChi2 chi2(caseConfig, 1, true);
        chi2.setSample("S");
        std::vector<double> simulated;
        const double value = scoreConfiguredPoint(chi2, simulated);
        // In every case the score equals the plain Neyman value over the one region that counts,
        // including the case with weight 2.0.
        EXPECT_DOUBLE_EQ(value, neyman(measured, simulated, c.start, c.end));
        // With a single method, that method's breakdown entry equals the whole row score.
        EXPECT_DOUBLE_EQ(chi2.rowBreakdown.at(0).at("RBS"), value);
    }
}

// A spectrum that ends before a region of interest is scored on the
// region's channels it measured, as the spectra of a detector with fewer
// channels than the region are; the run is told so, naming the file.
TEST_F(IBAChi2Test, ARegionOfInterestPastTheMeasuredChannelsIsScoredOnThoseMeasured) {
    // Same repeating spectrum of 100 channels, channels 0 to 99.
    std::vector<double> measured(100);
    for (std::size_t c = 0; c < measured.size(); ++c) measured[c] = 900.0 + static_cast<double>(c % 7) * 40.0;
    project.writeSpectrum("S", "RBS.txt", measured, 600.0, 580.0);  // timed: the run hears of the region alone
    // Shared parts of the expected notice: which file ended early, and that the notice covers
    // every spectrum of the method with the same length.
    const std::string past = "of method RBS extends past the measured channels (0 to 99) of spectrum file: " +
                             (project.spectra / "S_RBS.txt").string() + "; ";
    const std::string every = ", here and in every spectrum of method RBS with 100 channels.";
    const struct {
        const char* rois;
        std::size_t start, end;  // the one ROI that counts
        std::vector<std::string> told;
    } cases[] = {
        {"[[90, 100, 1.0]]", 90, 100, {}},
        {"[[90, 200, 1.0]]", 90, 100,
         {"[IBAChi2::setSample] ROI 90 to 200 " + past + "its channels 90 to 99 are scored" + every}},
        {"[[10, 20, 1.0], [100, 120, 1.0]]", 10, 20,
         {"[IBAChi2::setSample] ROI 100 to 120 " + past + "none of its channels is scored" + every}},
        {"[[10, 20, 1.0], [50, 200, 0.0]]", 10, 20, {}},  // no score uses it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rois);
        InputConfig caseConfig;
        project.load(caseConfig, FitProject::layers() + FitProject::fit("[\"CMAES\"]", "[50]") +
                                     project.method("RBS", "RBS.txt", c.rois) + project.analysis(kRbsParameters));
        IBAChi2 chi2(caseConfig, 1, true);
        RunNotices notices;
        // The evaluator tells notices only when it has a RunNotices to record them in.
        chi2.notices = &notices;
        Logger::clear();
        chi2.setSample("S");
        // Logger entries are compared exactly, so an ROI that fits produces no entry at all.
        EXPECT_EQ(Logger::entries(), c.told);
        std::vector<double> simulated;
        const double value = scoreConfiguredPoint(chi2, simulated);
        EXPECT_DOUBLE_EQ(value, neyman(measured, simulated, c.start, c.end));
    }
}

// The run hears of a region past the measured channels once per method and
// measured length, whichever worker reads the spectra: a file cut short,
// whose length its siblings do not share, is named on its own.
TEST_F(IBAChi2Test, ARegionPastTheMeasuredChannelsIsToldOncePerMethodAndLength) {
    // P1, P2 and P4 have 100 channels and P3 has 60; the ROI 50 to 200 runs past both lengths.
    const std::vector<double> whole(100, 900.0);
    // Timed: the run hears of the region alone.
    for (const char* sample : {"P1", "P2", "P4"}) project.writeSpectrum(sample, "RBS.txt", whole, 600.0, 580.0);
    project.writeSpectrum("P3", "RBS.txt", std::vector<double>(60, 900.0), 600.0, 580.0);
    loadOneMethod("[[50, 200, 1.0]]");
    RunNotices notices;
    // Two evaluators share one RunNotices, as workers of one run do.
    IBAChi2 first(config, 1, true);
    IBAChi2 second(config, 1, true);
    first.notices = &notices;
    second.notices = &notices;
    const auto told = [&] {
        std::vector<std::string> names;
        for (const std::string& line : Logger::entries()) {
            EXPECT_THAT(line, HasSubstr("[IBAChi2::setSample] ROI 50 to 200 of method RBS extends past the measured "
                                        "channels (0 to "));
            // Keeps the two characters after the last slash (the sample name) and the tail from "
            // with ", giving e.g. "P1 with 100 channels.".
            names.push_back(line.substr(line.rfind("/") + 1, 2) + line.substr(line.rfind(" with ")));
        }
        return names;
    };

    Logger::clear();
    // Order matters: P1 tells the 100-channel length, P2 is silent although read by the other
    // evaluator, P3 tells 60, and P1 again and P4 stay silent.
    first.setSample("P1");
    second.setSample("P2");
    first.setSample("P3");
    second.setSample("P1");
    first.setSample("P4");
    EXPECT_EQ(told(), (std::vector<std::string>{"P1 with 100 channels.", "P3 with 60 channels."}));

    // A new run tells again; an evaluator without notices never does.
    Logger::clear();
    // Clearing the notices starts a new run, so P4 tells its length again; the evaluator alone has
    // no notices and tells nothing.
    notices.clear();
    second.setSample("P4");
    IBAChi2 alone(config, 1, true);
    alone.setSample("P3");
    EXPECT_EQ(told(), (std::vector<std::string>{"P4 with 100 channels."}));
}

TEST_F(IBAChi2Test, RowFailsWhenNoRoiCountsOrAnyMethodFails) {
    // Both methods get flat spectra of 1000 counts.
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    project.writeSpectrum("S", "NRA.txt", 1000.0);
    project.load(config, FitProject::layers() + FitProject::fit("[\"CMAES\"]", "[50]") +
                             project.method("RBS", "RBS.txt", "[[10, 20, 1.0]]") +
                             project.method("NRA", "NRA.txt", "[[10, 20, 1.0]]") + project.analysis(kRbsParameters));
    // Loading refuses regions of weight 0 alone; the evaluator still fails
    // such a method's rows, whoever hands it one.
    const auto loaded = std::get<std::shared_ptr<SettingTable>>(config.iba.get("Methods"));
    // Copies the loaded methods table, gives RBS a single ROI of weight 0 and writes the table
    // back, skipping the load checks that would refuse it.
    auto methods = std::make_shared<SettingTable>(*loaded);
    auto rbs = std::get<SettingIBAMethod>(methods->map.at("RBS"));
    rbs.map["ROIs"] = std::vector<std::vector<double>>{{10, 20, 0.0}};
    methods->map["RBS"] = rbs;
    config.iba.set({{"Methods", methods}}, false);
    IBAChi2 chi2(config, 1, true);
    chi2.setSample("S");
    std::vector<double> row;
    for (const std::string& name : chi2.sortedParamNames) row.push_back(chi2.baseParams.at(name));
    // Two identical rows, so both must fail the same way.
    const std::vector<double> values = chi2.calcChi2({row, row}, chi2.sortedParamNames, false);
    ASSERT_EQ(values.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
        // The total is infinite as soon as one method fails, while NRA is still scored on its own.
        EXPECT_EQ(values[r], kInfinity);
        EXPECT_EQ(chi2.rowBreakdown[r].at("RBS"), kInfinity);  // all ROI weights 0
        EXPECT_TRUE(std::isfinite(chi2.rowBreakdown[r].at("NRA")));
    }
    // An empty matrix gives an empty result instead of an error.
    EXPECT_TRUE(chi2.calcChi2({}, chi2.sortedParamNames, false).empty());
}

TEST_F(IBAChi2Test, MethodsAddWithTheirWeightsAndPartialRowsAreCompleted) {
    // RBS uses the method's ROIs as FitProject writes them without ROI text; NRA has weight 0.5
    // and its own ROI.
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    project.writeSpectrum("S", "NRA.txt", 800.0);
    project.load(config, FitProject::layers() + FitProject::fit("[\"CMAES\"]", "[50]") +
                             project.method("RBS", "RBS.txt") +
                             project.method("NRA", "NRA.txt", "[[20, 380, 1.0]]", "Chi2Weight = 0.5") +
                             project.analysis(kRbsParameters));
    IBAChi2 chi2(config, 1, true);
    chi2.setSample("S");
    // Only one parameter named: every other column comes from the project.
    const std::vector<double> values = chi2.calcChi2({{1.2e11}}, {"RBS_particlesSr"}, false);
    ASSERT_EQ(values.size(), 1u);
    const auto& breakdown = chi2.rowBreakdown.at(0);
    // Example: the total is RBS + 0.5 × NRA, so an RBS value of 10 with an NRA value of 4 would
    // total 12.
    EXPECT_DOUBLE_EQ(values[0], breakdown.at("RBS") + 0.5 * breakdown.at("NRA"));
    EXPECT_NEAR(chi2.rowSpectra.at(0).at("RBS")[100], 1200.0, 60.0);
    // Two values for one name are refused.
    EXPECT_THROW(chi2.calcChi2({{1.0, 2.0}}, {"RBS_particlesSr"}, false), IBAMethodError);
}

TEST_F(IBAChi2Test, SampleWithoutTimesGetsTheDefaultOrTheInitialTimeNeverThePreviousOne) {
    // Arguments after the level are the channel count, real time and live time, as the
    // expectations below read them back.
    project.writeSpectrum("Timed", "RBS.txt", 1000.0, 400, 600.0, 580.0);
    project.writeSpectrum("Timed", "NRA.txt", 1000.0, 400, 700.0, 680.0);
    project.writeSpectrum("Untimed", "RBS.txt", 1000.0);
    project.writeSpectrum("Untimed", "NRA.txt", 1000.0);
    project.load(config, FitProject::layers() + FitProject::fit("[\"CMAES\"]", "[50]") +
                             project.method("RBS", "RBS.txt", "[[20, 380, 1.0]]", "Default_real_time = 900.0") +
                             project.method("NRA", "NRA.txt") + project.analysis(kRbsParameters));
    IBAChi2 chi2(config, 1, true);
    // Finds a method context by name, since the tests do not rely on the order of the methods.
    auto methodNamed = [&](const std::string& name) -> IBAChi2::MethodCtx& {
        for (auto& context : chi2.methods) {
            if (context.name == name) return context;
        }
        throw std::runtime_error("no method " + name);
    };

    chi2.setSample("Timed");
    // Times given by the files reach each method's setup: RBS real 600, NRA live 680.
    EXPECT_DOUBLE_EQ(methodNamed("RBS").method->setupDefaults.realTime, 600.0);
    EXPECT_DOUBLE_EQ(methodNamed("NRA").method->setupDefaults.liveTime, 680.0);

    chi2.setSample("Untimed");
    // The untimed sample takes RBS's Default_real_time of 900; the live time drops to 0 and NRA's
    // times drop to 0, not the timed sample's values.
    EXPECT_EQ(methodNamed("RBS").realTime, std::optional<double>(900.0));
    EXPECT_DOUBLE_EQ(methodNamed("RBS").method->setupDefaults.realTime, 900.0);
    EXPECT_DOUBLE_EQ(methodNamed("RBS").method->setupDefaults.liveTime, 0.0);
    EXPECT_FALSE(methodNamed("NRA").realTime.has_value());
    EXPECT_DOUBLE_EQ(methodNamed("NRA").method->setupDefaults.realTime, 0.0);
    EXPECT_DOUBLE_EQ(methodNamed("NRA").method->setupDefaults.liveTime, 0.0);
}

// A time that a spectrum does not give (its label missing, or a label
// without its number) is simulated with the method's default or its
// reference's time: the run is told so once per method and time, naming the
// first file, so that times lost from the files do not pass unseen.
TEST_F(IBAChi2Test, ATimeTheSpectraDoNotGiveIsToldOncePerMethod) {
    // Untimed gives NRA a live time but no real time; Untimed2 gives neither for both methods.
    project.writeSpectrum("Timed", "RBS.txt", 1000.0, 400, 600.0, 580.0);
    project.writeSpectrum("Timed", "NRA.txt", 1000.0, 400, 700.0, 680.0);
    project.writeSpectrum("Untimed", "RBS.txt", 1000.0);
    project.writeSpectrum("Untimed", "NRA.txt", 1000.0, 400, std::nullopt, 680.0);
    project.writeSpectrum("Untimed2", "RBS.txt", 1000.0);
    project.writeSpectrum("Untimed2", "NRA.txt", 1000.0);
    project.load(config, FitProject::layers() + FitProject::fit("[\"CMAES\"]", "[50]") +
                             project.method("RBS", "RBS.txt", "[[20, 380, 1.0]]", "Default_real_time = 900.0") +
                             project.method("NRA", "NRA.txt") + project.analysis(kRbsParameters));
    IBAChi2 first(config, 1, true);
    IBAChi2 second(config, 1, true);
    RunNotices notices;
    // Both evaluators share the notices, so a time told by one is not told again by the other.
    first.notices = &notices;
    second.notices = &notices;
    // Builds the full path of a spectrum file in the project's spectra folder, as the notices name
    // it.
    const auto file = [&](const std::string& name) { return (project.spectra / name).string(); };
    const auto every = [](const std::string& method) {
        return ", here and in every spectrum of method " + method + " that gives none.";
    };

    Logger::clear();
    first.setSample("Timed");
    // A sample with all four times tells nothing.
    EXPECT_THAT(Logger::entries(), ::testing::IsEmpty());
    second.setSample("Untimed");
    first.setSample("Untimed2");
    // Four notices: RBS real and live from Untimed_RBS, NRA real from Untimed_NRA, and NRA live
    // only from Untimed2_NRA because Untimed's NRA gave one; Untimed2_RBS adds nothing. Order is
    // not checked.
    EXPECT_THAT(Logger::entries(),
                ::testing::UnorderedElementsAre(
                    "[IBAChi2::setSample] Spectrum file: " + file("Untimed_RBS.txt") +
                        " gives no real time; method RBS simulates with its Default_real_time of 900 s" + every("RBS"),
                    "[IBAChi2::setSample] Spectrum file: " + file("Untimed_RBS.txt") +
                        " gives no live time; method RBS simulates with the live time of its reference, 0 s" +
                        every("RBS"),
                    "[IBAChi2::setSample] Spectrum file: " + file("Untimed_NRA.txt") +
                        " gives no real time; method NRA simulates with the real time of its reference, 0 s" +
                        every("NRA"),
                    "[IBAChi2::setSample] Spectrum file: " + file("Untimed2_NRA.txt") +
                        " gives no live time; method NRA simulates with the live time of its reference, 0 s" +
                        every("NRA")));

    // A new run tells again.
    Logger::clear();
    // After the run is cleared, Untimed2 alone gives all four notices again.
    notices.clear();
    second.setSample("Untimed2");
    EXPECT_EQ(Logger::entries().size(), 4u);
}

// Each solver worker owns its evaluator, and a worker that has simulated a
// timed sample already holds an instance. A sample that gives no time must
// simulate with the reference's times there as on a worker that opens the
// reference only now: with pile-up on, the time changes the spectrum.
TEST_F(IBAChi2Test, UntimedSampleSimulatesAlikeOnAFreshAndOnAUsedWorker) {
    std::string reference = FitProject::read(dorvane::testing::simnraDataFile("AuOnSi.toml"));
    // Adds a line switching pile-up on right after the section header, whose 21 characters include
    // the newline, so time changes reach the spectrum.
    reference.replace(reference.find("[calculation.pileup]\n"), 21, "[calculation.pileup]\ncalculate_pileup = true\n");
    FitProject::write(project.root / "pileup.toml", reference);
    // The timed sample gives 30 s real and 10 s live time, far from the reference's 120 s and 100
    // s.
    project.writeSpectrum("Timed", "RBS.txt", 1000.0, 512, 30.0, 10.0);
    project.writeSpectrum("Untimed", "RBS.txt", 1000.0, 512);
    loadOneMethod("[[20, 380, 1.0]]");
    auto methods = std::get<std::shared_ptr<SettingTable>>(config.iba.get("Methods"));
    auto& entry = std::get<SettingIBAMethod>(methods->map.at("RBS"));
    entry.map["Simulator"] = std::string("SIMNRA");
    entry.map["Reference_file"] = (project.root / "pileup.toml").string();

    // This evaluator simulates the timed sample first, so its instance already carries those times
    // when the untimed sample comes.
    IBAChi2 used(config, 1, true);
    std::vector<double> timedSpectrum;
    used.setSample("Timed");
    scoreConfiguredPoint(used, timedSpectrum);
    used.setSample("Untimed");
    std::vector<double> onUsed;
    scoreConfiguredPoint(used, onUsed);

    // This evaluator sees only the untimed sample.
    IBAChi2 fresh(config, 1, true);
    fresh.setSample("Untimed");
    std::vector<double> onFresh;
    scoreConfiguredPoint(fresh, onFresh);

    // After the untimed sample, the used evaluator is back to the reference's 120 s and 100 s.
    EXPECT_DOUBLE_EQ(used.methods.at(0).method->setupDefaults.realTime, 120.0);
    EXPECT_DOUBLE_EQ(used.methods.at(0).method->setupDefaults.liveTime, 100.0);
    ASSERT_EQ(onUsed.size(), 512u);
    // Exact equality: the used worker's earlier times leave nothing behind.
    EXPECT_EQ(onUsed, onFresh);
    EXPECT_NE(timedSpectrum, onFresh);  // the times do reach the pile-up
}

TEST_F(IBAChi2Test, SpectrumProblemsAreReportedPerSample) {
    loadOneMethod("[[20, 380, 1.0]]");
    IBAChi2 chi2(config, 1, true);
    try {
        // No spectrum file exists for this sample, so setSample throws with the file name.
        chi2.setSample("Missing");
        FAIL() << "a missing spectrum was read";
    } catch (const SpectrumReadError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Failed to open spectrum file: "));
        EXPECT_THAT(error.what(), HasSubstr("Missing_RBS.txt"));
    }
    // A file with only a header line holds no channels and is refused too.
    FitProject::write(project.spectra / "Empty_RBS.txt", "Channel Counts\n");
    EXPECT_THROW(chi2.setSample("Empty"), SpectrumReadError);
}

TEST_F(IBAChi2Test, SampleNamesThatWouldLeaveTheirFolderOrEndTheirPathEarlyAreRefused) {
    loadOneMethod("[[20, 380, 1.0]]");
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    // A file one level up that a crafted name could otherwise reach.
    project.writeSpectrum("../S", "RBS.txt", 1000.0);
    IBAChi2 chi2(config, 1, true);
    // A U+0000 would end the path at "S_RBS.txt": every method would read that file.
    const std::string endsEarly("S_RBS.txt\0", 10);
    // Each name is refused by both setSample and exportStates; the empty name, separators of
    // either kind, a drive prefix, ".." anywhere and an embedded NUL are all covered.
    for (const std::string& name :
         std::vector<std::string>{"", "../S", "a/b", "a\\b", "/tmp/S", "C:S", "..", "S..x", endsEarly}) {
        SCOPED_TRACE(name);
        try {
            chi2.setSample(name);
            FAIL() << "name accepted";
        } catch (const CoreError& error) {
            EXPECT_THAT(error.what(), HasSubstr("refused"));
        }
        EXPECT_THROW(chi2.exportStates(name, project.results.string()), CoreError);
    }
    // The plain name still works after all the refusals.
    EXPECT_NO_THROW(chi2.setSample("S"));
}

TEST_F(IBAChi2Test, StateFilesThatCannotBeWrittenAreReported) {
    loadOneMethod("[[20, 380, 1.0]]");
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    IBAChi2 chi2(config, 1, true);
    chi2.setSample("S");
    Logger::clear();
    ::testing::internal::CaptureStdout();
    // The dummy simulator writes no state files, so every export fails.
    const StateFileExport exported = chi2.exportStates("S", project.results.string());
    const std::vector<StateFileFailure>& failures = exported.failures;
    const std::string console = ::testing::internal::GetCapturedStdout();
    const std::string path = (project.results / "S_RBS.txt.xnra").string();
    EXPECT_EQ(exported.written, 0u);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].method, "RBS");
    EXPECT_EQ(failures[0].path, path);
    // The reason names the simulator, and the console line and the logger entry carry the same
    // text.
    EXPECT_EQ(failures[0].reason, "the Dummy simulator writes no state files");
    const std::string line = "[IBAChi2::exportStates] Could not write the state file of sample 'S' to " + path +
                             " (method RBS): the Dummy simulator writes no state files";
    EXPECT_EQ(console, line + "\n");
    ASSERT_EQ(Logger::entries().size(), 1u);
    EXPECT_EQ(Logger::entries()[0], line);
}

TEST_F(IBAChi2Test, StopIsFinal) {
    loadOneMethod("[[20, 380, 1.0]]");
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    IBAChi2 chi2(config, 1, true);
    chi2.setSample("S");
    // The stop is requested before any row is scored.
    chi2.requestStop();
    // Two calls show the stop stays in force: each throws and prints the same line again.
    for (int call = 0; call < 2; ++call) {
        ::testing::internal::CaptureStdout();
        try {
            chi2.calcChi2({{1e11}}, {"RBS_particlesSr"}, false);
            FAIL() << "stopped evaluator computed";
        } catch (const IBAChi2Error& error) {
            EXPECT_STREQ(error.what(), "Stop requested");
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[IBAChi2::calcChi2] stop requested for calcChi2\n");
    }
}

TEST(MethodSettings, PlainTablesGiveOnlyTheRequiredKeys) {
    // Builds a plain table with a valid simulator, an integer weight, an optional key, an unknown
    // key and a nested table.
    auto table = std::make_shared<SettingTable>();
    table->map["Simulator"] = std::string("Dummy");
    table->map["Chi2Weight"] = std::int64_t{2};
    table->map["Default_real_time"] = 100.0;  // optional keys are never taken from a table
    table->map["Unknown"] = std::string("x");
    table->map["ROIs"] = std::make_shared<SettingTable>();  // nested tables are no method values
    // Only the keys the method needs are kept: the integer weight keeps its type, the optional and
    // unknown keys are dropped, and the nested table becomes an ROI list.
    const std::optional<SettingIBAMethod> method = toSettingIBAMethod(SettingValue{table});
    ASSERT_TRUE(method.has_value());
    EXPECT_EQ(std::get<std::string>(method->map.at("Simulator")), "Dummy");
    EXPECT_EQ(std::get<std::int64_t>(method->map.at("Chi2Weight")), 2);
    EXPECT_EQ(method->map.count("Default_real_time"), 0u);
    EXPECT_EQ(method->map.count("Unknown"), 0u);
    EXPECT_TRUE(std::holds_alternative<std::vector<std::vector<double>>>(method->map.at("ROIs")));

    // A null table and a value that is no table give no method.
    EXPECT_FALSE(toSettingIBAMethod(SettingValue{std::shared_ptr<SettingTable>()}).has_value());
    EXPECT_FALSE(toSettingIBAMethod(SettingValue{std::string("RBS")}).has_value());
}

TEST_F(IBAChi2Test, SimulatorAndReferenceOfAMethodStoredAsAPlainTable) {
    loadOneMethod("[[20, 380, 1.0]]");
    // Each case replaces the RBS entry with a plain table before the method is built.
    auto methods = std::get<std::shared_ptr<SettingTable>>(config.iba.get("Methods"));
    const std::string reference = (project.root / "reference.txt").string();
    const struct {
        SettingValue simulator;
        std::optional<std::string> reference;
        const char* error;  // nullptr: a dummy method is built
    } cases[] = {
        {SettingValue{std::string("Dummy")}, "  " + reference + "  ", nullptr},
        {SettingValue{std::int64_t{5}}, reference, nullptr},  // not a text: the dummy
        {SettingValue{std::string("")}, reference, "Unknown simulator: "},
        {SettingValue{std::string("dummy")}, reference, "Unknown simulator: dummy"},
        {SettingValue{std::string("Dummy")}, std::nullopt, "Reference_file not specified for method RBS"},
        {SettingValue{std::string("Dummy")}, std::string(" \t "), "Reference_file not specified for method RBS"},
    };
    // Every case reuses the same methods table, so each one overwrites the RBS entry that the
    // previous case set.
    for (const auto& c : cases) {
        auto table = std::make_shared<SettingTable>();
        table->map["Simulator"] = c.simulator;
        if (c.reference) table->map["Reference_file"] = *c.reference;
        methods->map["RBS"] = SettingValue{table};
        SCOPED_TRACE(c.error == nullptr ? "built" : c.error);
        if (c.error == nullptr) {
            IBAMethod method(config, 1, true, "RBS");
            // A built method must hold the dummy simulator.
            EXPECT_NE(dynamic_cast<DummySimulator*>(method.simulator.get()), nullptr);
        } else {
            try {
                IBAMethod method(config, 1, true, "RBS");
                FAIL() << "method built";
            } catch (const IBAMethodError& error) {
                EXPECT_STREQ(error.what(), c.error);
            }
        }
    }
}
