// What judging depth profiles costs, measured in one run:
//
// 1. the fit's judgement of its candidates with one polynomial profile of
//    degree 2 to 6: CandidateProfiles::refusal of 20,000 candidates
//    scattered around a profile above 0, as a fit's population is (about a
//    fifth of them below 0 somewhere in the layer), in microseconds a
//    candidate; and a whole fit of one point with the dummy simulator
//    (CMAES, 3,000 evaluations, the profile's coefficients and the beam's
//    particles free), in seconds of processor time. Each is measured in a
//    process of its own, a few times, the least time kept. With --before,
//    each is measured as often, in turns, by that program too (this
//    benchmark built from the commit before: the classes it measures may
//    differ in layout between two builds, so each is measured with its own
//    headers), and the ratios now / before follow: the goal is at most 1
//    (0.95 to 1.05 being the spread of such a measure).
// 2. the project check's judgement (negativeProfile) of one polynomial
//    profile of degree 100, 1,000 and 10,000 in this process: of a level of
//    1 and pseudo-random coefficients between -1 and 1, of the same divided
//    by their power, and of a level beside -t^(d-1) + t^d, whose lower
//    derivatives' values at their turning points fall below the range of a
//    double, of the shifted Chebyshev polynomial of degree 20 plus 1 beside
//    pseudo-random terms of up to 1e-12, whose low coefficients cancel
//    beyond what their sizes tell; and of the shifted Chebyshev polynomials
//    of degree 100 and 300 plus 1, whose values no bound tells from their
//    rounding.
//
// Usage: profile_check [--before PROGRAM]
#include "config/InputConfig.h"
#include "core/CandidateProfiles.h"
#include "core/IBAChi2.h"
#include "core/IBASolver.h"
#include "core/NegativeProfile.h"
#include "core/PolynomialParameterization.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace dorvane;

namespace {

constexpr int kCandidates = 20000;
constexpr int kFitEvaluations = 3000;
constexpr int kRounds = 5;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

double processorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// A number in [-1, 1) from a fixed sequence: every process and every build
// judges the same candidates.
class Sequence {
public:
    double next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    std::uint64_t m_state = 88172645463325252ULL;
};

// A project of one layer of Si whose profile is a polynomial of degree
// `degree`, every coefficient free, one flat spectrum fitted by the dummy
// simulator; in a fresh temporary folder whose parser definition the lookup
// finds via APPDATA.
struct FitProject {
    explicit FitProject(int degree) {
        root = fs::temp_directory_path() / ("dorvane-profile-bench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        write(root / "appdata" / "Dorvane" / "formats" / "bench.toml",
              "id = \"bench-two-column\"\n[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\n"
              "start_value = \"channel counts\"\n");
        ::setenv("APPDATA", (root / "appdata").c_str(), 1);
        write(root / "reference.txt", "dummy\n");
        std::ostringstream spectrum;
        spectrum << "Channel Counts\n";
        for (int c = 0; c < 1000; ++c) spectrum << c << " " << 1200 << "\n";
        write(root / "spectra" / "P_RBS.txt", spectrum.str());
        std::string rows = "  [\"RBS_particlesSr\", 1.0e11, 5.0e10, 2.0e11, \"FREE\"],\n"
                           "  [\"Thickness_1\", 1000.0, 100.0, 2000.0, \"FIXED\"],\n"
                           "  [\"Poly_1_Si_0\", 0.6, 0.0, 1.0, \"FREE\"],\n";
        for (int k = 1; k <= degree; ++k) {
            rows += "  [\"Poly_1_Si_" + std::to_string(k) + "\", 0.0, -1.0, 1.0, \"FREE\"],\n";
        }
        write(root / "bench.toml",
              "[Config.Layers]\nNumberOfLayers = 1\nThicknessPerLayer = [1000]\nElementsPerLayer = [\"Si:1\"]\n"
              "N_sublayers = [4]\nParameterization = [\"Polynomial\"]\nParameterization_Degree = [" +
                  std::to_string(degree) +
                  "]\nDiscretization_scaling = [\"Linear\"]\nUseLayerRoughness = [false]\nUseLayerPorosity = [false]\n"
                  "[Config.Fit]\nPipeline = [\"CMAES\"]\nMaxEvals = [" +
                  std::to_string(kFitEvaluations) +
                  "]\nVerbose = false\nNparallels = 1\nNthreads = 1\nInitialValues = \"Current Config\"\n"
                  "[Config.IBA.Methods.RBS]\nFile_Suffix = \"RBS.txt\"\nFile_type = \"bench-two-column\"\n"
                  "Simulator = \"Dummy\"\nReference_file = \"" +
                  (root / "reference.txt").string() +
                  "\"\nROIs = [[20, 980, 1.0]]\nChi2Weight = 1.0\nChi2_form = \"Neyman\"\n"
                  "[Config.Analysis]\nSpectrum_dir = \"" +
                  (root / "spectra").string() + "\"\nResult_dir = \"" + (root / "results").string() +
                  "\"\nParameters = [\n" + rows + "]\n");
    }
    ~FitProject() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    bool load(InputConfig& config) const {
        std::streambuf* saved = std::cout.rdbuf(nullptr);  // the loader reports what it read
        const ValidationReport report = config.loadConfig((root / "bench.toml").string());
        std::cout.rdbuf(saved);
        for (const Diagnostic& d : report.diagnostics) {
            std::fprintf(stderr, "bench project: %s.%s: %s\n", d.section.c_str(), d.key.c_str(), d.message.c_str());
        }
        return !report.hasErrors();
    }

