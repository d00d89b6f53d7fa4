// Fits the SIMNRA example map (examples/simnra/simnra_map.toml) on the batch
// solver and prints every point's fitted gold thickness (Thickness_1) beside
// the truth from truth.csv, then how many points were fitted, why the others
// were not, and which fitted points are more than 2 % off their truth. With
// Analysis.Export_states set it first creates the result folder and closes
// with how many state files were written there.
//
//   simnra_fit_map <examples/simnra folder>
//
// Exit status: 0 when every point is fitted within 2 % of its truth, every
// state file asked for is written and all this report reaches standard
// output; 1 when a point is not fitted or not within 2 %, a state file is not
// written, or the report could not be written (said on standard error), and
// when the project, its sample list, the truth table or the result folder
// cannot be used or the gold thickness is not fitted at all (said on
// standard error before anything is fitted); 2 on wrong usage.

#include "config/CLocaleNumber.h"
#include "config/FileReadError.h"
#include "config/InputConfig.h"
#include "config/RegularFile.h"
#include "core/BatchIBASolver.h"
#include "core/DummyResultsNote.h"
#include "core/FitParameters.h"
#include "core/ProjectCheck.h"
#include "core/ResultRepository.h"
#include "core/StateFileExport.h"
#include "core/WholeLineConsole.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const char* const kTruthFile = "truth.csv";
// The map's gold is its first layer.
const char* const kGoldThickness = "Thickness_1";
// The fit of a point is off its truth when it deviates by more percent.
constexpr double kLargestDeviation = 2.0;
// The table has one short line per point; anything far larger is no truth
// table of a map.
constexpr std::uintmax_t kLargestTruthFile = 16u << 20;

struct TruthTable {
    bool read = false;
    std::map<std::string, double> thickness;
    std::map<std::string, std::size_t> firstLine;  // of every sample named, usable or not
    std::vector<std::string> findings;
};

// The gold thickness of every point as truth.csv gives it: a header line,
// then one "sample,thickness" line per point. A line it cannot use is a
// finding naming the file, the line and what it holds.
TruthTable readTruth() {
    TruthTable truth;
    std::string text;
    try {
        text = dorvane::readRegularFile(kTruthFile, kLargestTruthFile);
    } catch (const dorvane::FileReadError& error) {
        truth.findings.push_back(error.what());
        return truth;
    }
    truth.read = true;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the header
    for (std::size_t number = 2; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        const std::string where = std::string(kTruthFile) + ":" + std::to_string(number) + ": ";
        const auto comma = line.find(',');
        if (comma == std::string::npos) {
            truth.findings.push_back(where + "\"" + line + "\" is no line \"sample,thickness\"");
            continue;
        }
        const std::string sample = line.substr(0, comma);
        const std::string value = line.substr(comma + 1);
        const auto [first, inserted] = truth.firstLine.emplace(sample, number);
        if (!inserted) {
            truth.findings.push_back(where + sample + " is listed again (first on line " +
                                     std::to_string(first->second) + ")");
            continue;
        }
        const std::optional<double> thickness = dorvane::wholeNumber(value);
        // The deviation is taken relative to the truth.
        if (!thickness || !std::isfinite(*thickness) || !(*thickness > 0)) {
            truth.findings.push_back(where + "the gold thickness \"" + value + "\" of " + sample +
                                     " is not a finite positive number");
            continue;
        }
        truth.thickness[sample] = *thickness;
    }
    return truth;
}

// True when the fit moves the parameter: it is free itself, or linked to a
// free constraint.
bool isFitted(const dorvane::FitParameterLayout& layout, const std::string& name) {
    const auto& free = layout.freeParameterNames;
    if (std::find(free.begin(), free.end(), name) != free.end()) return true;
    for (const dorvane::ParameterConstraint& constraint : layout.constraints) {
        const bool linked =
            std::find(constraint.parameters.begin(), constraint.parameters.end(), name) != constraint.parameters.end();
        if (linked && std::find(free.begin(), free.end(), constraint.name) != free.end()) return true;
    }
    return false;
}

