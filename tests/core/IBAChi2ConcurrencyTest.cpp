#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/InputConfig.h"
#include "core/IBAChi2.h"
#include "core/IBAChi2Error.h"
#include "core/IBAMethod.h"
#include "core/SimnraSimulator.h"
#include "core/SimulatorEvalCounter.h"
#include "tests/core/FitProject.h"
#include "tests/core/SimnraSimulatorTestAccess.h"

using namespace dorvane;
using dorvane::testing::FitProject;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Only a safety net: a test whose condition never comes fails after it
// instead of hanging. No pass condition depends on it.
constexpr auto kSafetyNet = std::chrono::seconds(60);

// What goes wrong with a method's simulator, set up after the evaluator is built.
enum class Fault {
    None,
    UnreadableReference,  // every case fails: NaN spectra
    NoReference,          // the batch is refused: the simulation throws
};

struct MethodSpec {
    const char* name;
    double weight;
    Fault fault;
};

// Two detectors (165 and 135 degrees, different resolutions) on the engine
// behind the SIMNRA interface, one worker each, measuring a flat spectrum.
class IBAChi2Concurrency : public ::testing::Test {
protected:
    IBAChi2Concurrency() {
        writeReference("A", 165.0, 15.0, 20.0);
        writeReference("B", 135.0, 45.0, 30.0);
    }

    void writeReference(const std::string& name, double theta, double beta, double fwhm) {
        std::ostringstream text;
        text << "[setup]\nbeam_species = \"He4\"\nbeam_energy_keV = 2000\ntheta_deg = " << theta
             << "\nalpha_deg = 0\nbeta_deg = " << beta
             << "\ncalib_offset_keV = 30\ncalib_linear_keV_per_ch = 4\nparticles_sr = 1e10\ndetector_fwhm_keV = "
             << fwhm << "\n[detector]\nchannels = 512\n[target]\nthickness = [1000]\nelements = [[\"Si\"]]\n"
             << "concentrations = [[1]]\n";
        FitProject::write(project.root / (name + ".toml"), text.str());
        project.writeSpectrum("S", name + ".txt", 500.0, 512);
    }

    // An evaluator of the given methods, with their faults in place.
    std::unique_ptr<IBAChi2> evaluator(const std::vector<MethodSpec>& specs) {
        std::string text = FitProject::layers() + FitProject::fit("[\"CMAES\"]", "[50]");
        for (const MethodSpec& spec : specs) {
            std::ostringstream extra;
            extra << "Chi2Weight = " << spec.weight;
            std::string method = project.method(spec.name, std::string(spec.name) + ".txt", "[[20, 380, 1.0]]",
                                                extra.str());
            const std::string dummy = "Simulator = \"Dummy\"\nReference_file = \"" +
                                      (project.root / "reference.txt").string() + "\"";
            method.replace(method.find(dummy), dummy.size(),
                           "Simulator = \"SIMNRA\"\nReference_file = \"" +
                               (project.root / (std::string(spec.name) + ".toml")).string() + "\"");
            text += method;
        }
        text += project.analysis("  [\"Thickness_1\", 1000.0, 100.0, 5000.0, \"FREE\"],\n");
        InputConfig config;
        project.load(config, text);
        auto chi2 = std::make_unique<IBAChi2>(config, 1, true);
        chi2->setSample("S");
        for (const MethodSpec& spec : specs) {
            SimulatorBase& simulator = *methodNamed(*chi2, spec.name).method->simulator;
            if (spec.fault == Fault::UnreadableReference) simulator.load((project.root / "absent.toml").string());
            if (spec.fault == Fault::NoReference) simulator.load("");
        }
        return chi2;
    }

    // The evaluator keeps the methods in the order of the project's table.
    static IBAChi2::MethodCtx& methodNamed(IBAChi2& chi2, const std::string& name) {
        for (IBAChi2::MethodCtx& context : chi2.methods) {
            if (context.name == name) return context;
        }
        throw std::out_of_range("no method " + name);
    }