    fs::path root;
};

// In a process of its own: microseconds of processor time a candidate for
// the fit's judgement, and the processor seconds of a whole fit, printed.
int measureFit(int degree) {
    const FitProject project(degree);
    InputConfig config;
    if (!project.load(config)) return 1;

    std::vector<std::string> names;
    for (int k = 0; k <= degree; ++k) names.push_back("Poly_1_Si_" + std::to_string(k));
    CandidateProfiles profiles(config.layers, names, std::vector<double>(names.size(), 0.0),
                               std::vector<bool>(names.size(), true));
    Sequence sequence;
    std::vector<std::vector<double>> candidates(kCandidates);
    for (std::vector<double>& row : candidates) {
        row.push_back(0.6 + 0.4 * sequence.next());
        for (int k = 1; k <= degree; ++k) row.push_back(0.5 * sequence.next() / k);
    }
    int refused = 0;
    const double judgingStart = processorSeconds();
    for (const std::vector<double>& row : candidates) refused += profiles.refusal(row) ? 1 : 0;
    const double judging = processorSeconds() - judgingStart;

    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    std::streambuf* saved = std::cout.rdbuf(nullptr);  // the fit reports its progress
    const double fitStart = processorSeconds();
    solver.solve("P", {}, false);
    const double fit = processorSeconds() - fitStart;
    std::cout.rdbuf(saved);
    std::printf("%.6f %.6f %d\n", 1e6 * judging / kCandidates, fit, refused);
    return 0;
}

struct FitFigures {
    double candidate = std::numeric_limits<double>::infinity();  // microseconds
    double fit = std::numeric_limits<double>::infinity();        // seconds
    int refused = -1;
    bool done = false;
};

// measureFit in a child process: this program, or `program` when not empty.
FitFigures measuredAlone(int degree, const std::string& program) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        const std::string argument = std::to_string(degree);
        ::execl(program.empty() ? "/proc/self/exe" : program.c_str(), "profile_check", "--fit", argument.c_str(),
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    FitFigures figures;
    std::istringstream in(output);
    figures.done = static_cast<bool>(in >> figures.candidate >> figures.fit >> figures.refused);
    return figures;
}

void keepLeast(FitFigures& least, const FitFigures& next) {
    if (!next.done) return;
    least.candidate = std::min(least.candidate, next.candidate);
    least.fit = std::min(least.fit, next.fit);
    least.refused = next.refused;
    least.done = true;
}

void fitsOfLowDegrees(const std::string& before) {
    std::printf("The fit's judgement of candidates (%d, microseconds each) and a whole fit (CMAES, %d evaluations,\n"
                "dummy simulator, seconds of processor time), least of %d processes each\n",
                kCandidates, kFitEvaluations, kRounds);
    std::printf("%7s %10s %12s %10s", "degree", "refused", "candidate", "fit");
    if (!before.empty()) std::printf(" %12s %10s %11s %9s", "before", "before", "candidate", "fit");
    std::printf("\n");
    if (!before.empty()) std::printf("%7s %10s %12s %10s %12s %10s %11s %9s\n", "", "", "", "", "candidate", "fit",
                                     "now/before", "now/before");
    for (int degree = 2; degree <= 6; ++degree) {
        FitFigures now;
        FitFigures then;
        for (int round = 0; round < kRounds; ++round) {
            // Each first in every other round, so that a change of the
            // machine's load meets both alike.
            for (const bool beforeTurn : {round % 2 == 1, round % 2 == 0}) {
                if (beforeTurn && before.empty()) continue;
                keepLeast(beforeTurn ? then : now, measuredAlone(degree, beforeTurn ? before : std::string()));
            }
        }
        if (!now.done) {
            std::printf("%7d (the measuring process failed)\n", degree);
            continue;
        }
        std::printf("%7d %10d %12.3f %10.3f", degree, now.refused, now.candidate, now.fit);
        if (then.done) {
            std::printf(" %12.3f %10.3f %11.2f %9.2f", then.candidate, then.fit, now.candidate / then.candidate,
                        now.fit / then.fit);
        }
        std::printf("\n");
    }
    std::printf("\n");
}

// negativeProfile of a polynomial of the coefficients, its seconds of
// processor time and its verdict.
void judgeOnce(const char* kind, const std::vector<double>& coefficients) {
    PolynomialParameterization profile("1_Si", static_cast<int>(coefficients.size()) - 1);
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
        profile.setParameter("Poly_1_Si_" + std::to_string(k), coefficients[k]);
    }
    const double start = processorSeconds();
    const std::optional<NegativeProfile> negative = negativeProfile(profile);
    const double seconds = processorSeconds() - start;
    std::printf("%-34s %7zu %11.4f   %s\n", kind, coefficients.size() - 1, seconds,
                negative ? ("refused: " + negative->described()).c_str() : "passes");
}

