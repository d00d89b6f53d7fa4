#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/ResultRepository.h"
#include "tests/config/ScratchFolder.h"
#include "tests/examples/BundledExampleCopy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace dorvane::testing {
namespace {

std::map<std::string, double> trueGoldThickness(const std::filesystem::path& example) {
    std::map<std::string, double> truth;
    std::ifstream in(example / "truth.csv");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const auto comma = line.find(',');
        truth[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
    }
    return truth;
}

// The example map end to end: SIMNRA methods over the engine, spectra read
// through the example's format, the project's pipeline on the batch solver.
// The gold thickness is the only free parameter.
TEST(SimnraExampleFitTest, FittedGoldThicknessIsWithinTwoPercentOfTheTruth) {
    // The project's relative paths (spectra, references, format folder) are
    // meant from its folder, a copy of what the example ships.
    const BundledExampleCopy example(kSimnraMapExample);
    ScopedCurrentFolder inExample(example.path());
    InputConfig config;
    const ValidationReport loaded = config.loadConfig("simnra_map.toml");
    ASSERT_FALSE(loaded.hasErrors());
    const std::vector<std::string> samples = {"Map_0_X_0_Y", "Map_3000_X_1000_Y", "Map_5000_X_5000_Y"};
    ASSERT_FALSE(config.analysis.set({{"Sample_list", samples}, {"Number_of_samples", std::int64_t{3}}}, true)
                     .hasErrors());
    ASSERT_FALSE(config.fit.set({{"Nparallels", std::int64_t{3}}, {"Nthreads", std::int64_t{1}}}, true).hasErrors());

    ResultRepository repository(&config);
    BatchIBASolver solver(config, &repository);
    const std::vector<VessikResult> results = solver.batchSolve(samples, false);

    const std::map<std::string, double> truth = trueGoldThickness(example.path());
    ASSERT_EQ(results.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        ASSERT_EQ(results[i].xbest.size(), 1u);  // Thickness_1
        const double expected = truth.at(samples[i]);
        EXPECT_NEAR(results[i].xbest[0], expected, 0.02 * expected);
    }
}

// Replaces `from`, which the test expects in the file, by `to`.
void replaceIn(const std::filesystem::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    const std::size_t at = content.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    content.replace(at, from.size(), to);
    std::ofstream(file) << content;
}

// The least value over the layer of c0 + c1 t + c2 t^2 + c3 t^3 and the size
// of its terms there, worked out apart from the system: at the layer's edges
// and where the derivative's roots, by the quadratic formula in the form
// that does not cancel, lie inside it.
struct CubicLeast {
    double value;
    double size;
};
CubicLeast cubicLeast(const std::vector<double>& c) {
    std::vector<double> depths{0.0, 1.0};
    const double a = 3.0 * c[3];
    const double b = 2.0 * c[2];
    if (a == 0.0) {
        if (b != 0.0) depths.push_back(-c[1] / b);
    } else if (const double discriminant = b * b - 4.0 * a * c[1]; discriminant >= 0.0) {
        const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
        depths.push_back(q / a);
        if (q != 0.0) depths.push_back(c[1] / q);
    }
    CubicLeast least{std::numeric_limits<double>::infinity(), 0.0};
    for (double t : depths) {
        if (!(t >= 0.0 && t <= 1.0)) continue;
        const double value = c[0] + t * (c[1] + t * (c[2] + t * c[3]));
        if (value < least.value) {
            least = {value, std::fabs(c[0]) + t * (std::fabs(c[1]) + t * (std::fabs(c[2]) + t * std::fabs(c[3])))};
        }
    }
    return least;
}

// A fit drawn toward a profile of 0 ends at one that is not negative
// anywhere in its layer. Layer 1 of the example holds some silicon in a
// cubic profile whose coefficients are fitted with bounds that allow it to
// be negative; the spectra were made of gold alone, so every fit pulls the
// silicon toward 0, where a dip below 0 narrower than any grid of depths
// fits the spectra as well as 0 does. Every point ends Finished, its
// silicon at least 0 at every depth up to the rounding of the terms there.
TEST(SimnraExampleFitTest, FreeProfileCoefficientsWithWideBoundsEndAtNoNegativeConcentration) {
    const BundledExampleCopy example(kSimnraMapExample);
    ScopedCurrentFolder inExample(example.path());
    const std::filesystem::path project = example.path() / "simnra_map.toml";
    replaceIn(project, R"(ElementsPerLayer = ["Au:1", "Si:1"])", R"(ElementsPerLayer = ["Au:1,Si:0.1", "Si:1"])");
    replaceIn(project, "N_sublayers = [1, 1]", "N_sublayers = [4, 1]");
    replaceIn(project, R"(Parameterization = ["Constant", "Constant"])",
              R"(Parameterization = ["Polynomial", "Constant"])");
    replaceIn(project, "Parameterization_Degree = [0, 0]", "Parameterization_Degree = [3, 0]");
    // A long global stage brings the silicon so near 0 that most points meet
    // such dips.
    replaceIn(project, "MaxEvals = [300, 100]", "MaxEvals = [3000, 100]");
    replaceIn(project, R"(["Cons_1_Au", 1.0, 0.0, 1.0, "FIXED"],)",
              R"(["Poly_1_Au_0", 1.0, 0.0, 1.0, "FIXED"],
    ["Poly_1_Au_1", 0.0, -1.0, 1.0, "FIXED"],
    ["Poly_1_Au_2", 0.0, -1.0, 1.0, "FIXED"],
    ["Poly_1_Au_3", 0.0, -1.0, 1.0, "FIXED"],
    ["Poly_1_Si_0", 0.1, 0.0, 1.0, "FREE"],
    ["Poly_1_Si_1", 0.0, -1.0, 1.0, "FREE"],
    ["Poly_1_Si_2", 0.0, -1.0, 1.0, "FREE"],
    ["Poly_1_Si_3", 0.0, -1.0, 1.0, "FREE"],)");
    if (::testing::Test::HasFatalFailure()) return;
    InputConfig config;
    ASSERT_FALSE(config.loadConfig("simnra_map.toml").hasErrors());
    std::vector<std::string> samples;
    for (const char* y : {"0", "1000"}) {
        for (const char* x : {"0", "1000", "2000", "3000", "4000", "5000"}) {
            samples.push_back(std::string("Map_") + x + "_X_" + y + "_Y");
        }
    }
    ASSERT_FALSE(config.analysis
                     .set({{"Sample_list", samples}, {"Number_of_samples", static_cast<std::int64_t>(samples.size())}},
                          true)
                     .hasErrors());
    ASSERT_FALSE(config.fit.set({{"Nparallels", std::int64_t{4}}, {"Nthreads", std::int64_t{1}}}, true).hasErrors());

    std::mutex mutex;
    std::map<std::string, std::pair<FitStatus, std::map<std::string, double>>> ends;
    BatchIBASolver solver(config, nullptr);
    // What a point ends with, as the batch programs and the window keep it.
    solver.progressCallback = [&](const std::string& sample, auto, auto, auto, auto, const auto&,
                                  const auto& parameters, auto, auto, FitStatus status) {
        if (status == FitStatus::Running) return;
        std::lock_guard<std::mutex> lock(mutex);
        ends[sample] = {status, std::map<std::string, double>(parameters.begin(), parameters.end())};
    };
    solver.batchSolve(samples, false);

    ASSERT_EQ(ends.size(), samples.size());
    for (const auto& [sample, end] : ends) {
        SCOPED_TRACE(sample);
        EXPECT_EQ(end.first, FitStatus::Finished);
        std::vector<double> silicon;
        for (int k = 0; k <= 3; ++k) silicon.push_back(end.second.at("Poly_1_Si_" + std::to_string(k)));
        const CubicLeast least = cubicLeast(silicon);
        EXPECT_GE(least.value, -1e-12 * least.size) << "Si: " << silicon[0] << ", " << silicon[1] << ", "
                                                     << silicon[2] << ", " << silicon[3];
    }
}

}  // namespace
}  // namespace dorvane::testing