    // The project's rows with three film thicknesses.
    static std::vector<std::vector<double>> rows(const IBAChi2& chi2) {
        std::vector<std::vector<double>> matrix;
        for (double thickness : {500.0, 1000.0, 2000.0}) {
            std::vector<double> row;
            for (const std::string& name : chi2.sortedParamNames) {
                row.push_back(name == "Thickness_1" ? thickness : chi2.baseParams.at(name));
            }
            matrix.push_back(row);
        }
        return matrix;
    }

    static SimnraSimulator& simnraOf(IBAChi2::MethodCtx& context) {
        return dynamic_cast<SimnraSimulator&>(*context.method->simulator);
    }

    FitProject project;
};

}  // namespace

// The methods simulate at once, yet every row scores what the methods give
// one by one: the same spectra, the same per-method values, and their
// weighted sum taken in the evaluator's method order, bit for bit. A method
// whose cases fail fails its rows alone; one whose batch is refused fails the
// whole call, after the batches handed over before it were finished and
// taken. Faults on A and on B put them first and second in either order.
TEST_F(IBAChi2Concurrency, AllMethodsAtOnceScoreAsMethodByMethod) {
    const struct {
        const char* label;
        std::vector<MethodSpec> methods;
    } cases[] = {
        {"one method", {{"A", 0.7, Fault::None}}},
        {"two methods", {{"A", 0.7, Fault::None}, {"B", 1.3, Fault::None}}},
        {"A's cases fail", {{"A", 0.7, Fault::UnreadableReference}, {"B", 1.3, Fault::None}}},
        {"B's cases fail", {{"A", 0.7, Fault::None}, {"B", 1.3, Fault::UnreadableReference}}},
        {"A's batch refused", {{"A", 0.7, Fault::NoReference}, {"B", 1.3, Fault::None}}},
        {"B's batch refused", {{"A", 0.7, Fault::None}, {"B", 1.3, Fault::NoReference}}},
    };
    struct Alone {
        MethodSpec spec;
        std::vector<double> values;                // per row; +infinity when the method failed
        std::vector<std::vector<double>> spectra;  // per row; empty when there is none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each method on its own.
        std::map<std::string, Alone> alone;
        for (const MethodSpec& spec : c.methods) {
            auto single = evaluator({spec});
            ::testing::internal::CaptureStdout();
            single->calcChi2(rows(*single), single->sortedParamNames, false);
            ::testing::internal::GetCapturedStdout();
            Alone& own = alone[spec.name];
            own.spec = spec;
            for (std::size_t r = 0; r < single->rowSpectra.size(); ++r) {
                const auto value = single->rowBreakdown.at(r).find(spec.name);
                own.values.push_back(value == single->rowBreakdown.at(r).end() ? kInfinity : value->second);
                const auto spectrum = single->rowSpectra.at(r).find(spec.name);
                own.spectra.push_back(spectrum == single->rowSpectra.at(r).end() ? std::vector<double>{}
                                                                                  : spectrum->second);
            }
        }

        auto chi2 = evaluator(c.methods);
        const std::uint64_t before = getSimulatorEvalCount();
        ::testing::internal::CaptureStdout();
        const std::vector<double> result = chi2->calcChi2(rows(*chi2), chi2->sortedParamNames, false);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(result.size(), 3u);

        bool refused = false;
        std::uint64_t finishedBeforeRefusal = 0;
        for (const IBAChi2::MethodCtx& context : chi2->methods) {
            const Alone& own = alone.at(context.name);
            refused = refused || own.spec.fault == Fault::NoReference;
            if (refused) break;
            finishedBeforeRefusal += 3;
            for (std::size_t r = 0; r < 3; ++r) {
                EXPECT_EQ(chi2->rowSpectra.at(r).at(context.name).size(), own.spectra[r].size());
                if (own.spec.fault == Fault::None) {
                    EXPECT_EQ(chi2->rowSpectra.at(r).at(context.name), own.spectra[r]);
                }
            }
        }
        if (refused) {
            EXPECT_EQ(chi2->lastFailure, "the simulation failed: SIMNRA reference file not loaded");
            // Nothing after the refused method ran.
            EXPECT_EQ(getSimulatorEvalCount() - before, finishedBeforeRefusal);
            for (std::size_t r = 0; r < 3; ++r) {
                EXPECT_EQ(result[r], kInfinity);
                EXPECT_TRUE(chi2->rowBreakdown.at(r).empty());
            }
            continue;
        }
        bool anyFails = false;
        for (std::size_t r = 0; r < 3; ++r) {
            double expected = 0.0;
            for (const IBAChi2::MethodCtx& context : chi2->methods) {
                const Alone& own = alone.at(context.name);
                EXPECT_EQ(chi2->rowBreakdown.at(r).at(context.name), own.values[r]);
                anyFails = anyFails || own.values[r] == kInfinity;
                expected = own.values[r] == kInfinity ? kInfinity : expected + own.spec.weight * own.values[r];
            }
            EXPECT_EQ(result[r], expected) << "row " << r;
        }
        const bool withFailingCases = c.methods.back().fault != c.methods.front().fault;
        EXPECT_EQ(anyFails, withFailingCases);
    }
}

