#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/ConfigError.h"
#include "config/InputConfig.h"
#include "core/CoreError.h"
#include "core/FitParameters.h"
#include "core/IBAChi2.h"
#include "core/IBASolver.h"
#include "core/LayerModel.h"
#include "core/Logger.h"
#include "core/SimulatorEvalCounter.h"
#include "tests/core/FitProject.h"

using namespace dorvane;
using dorvane::testing::FitProject;
using ::testing::HasSubstr;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One free parameter, RBS_particlesSr; negative values give all-zero dummy spectra.
const char* const kParameters = "  [\"RBS_particlesSr\", 1.0e11, -1.0e13, 2.0e11, \"FREE\"],\n";

class IBASolverTest : public ::testing::Test {
protected:
    void load(const std::string& pipeline, const std::string& maxEvals, const std::string& analysisLines = "",
              const std::string& parameters = kParameters) {
        project.load(config, FitProject::layers() + FitProject::fit(pipeline, maxEvals) +
                                 project.method("RBS", "RBS.txt") + project.analysis(parameters, analysisLines));
    }

    FitProject project;
    InputConfig config;
};

}  // namespace

TEST_F(IBASolverTest, FitRecoversTheLevelOfTheMeasuredSpectrum) {
    project.writeSpectrum("S", "RBS.txt", 1200.0);
    // Bounds around the level: over the wide fixture range, whose negative
    // half scores all-zero spectra, a short unseeded run does not always
    // find the level.
    load("[\"CMAES\", \"Nelder-Mead\"]", "[300, 100]", "",
         "  [\"RBS_particlesSr\", 1.0e11, 5.0e10, 2.0e11, \"FREE\"],\n");
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    const VessikResult result = solver.solve("S", {}, false);
    ASSERT_EQ(solver.bestX.size(), 1u);
    EXPECT_NEAR(solver.bestX[0], 1.2e11, 0.02e11);
    EXPECT_TRUE(std::isfinite(solver.bestChi2));
    EXPECT_EQ(solver.bestBreakdown.count("RBS"), 1u);
    EXPECT_EQ(solver.bestSpectra.at("RBS").size(), 4000u);
    EXPECT_NEAR(solver.bestFullParameters().at("RBS_particlesSr"), solver.bestX[0], 1.0);
    EXPECT_FALSE(result.xbest.empty());
}

TEST_F(IBASolverTest, EachAlgorithmKeepsToItsEvaluationLimit) {
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    struct Case {
        const char* pipeline;
        const char* maxEvals;
        std::uint64_t atLeast, atMost;
        bool shortList;
    };
    // A list shorter than the pipeline (which the Fit section would
    // refuse) lends its last entry to the later algorithms.
    const Case cases[] = {
        {"[\"CMAES\", \"CMAES\"]", "[24, 40]", 25, 64, false},
        {"[\"CMAES\", \"CMAES\", \"CMAES\"]", "[16, 16, 16]", 33, 48, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pipeline);
        InputConfig caseConfig;
        project.load(caseConfig, FitProject::layers() + FitProject::fit(c.pipeline, c.maxEvals) +
                                     project.method("RBS", "RBS.txt") + project.analysis(kParameters));
        if (c.shortList) {
            // The section refuses the shorter list for the pipeline but keeps it.
            caseConfig.fit.set({{"MaxEvals", SettingValue{std::vector<std::int64_t>{16}}}}, false);
            ASSERT_EQ(std::get<std::vector<std::int64_t>>(caseConfig.fit.get("MaxEvals")).size(), 1u);
        }
        IBAChi2 chi2(caseConfig, 1, true);
        IBASolver solver(caseConfig, chi2, nullptr);
        resetSimulatorEvalCounter();
        solver.solve("S", {}, false);
        EXPECT_GE(solver.evaluationCount.load(), c.atLeast);
        EXPECT_LE(solver.evaluationCount.load(), c.atMost);
        // Every evaluation simulated once, plus the best point once at the end.
        EXPECT_EQ(getSimulatorEvalCount(), solver.evaluationCount.load() + 1);
    }
}

TEST_F(IBASolverTest, EmptyPipelineRunsArrdeOnceWithTheDefaultLimit) {
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    load("[]", "[]");
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    ASSERT_EQ(solver.pipeline().size(), 1u);
    EXPECT_EQ(solver.pipeline()[0].algorithm, "ARRDE");
    EXPECT_EQ(solver.pipeline()[0].evaluationLimit, 10000u);
    try {
        solver.solve("S", {}, false);
        EXPECT_GT(solver.evaluationCount.load(), 0u);
        EXPECT_LE(solver.evaluationCount.load(), 10000u);
    } catch (const std::invalid_argument& error) {
        // Until the library ships ARRDE it refuses the name; the pipeline was still ARRDE.
        EXPECT_THAT(error.what(), HasSubstr("'ARRDE' is not available"));
    }
}