// T*_n + 1, the shifted Chebyshev polynomial of degree n plus 1, from
// T*_(n+1) = (4t - 2) T*_n - T*_(n-1) in long doubles, rounded to doubles:
// coefficients that cancel beyond what their sizes tell.
std::vector<double> chebyshevPlusOne(int degree) {
    std::vector<long double> before{1.0L};
    std::vector<long double> now{-1.0L, 2.0L};
    for (int n = 1; n < degree; ++n) {
        std::vector<long double> next(now.size() + 1, 0.0L);
        for (std::size_t k = 0; k < now.size(); ++k) {
            next[k] -= 2.0L * now[k];
            next[k + 1] += 4.0L * now[k];
        }
        for (std::size_t k = 0; k < before.size(); ++k) next[k] -= before[k];
        before = std::move(now);
        now = std::move(next);
    }
    std::vector<double> coefficients(now.begin(), now.end());
    coefficients.front() += 1.0;
    return coefficients;
}

void highDegrees() {
    std::printf("The project check's judgement of one polynomial profile (seconds of processor time)\n");
    std::printf("%-34s %7s %11s   %s\n", "coefficients", "degree", "seconds", "verdict");
    for (const int degree : {100, 1000, 10000}) {
        Sequence sequence;
        std::vector<double> random{1.0};
        for (int k = 1; k <= degree; ++k) random.push_back(sequence.next());
        judgeOnce("1 and pseudo-random in [-1, 1]", random);
        for (int k = 1; k <= degree; ++k) random[static_cast<std::size_t>(k)] /= k;
        judgeOnce("the same divided by their power", random);
        std::vector<double> sparse(static_cast<std::size_t>(degree) + 1, 0.0);
        sparse.front() = 0.001;
        sparse[static_cast<std::size_t>(degree) - 1] = -1.0;
        sparse.back() = 1.0;
        judgeOnce("0.001 - t^(d-1) + t^d", sparse);
        std::vector<double> cancelling = chebyshevPlusOne(20);
        Sequence small;
        for (int k = 1; k <= degree; ++k) {
            const double term = 1e-12 * small.next();
            if (k > 20) cancelling.push_back(term);
        }
        judgeOnce("T*_20 + 1 and terms of 1e-12", cancelling);
    }
    for (const int degree : {100, 300}) judgeOnce("shifted Chebyshev plus 1", chebyshevPlusOne(degree));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 2 && arguments[0] == "--fit") return measureFit(std::atoi(arguments[1].c_str()));
    std::string before;
    if (arguments.size() == 2 && arguments[0] == "--before") {
        before = arguments[1];
    } else if (!arguments.empty()) {
        std::fprintf(stderr, "Usage: profile_check [--before PROGRAM]\n");
        return 2;
    }
    fitsOfLowDegrees(before);
    highDegrees();
    return 0;
}