// The first method's only worker is held until the second method has
// simulated a case: that happens only when the second method's batch is
// handed over while the first one's still waits.
TEST_F(IBAChi2Concurrency, SecondMethodSimulatesWhileTheFirstWaits) {
    auto chi2 = evaluator({{"A", 1.0, Fault::None}, {"B", 1.0, Fault::None}});
    const std::uint64_t before = getSimulatorEvalCount();
    const auto deadline = std::chrono::steady_clock::now() + kSafetyNet;
    std::atomic<bool> releasedBySecond{false};
    SimnraSimulatorTestAccess::occupyWorkerUntil(simnraOf(chi2->methods.at(0)), 0, [&] {
        if (getSimulatorEvalCount() > before) {
            releasedBySecond.store(true);
            return true;
        }
        return std::chrono::steady_clock::now() > deadline;
    });
    const std::vector<double> result = chi2->calcChi2(rows(*chi2), chi2->sortedParamNames, false);
    EXPECT_TRUE(releasedBySecond.load()) << "the second method's batch waited for the first one's";
    ASSERT_EQ(result.size(), 3u);
    for (double value : result) EXPECT_LT(value, kInfinity);
}

// A stop that comes while both methods' batches are out reaches both: the
// first method's batch, still held, simulates nothing, the call scores
// nothing and returns, and the next one is refused.
TEST_F(IBAChi2Concurrency, StopReachesEveryMethodsRunningBatch) {
    auto chi2 = evaluator({{"A", 1.0, Fault::None}, {"B", 1.0, Fault::None}});
    const std::uint64_t before = getSimulatorEvalCount();
    const auto deadline = std::chrono::steady_clock::now() + kSafetyNet;
    std::atomic<bool> stoppedBySecond{false};
    SimnraSimulatorTestAccess::occupyWorkerUntil(simnraOf(chi2->methods.at(0)), 0, [&] {
        if (getSimulatorEvalCount() > before) {
            chi2->requestStop();
            stoppedBySecond.store(true);
            return true;
        }
        return std::chrono::steady_clock::now() > deadline;
    });
    const std::vector<double> result = chi2->calcChi2(rows(*chi2), chi2->sortedParamNames, false);
    ASSERT_TRUE(stoppedBySecond.load());
    EXPECT_EQ(result, std::vector<double>(3, kInfinity));
    EXPECT_EQ(chi2->lastFailure, "stop requested");
    const std::string& held = chi2->methods.at(0).name;
    for (std::size_t r = 0; r < 3; ++r) EXPECT_TRUE(chi2->rowSpectra.at(r).at(held).empty());
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(chi2->calcChi2(rows(*chi2), chi2->sortedParamNames, false), IBAChi2Error);
    ::testing::internal::GetCapturedStdout();
}