TEST_F(IBASolverTest, EqualLowestValuesKeepTheEarlierCandidate) {
    // Negative particlesSr gives all-zero spectra, so every such candidate
    // scores exactly the same against a flat measurement.
    project.writeSpectrum("S", "RBS.txt", 5.0);
    load("[\"CMAES\"]", "[50]");
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    int calls = 0;
    std::shared_ptr<const MethodElementalSpectra> reportedElemental;
    solver.setImprovementCallback([&](double, const std::vector<double>&, const std::vector<std::string>& names,
                                      std::shared_ptr<const MethodSpectra> spectra,
                                      std::shared_ptr<const MethodElementalSpectra> elemental) {
        ++calls;
        EXPECT_EQ(names, std::vector<std::string>{"RBS_particlesSr"});
        EXPECT_EQ(spectra->count("RBS"), 1u);
        reportedElemental = elemental;
    });
    chi2.setSample("S");
    const std::vector<double> values = solver.evaluatePopulation({{-5e12}, {-6e12}, {-7e12}}, false);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], values[1]);
    EXPECT_EQ(values[1], values[2]);
    EXPECT_EQ(solver.bestX, std::vector<double>{-5e12});
    EXPECT_EQ(calls, 1);
    ASSERT_NE(reportedElemental, nullptr);
    EXPECT_TRUE(reportedElemental->empty());
    EXPECT_EQ(solver.evaluationCount.load(), 3u);

    // A population that only ties the best changes nothing.
    solver.evaluatePopulation({{-8e12}}, false);
    EXPECT_EQ(solver.bestX, std::vector<double>{-5e12});
    EXPECT_EQ(calls, 1);
}

TEST_F(IBASolverTest, PopulationThatCannotBeScoredChangesNothing) {
    // Zero counts against zero spectra sum to 0, which no form reaches on
    // real data: every candidate is +infinity.
    project.writeSpectrum("S", "RBS.txt", 0.0);
    load("[\"CMAES\"]", "[50]");
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    int calls = 0;
    solver.setImprovementCallback([&](double, const std::vector<double>&, const std::vector<std::string>&,
                                      std::shared_ptr<const MethodSpectra>,
                                      std::shared_ptr<const MethodElementalSpectra>) { ++calls; });
    chi2.setSample("S");
    const std::vector<double> values = solver.evaluatePopulation({{-5e12}, {-6e12}}, false);
    EXPECT_EQ(values, std::vector<double>(2, kInfinity));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(solver.bestChi2, kInfinity);
    EXPECT_TRUE(solver.bestX.empty());
}

TEST_F(IBASolverTest, CompletedFitExportsStatesAndAStoppedOneDoesNot) {
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    load("[\"CMAES\", \"CMAES\"]", "[200, 200]", "Export_states = true");
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    const std::string stateLine = (project.results / "S_RBS.txt.xnra").string();

    // Completed: the best point is simulated once more and its state export
    // attempted (the dummy simulator writes none, which is reported).
    Logger::clear();
    resetSimulatorEvalCounter();
    solver.solve("S", {}, false);
    EXPECT_EQ(getSimulatorEvalCount(), solver.evaluationCount.load() + 1);
    ASSERT_EQ(Logger::entries().size(), 1u);
    EXPECT_THAT(Logger::entries()[0], HasSubstr(stateLine));

    // Stopped at the first improvement: the running algorithm ends on
    // +infinity values, the pipeline ends, nothing is recomputed or exported.
    std::uint64_t countAtStop = 0;
    solver.setImprovementCallback([&](double, const std::vector<double>&, const std::vector<std::string>&,
                                      std::shared_ptr<const MethodSpectra>,
                                      std::shared_ptr<const MethodElementalSpectra>) {
        if (countAtStop == 0) {
            countAtStop = solver.evaluationCount.load();
            solver.stopRequested.store(true);
        }
    });
    Logger::clear();
    resetSimulatorEvalCounter();
    ::testing::internal::CaptureStdout();
    const VessikResult result = solver.solve("S", {}, false);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_GT(countAtStop, 0u);
    EXPECT_EQ(solver.evaluationCount.load(), countAtStop);
    EXPECT_EQ(getSimulatorEvalCount(), countAtStop);
    EXPECT_TRUE(Logger::entries().empty());
    EXPECT_THAT(console, ::testing::Not(HasSubstr("Exporting simulated spectra")));
    EXPECT_LE(result.nfev, 200u);
}