// The whole program but for its console; returns the exit status.
int fitMap(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: simnra_fit_map <examples/simnra folder>\n";
        return 2;
    }
    // The project's relative paths are meant from its folder.
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::cerr << "cannot enter " << argv[1] << ": " << error.message() << "\n";
        return 1;
    }
    dorvane::InputConfig config;
    const dorvane::ValidationReport loaded = config.loadConfig("simnra_map.toml");
    // A file that could not be read at all leaves the defaults, whose
    // findings are none of the file's: its error stands alone.
    if (loaded.errorKeys().count("toml_file_error") != 0) {
        std::cerr << "simnra_map.toml in " << argv[1] << " has errors (listed above); nothing was fitted.\n";
        return 1;
    }
    // Sections sound on their own may still make a project that cannot be
    // fitted, as may layer species the element tables do not hold, names
    // that name no fit parameter and settings the file gave that cannot be
    // used: the desktop program's Run and Save refuse it by the same check.
    // A warning never stops a fit.
    const dorvane::ProjectCheck check = dorvane::checkProjectBeforeFit(config);
    if (check.refuses()) {
        for (const dorvane::Diagnostic& finding : check.findings()) {
            std::cerr << dorvane::findingLine(finding) << "\n";
        }
        std::cerr << "simnra_map.toml in " << argv[1] << " has errors (listed above); nothing was fitted.\n";
        return 1;
    }
    const auto samples = std::get<std::vector<std::string>>(config.analysis.get("Sample_list"));
    // A run that fits nothing has not done what it was started for.
    if (samples.empty()) {
        std::cerr << "Nothing to fit: Analysis.Sample_list is missing or empty.\n";
        return 1;
    }
    TruthTable truth = readTruth();
    for (const std::string& sample : samples) {
        if (truth.read && truth.firstLine.count(sample) == 0) {
            truth.findings.push_back(std::string(kTruthFile) + " gives no gold thickness for " + sample);
        }
    }
    if (!truth.findings.empty()) {
        for (const std::string& finding : truth.findings) std::cerr << finding << "\n";
        std::cerr << "The fit is not compared with a truth table it cannot read; nothing was fitted.\n";
        return 1;
    }

    dorvane::FitParameterLayout layout;
    try {
        layout = dorvane::deriveFitParameters(config);
    } catch (const std::exception& failure) {
        std::cerr << "The fit cannot start: " << failure.what() << "\n";
        return 1;
    }
    // Another free value in its place would be compared with the truth as if
    // it were the thickness.
    if (!isFitted(layout, kGoldThickness)) {
        std::cerr << kGoldThickness << ", the gold thickness, is not free in simnra_map.toml, so no fitted thickness "
                  << "can be compared with " << kTruthFile << "; nothing was fitted.\n";
        return 1;
    }
    // The state files are written as each point's fit ends.
    const std::optional<std::string> stateFolder = dorvane::stateFileFolder(config);
    if (stateFolder) {
        const std::string failure = dorvane::createStateFileFolder(*stateFolder);
        if (!failure.empty()) {
            std::cerr << failure << "; nothing was fitted.\n";
            return 1;
        }
    }

    std::vector<VessikResult> results;
    std::vector<dorvane::StateFileExport> stateFiles;
    const auto start = std::chrono::steady_clock::now();
    try {
        dorvane::ResultRepository repository(&config);
        dorvane::BatchIBASolver solver(config, &repository);
        results = solver.batchSolve(samples, false);
        stateFiles = solver.stateFiles();
    } catch (const std::exception& failure) {
        std::cerr << "The fit failed: " << failure.what() << "\n";
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::vector<std::string> notFitted;
    std::vector<std::string> offTruth;
    std::printf("%-20s %10s %10s %9s\n", "Sample", "Truth", "Fitted", "Dev. %");
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double expected = truth.thickness.at(samples[i]);
        // A fit that ends without a result has no free values.
        if (i >= results.size() || results[i].xbest.empty()) {
            const std::string reason =
                i < results.size() && !results[i].message.empty() ? results[i].message : "the fit gave no result";
            notFitted.push_back(samples[i] + ": " + reason);
            std::printf("%-20s %10.2f %10s\n", samples[i].c_str(), expected, "failed");
            continue;
        }
        const double fitted = dorvane::buildFullParameters(layout, results[i].xbest).at(kGoldThickness);
        const double deviation = 100.0 * (fitted - expected) / expected;
        if (!(std::fabs(deviation) <= kLargestDeviation)) {
            char deviationText[32];
            std::snprintf(deviationText, sizeof deviationText, "%+.2f %%", deviation);
            offTruth.push_back(samples[i] + " (" + deviationText + ")");
        }
        std::printf("%-20s %10.2f %10.2f %+9.2f\n", samples[i].c_str(), expected, fitted, deviation);
    }
    // Values that the dummy simulator's spectra do not determine are no results.
    const std::string note = dorvane::dummyResultsNote(config);
    if (!note.empty()) std::printf("Note: %s\n", note.c_str());
    const std::string all = std::to_string(samples.size());
    const std::string counted =
        notFitted.empty() ? all : std::to_string(samples.size() - notFitted.size()) + " of " + all;
    std::printf("Gold thickness (%s) in 1e15 at/cm2; %s %s fitted in %.1f s\n", kGoldThickness, counted.c_str(),
                samples.size() == 1 ? "point" : "points", seconds);
    for (const std::string& point : notFitted) std::printf("Not fitted: %s\n", point.c_str());
    for (const std::string& point : offTruth) {
        std::printf("More than %g %% off its truth, which fails the run: %s\n", kLargestDeviation, point.c_str());
    }

    if (stateFolder) {
        const std::string summary = dorvane::stateFileSummary(stateFiles, *stateFolder, "the reasons are above");
        if (!summary.empty()) std::printf("%s\n", summary.c_str());
    }
    return offTruth.empty() && notFitted.empty() && dorvane::allStateFilesWritten(stateFiles) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    dorvane::WholeLineConsole console;  // the solver workers' lines stay whole
    return console.finish(fitMap(argc, argv));
}