TEST_F(IBASolverTest, NothingFreeIsRefused) {
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    load("[\"CMAES\"]", "[50]", "", "  [\"RBS_particlesSr\", 1.0e11, 5.0e10, 2.0e11, \"FIXED\"],\n");
    IBAChi2 chi2(config, 1, true);
    try {
        IBASolver solver(config, chi2, nullptr);
        FAIL() << "solver without free parameters";
    } catch (const CoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("no free parameters"));
    }
    load("[\"CMAES\"]", "[50]");
    IBAChi2 ready(config, 1, true);
    IBASolver solver(config, ready, nullptr);
    EXPECT_THROW(solver.solve("", {}, false), CoreError);
}

TEST_F(IBASolverTest, ParameterRowsFollowFreeValuesAndLinks) {
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    const std::string layers =
        "[Config.Layers]\nNumberOfLayers = 1\nThicknessPerLayer = [1000]\nElementsPerLayer = [\"Ti:0.3,O:0.6\"]\n"
        "N_sublayers = [1]\nParameterization = [\"Constant\"]\nParameterization_Degree = [0]\n";
    project.load(config,
                 layers + FitProject::fit("[\"CMAES\"]", "[50]") + project.method("RBS", "RBS.txt") +
                     project.analysis("  [\"RBS_particlesSr\", 1.0e11, 5.0e10, 2.0e11, \"FREE\"],\n"
                                      "  [\"Cons_1_Ti\", 0.3, 0.0, 1.0, \"FREE\"],\n"
                                      "  [\"Thickness_1\", 1000.0, 100.0, 2000.0, \"FIXED\"],\n",
                                      "Parameter_constraints = [\n"
                                      "  [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, 2.0], 0.3, \"FREE\", 0.1, 0.45],\n"
                                      "  [\"Thick\", [\"Thickness_1\"], [3.0], 200.0, \"FIXED\", 0.0, 1000.0],\n]"));
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    // The linked Cons_1_Ti is no optimisation variable; the free link is.
    EXPECT_EQ(solver.freeParameterNames(), (std::vector<std::string>{"RBS_particlesSr", "TiO2"}));
    const FitParameterLayout layout = deriveFitParameters(config);
    for (const std::vector<double>& x : std::vector<std::vector<double>>{{1.5e11, 0.2}, {0.7e11}, {}, {1e11, 0.4, 9.0}}) {
        const auto expected = parameterRow(layout, buildFullParameters(layout, x));
        EXPECT_EQ(solver.parameterRowFor(x), expected);
    }
    const auto row = solver.parameterRowFor({1.5e11, 0.2});
    const auto& names = solver.allParameterNames();
    auto valueOf = [&](const std::string& name) {
        return row[static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin())];
    };
    EXPECT_DOUBLE_EQ(valueOf("Cons_1_Ti"), 0.2);
    EXPECT_DOUBLE_EQ(valueOf("Cons_1_O"), 0.4);
    EXPECT_DOUBLE_EQ(valueOf("Thickness_1"), 600.0);
    EXPECT_DOUBLE_EQ(valueOf("RBS_particlesSr"), 1.5e11);
}

TEST_F(IBASolverTest, AStoppedEvaluatorStopsTheFit) {
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    load("[\"CMAES\", \"CMAES\"]", "[100000, 100000]");
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    chi2.requestStop();
    ::testing::internal::CaptureStdout();
    const VessikResult result = solver.solve("S", {}, false);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(solver.stopRequested.load());
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(solver.bestX.empty());
    // The evaluator refused the first population; no later one reached it.
    EXPECT_GE(solver.evaluationCount.load(), 1u);
    EXPECT_LE(solver.evaluationCount.load(), 16u);
}

// A stop that arrives while the optimiser works without evaluating (a
// swarm drawing its informant links) reaches it there: the stage ends after
// its first scoring instead of spending its budget on refused evaluations.
TEST_F(IBASolverTest, AStopReachesTheOptimizerBetweenEvaluations) {
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    load("[\"SPSO2011\"]", "[2000]");
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    solver.setImprovementCallback([&](double, const std::vector<double>&, const std::vector<std::string>&,
                                      std::shared_ptr<const MethodSpectra>,
                                      std::shared_ptr<const MethodElementalSpectra>) {
        solver.stopRequested.store(true);
    });
    ::testing::internal::CaptureStdout();
    const VessikResult result = solver.solve("S", {}, false);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.nfev, 40u) << "one scoring of the standard swarm";
    EXPECT_EQ(solver.evaluationCount.load(), 40u);
}

// A stop sent before solve is kept: the fit evaluates nothing, reports no
// error and stays stopped for the next sample until the owner clears it.
TEST_F(IBASolverTest, StopSentBeforeSolveIsKept) {
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    load("[\"CMAES\"]", "[2000]");
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    solver.stopRequested.store(true);
    for (int sample = 0; sample < 2; ++sample) {
        EXPECT_NO_THROW(solver.solve("S", {}, false));
        EXPECT_EQ(solver.evaluationCount.load(), 0u);
        EXPECT_TRUE(solver.bestX.empty());
        EXPECT_TRUE(solver.stopRequested.load());
    }
}

// An optimiser setting beyond the int range that reached the solver without
// the section's check is refused by name, never narrowed (4294967297 is 1
// in the low 32 bits).
TEST_F(IBASolverTest, OptimizerIntegerBeyondItsRangeIsAnError) {
    project.writeSpectrum("S", "RBS.txt", 1000.0);
    load("[\"CMAES\"]", "[40]");
    const auto methods = std::get<std::shared_ptr<SettingTable>>(config.optimizer.get("Methods"));
    std::get<std::shared_ptr<SettingTable>>(methods->map.at("CMAES"))->map["population_size"] =
        std::int64_t{4294967297};
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    EXPECT_THAT([&] { solver.solve("S", {}, false); },
                ::testing::ThrowsMessage<ConfigError>(::testing::HasSubstr(
                    "Optimizer.Methods.CMAES.population_size: 4294967297 is outside the range")));
    EXPECT_EQ(solver.evaluationCount.load(), 0u);
}

namespace {

// One layer of Si whose profile is `form` of degree `degree`, sampled at one
// sublayer; `rows` are its rows of Parameters besides RBS_particlesSr.
std::string profileLayer(const std::string& form, int degree) {
    return "[Config.Layers]\nNumberOfLayers = 1\nThicknessPerLayer = [1000]\nElementsPerLayer = [\"Si:1\"]\n"
           "N_sublayers = [1]\nParameterization = [\"" +
           form + "\"]\nParameterization_Degree = [" + std::to_string(degree) + "]\n";
}

// The least value of every profile of the model at the parameters, over its
// layer from top to bottom, judged on a grid of its own a thousand times
// finer than any the system judges on.
double leastProfileValue(const InputConfig& config, const std::unordered_map<std::string, double>& parameters) {
    constexpr int kSteps = 1 << 20;
    std::vector<double> depths;
    depths.reserve(kSteps + 1);
    for (int step = 0; step <= kSteps; ++step) depths.push_back(static_cast<double>(step) / kSteps);
    LayerModel model(config.layers);
    model.setParameters(parameters);
    double least = std::numeric_limits<double>::infinity();
    for (const auto& layer : model.elementParams) {
        for (const auto& entry : layer) {
            for (double value : entry.parameterization->valuesAt(depths)) least = std::min(least, value);
        }
    }
    return least;
}

}  // namespace

// A candidate whose depth profile is below 0 anywhere in its layer is no
// solution: it scores +infinity without a simulation, however well its
// spectrum (of the profile's absolute value) would fit, and never becomes
// the best point. When every candidate is such, the failure names the
// profile.
TEST_F(IBASolverTest, ACandidateWhoseProfileIsNegativeIsNoSolution) {
    // Best at RBS_particlesSr = 1.2e11; the dummy spectra do not depend on the profile.
    project.writeSpectrum("S", "RBS.txt", 1200.0);
    project.load(config, profileLayer("Polynomial", 1) + FitProject::fit("[\"CMAES\"]", "[50]") +
                             project.method("RBS", "RBS.txt") +
                             project.analysis("  [\"RBS_particlesSr\", 1.0e11, 5.0e10, 2.0e11, \"FREE\"],\n"
                                              "  [\"Poly_1_Si_0\", 1.0, 0.0, 1.0, \"FIXED\"],\n"
                                              "  [\"Poly_1_Si_1\", 0.0, -2.0, 2.0, \"FREE\"],\n"
                                              "  [\"Thickness_1\", 1000.0, 100.0, 2000.0, \"FIXED\"],\n"));
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    ASSERT_EQ(solver.freeParameterNames(), (std::vector<std::string>{"RBS_particlesSr", "Poly_1_Si_1"}));
    chi2.setSample("S");
    // 1 - 1.5 t is -0.5 at the bottom of the layer; 1 - t touches 0 there.
    const std::vector<double> values = solver.evaluatePopulation({{1.2e11, -1.5}, {1.0e11, -1.0}, {0.9e11, 0.5}}, false);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], kInfinity);
    EXPECT_TRUE(std::isfinite(values[1]));
    EXPECT_LT(values[1], values[2]);
    EXPECT_EQ(solver.bestX, (std::vector<double>{1.0e11, -1.0}));
    EXPECT_EQ(solver.evaluationCount.load(), 3u);

    const std::vector<double> refused = solver.evaluatePopulation({{1.2e11, -1.5}, {1.2e11, -2.0}}, false);
    EXPECT_EQ(refused, std::vector<double>(2, kInfinity));
    EXPECT_EQ(solver.bestX, (std::vector<double>{1.0e11, -1.0}));
    EXPECT_EQ(solver.lastFailure,
              "Layer 1: the Polynomial profile of Si would be -1 at the bottom of the layer; a concentration must not "
              "be negative anywhere in its layer");
}

// A fit drawn toward a negative profile never ends on one: a link sets the
// beam's particles and a shape coefficient together, so that the spectrum
// alone would be fitted best where the profile is negative somewhere: by
// -0.5, or only in a dip narrower than a step of a grid of 1,024. The fit
// ends where the profile just holds instead, also through the gradient
// stage of the demo's pipeline, which meets the candidates it refuses. Wide
// bounds on the shape (the slope of a polynomial whose level is FIXED at 1,
// the step height of an erf profile) are what a lab writes.
TEST_F(IBASolverTest, AFitNeverEndsOnANegativeProfile) {
    const struct {
        const char* title;
        std::string form;
        int degree;
        std::string rows;
        std::string pulled;  // the shape coefficient the link sets
        double ratio;
        double limit;  // the link's value where the profile reaches 0
    } cases[] = {
        {"a polynomial of level FIXED at 1 and a slope fitted from -2 to 2", "Polynomial", 1,
         "  [\"Poly_1_Si_0\", 1.0, 0.0, 1.0, \"FIXED\"],\n", "Poly_1_Si_1", -1.0, 1.0},
        {"an erf profile whose step height is fitted from -3 to 3", "Erf-polynomial", 0,
         "  [\"Erf_1_Si_A\", 1.0, 0.0, 1.0, \"FIXED\"],\n  [\"Erf_1_Si_b\", 0.5, -2.0, 2.0, \"FIXED\"],\n"
         "  [\"Erf_1_Si_c\", 0.2, 0.0, 1.0, \"FIXED\"],\n",
         "Erf_1_Si_a", 1.0, 1.0 / std::erf(2.5)},
        // 1e6 ((t - m)^2 + 2 m (1 - L) t), m = 0.5 / 1024: past L = 1 below 0
        // only in a dip about m L, between the layer's top and the first step
        // of a grid of 1,024 (at m^2 1e6 = 0.2384185791015625, 2 m 1e6 =
        // 976.5625), until L = 1.25.
        {"a quadratic whose slope dips it below 0 only next to the layer's top", "Polynomial", 2,
         "  [\"Poly_1_Si_0\", 0.2384185791015625, 0.0, 1.0, \"FIXED\"],\n"
         "  [\"Poly_1_Si_2\", 1.0e6, 0.0, 2.0e6, \"FIXED\"],\n",
         "Poly_1_Si_1", -976.5625, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        FitProject fit;
        // Best at the link's value 1.5, where the profile is below 0.
        fit.writeSpectrum("S", "RBS.txt", 1500.0);
        InputConfig pulled;
        fit.load(pulled, profileLayer(c.form, c.degree) + FitProject::fit("[\"ARRDE\", \"L-BFGS-B\"]", "[600, 200]") +
                             fit.method("RBS", "RBS.txt") +
                             fit.analysis(c.rows + "  [\"Thickness_1\", 1000.0, 100.0, 2000.0, \"FIXED\"],\n",
                                          "Parameter_constraints = [\n  [\"Pull\", [\"RBS_particlesSr\", \"" + c.pulled +
                                              "\"], [1.0e11, " + std::to_string(c.ratio) +
                                              "], 0.5, \"FREE\", 0.1, 2.0],\n]"));
        IBAChi2 chi2(pulled, 1, true);
        IBASolver solver(pulled, chi2, nullptr);
        ::testing::internal::CaptureStdout();
        solver.solve("S", {}, false);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(solver.bestX.size(), 1u);
        EXPECT_TRUE(std::isfinite(solver.bestChi2));
        EXPECT_GE(leastProfileValue(pulled, solver.bestFullParameters()), -1e-9);
        EXPECT_NEAR(solver.bestX[0], c.limit, 0.05);
    }
}
