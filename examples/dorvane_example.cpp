// Loads a project file, checks it, prints what it holds, then fits every
// sample of its sample list on the batch solver and prints each sample's
// status, chi-square and evaluations, with a note when the values come from
// the dummy simulator and so are no results.
//
//   dorvane_example <project.toml>
//
// Relative paths inside a project (spectrum and result folders, reference
// files) are meant relative to the project's folder, so the program works
// from there. A project file it cannot read is reported on standard error
// alone. With Analysis.Export_states set, the result folder is created
// before the fits and a closing line says how many state files were written
// there. Exit status: 0 when the project loads and checks without errors,
// every spectrum can be looked for, its sample list names at least one
// sample, every sample's fit finishes, every state file asked for is
// written and all this report reaches standard output; 1 otherwise (a
// report that could not be written is said on standard error), 2 on wrong
// usage.

#include "config/InputConfig.h"
#include "config/ParserDefinitions.h"
#include "config/TomlFile.h"
#include "core/BatchIBASolver.h"
#include "core/DummyResultsNote.h"
#include "core/ProjectCheck.h"
#include "core/FitStage.h"
#include "core/FitStatus.h"
#include "core/ResultRepository.h"
#include "core/StateFileExport.h"
#include "core/WholeLineConsole.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace dorvane;

namespace {

using TablePtr = std::shared_ptr<SettingTable>;

void printDiagnostics(const std::string& title, const ValidationReport& report) {
    std::cout << title << ": " << report.diagnostics.size() << " finding(s)\n";
    for (const auto& d : report.diagnostics) {
        std::cout << "  " << findingLine(d) << "\n";
    }
}

// The findings of `findings` that `shown` does not hold already: a finding of
// the file's that the check names again is listed once.
std::vector<Diagnostic> findingsNotIn(const std::vector<Diagnostic>& findings, const ValidationReport& shown) {
    std::vector<Diagnostic> more;
    for (const Diagnostic& finding : findings) {
        const bool listed = std::any_of(shown.diagnostics.begin(), shown.diagnostics.end(), [&](const Diagnostic& d) {
            return d.level == finding.level && d.section == finding.section && d.key == finding.key &&
                   d.message == finding.message;
        });
        if (!listed) more.push_back(finding);
    }
    return more;
}

std::string text(const MethodSettingValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* d = std::get_if<double>(&value)) {
        std::ostringstream out;
        out << *d;
        return out.str();
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    return "<value>";
}

void printLayers(const LayerModelConfig& layers) {
    const auto count = std::get<std::int64_t>(layers.get("NumberOfLayers"));
    const auto& thickness = std::get<std::vector<std::int64_t>>(layers.get("ThicknessPerLayer"));
    const auto& elements = std::get<std::vector<std::string>>(layers.get("ElementsPerLayer"));
    const auto& forms = std::get<std::vector<std::string>>(layers.get("Parameterization"));
    std::cout << "\nLayers: " << count << "\n";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::cout << "  " << i + 1 << ": " << elements[i];
        if (i < thickness.size()) std::cout << ", " << thickness[i] << " x 1e15 at/cm2";
        if (i < forms.size()) std::cout << ", profile " << forms[i];
        std::cout << "\n";
    }
}

// What the solver runs, also where the project leaves the pipeline empty.
void printFit(const FitConfig& fit) {
    const bool pipelineEmpty = std::get<std::vector<std::string>>(fit.get("Pipeline")).empty();
    std::cout << "\nFit pipeline:";
    for (const FitStage& stage : fitStages(fit)) {
        std::cout << " " << stage.algorithm << " (" << stage.evaluationLimit << " evaluations"
                  << (pipelineEmpty ? ", the default for an empty pipeline" : "") << ")";
    }
    std::cout << "\n  parallel solvers " << std::get<std::int64_t>(fit.get("Nparallels")) << ", simulator threads "
              << std::get<std::int64_t>(fit.get("Nthreads")) << ", start values from "
              << std::get<std::string>(fit.get("InitialValues")) << "\n";
}

// Lists the methods and, per sample, whether each method's spectrum file is
// there. A spectrum that cannot even be looked for (a name too long, a folder
// the user may not enter) is an error under the method and sample; one that
// is not there, or is no file, is a warning: that sample's fit fails, the
// others are fitted.
ValidationReport printMethodsAndSamples(const IBAConfig& iba, const AnalysisConfig& analysis) {
    ValidationReport findings;
    const TablePtr& methods = std::get<TablePtr>(iba.get("Methods"));
    std::vector<std::pair<std::string, std::string>> suffixes;
    std::cout << "\nMeasurement methods: " << (methods ? methods->map.size() : 0) << "\n";
    if (methods) {
        std::map<std::string, SettingValue> sorted(methods->map.begin(), methods->map.end());
        for (const auto& [name, entry] : sorted) {
            const auto* method = std::get_if<SettingIBAMethod>(&entry);
            if (method == nullptr) {
                std::cout << "  " << name << ": not a method table\n";
                continue;
            }
            const auto& m = method->map;
            std::cout << "  " << name << ": files *_" << text(m.at("File_Suffix")) << " read as "
                      << text(m.at("File_type")) << ", simulator " << text(m.at("Simulator")) << ", chi2 "
                      << text(m.at("Chi2_form")) << ", weight " << text(m.at("Chi2Weight")) << "\n";
            if (const auto* rois = std::get_if<std::vector<std::vector<double>>>(&m.at("ROIs"))) {
                for (const auto& roi : *rois) {
                    std::cout << "    ROI";
                    for (double bound : roi) std::cout << " " << bound;
                    std::cout << "\n";
                }
            }
            suffixes.emplace_back(name, text(m.at("File_Suffix")));
        }
    }

    const fs::path spectra = std::get<std::string>(analysis.get("Spectrum_dir"));
    const auto& samples = std::get<std::vector<std::string>>(analysis.get("Sample_list"));
    std::cout << "\nSamples: " << samples.size() << " (spectra in " << spectra.string() << ")\n";
    for (const auto& sample : samples) {
        std::cout << "  " << sample;
        for (const auto& [name, suffix] : suffixes) {
            const fs::path spectrum = spectra / (sample + "_" + suffix);
            std::error_code error;
            const fs::file_type type = fs::status(spectrum, error).type();
            if (type == fs::file_type::not_found) {
                std::cout << "  " << name << ": MISSING";
                findings.addWarning(name, sample,
                                    "the spectrum " + spectrum.string() + " is missing: this sample cannot be fitted");
            } else if (error) {
                std::cout << "  " << name << ": CANNOT BE EXAMINED";
                findings.addError(name, sample,
                                  "the spectrum " + spectrum.string() + " cannot be examined: " + error.message());
            } else if (type != fs::file_type::regular) {
                std::cout << "  " << name << ": NOT A FILE";
                findings.addWarning(name, sample,
                                    "the spectrum " + spectrum.string() + " is no file: this sample cannot be fitted");
            } else {
                std::cout << "  " << name << ": found";
            }
        }
        std::cout << "\n";
    }
    return findings;
}

void printParameters(const AnalysisConfig& analysis) {
    const auto& parameters = std::get<std::vector<ParameterEntry>>(analysis.get("Parameters"));
    std::cout << "\nParameters: " << parameters.size() << "\n";
    for (const auto& p : parameters) {
        std::cout << "  " << std::left << std::setw(26) << p.name << std::right << std::setw(12) << p.value << "  ["
                  << p.lower << ", " << p.upper << "]  " << p.status << "\n";
    }
    const auto& constraints = std::get<std::vector<ParameterConstraint>>(analysis.get("Parameter_constraints"));
    std::cout << "Constraints: " << constraints.size() << "\n";
    for (const auto& c : constraints) {
        std::cout << "  " << c.name << " = " << c.value << " [" << c.lower << ", " << c.upper << "] " << c.status
                  << ":";
        for (std::size_t i = 0; i < c.parameters.size() && i < c.ratios.size(); ++i) {
            std::cout << " " << c.parameters[i] << " x " << c.ratios[i];
        }
        std::cout << "\n";
    }
    const auto& rules = std::get<std::vector<SelectionMethodEntry>>(analysis.get("Sample_selection_method"));
    std::cout << "Selection (" << std::get<std::string>(analysis.get("Sample_selection")) << "):";
    for (const auto& r : rules) std::cout << " [" << r.key << " " << r.method << " " << r.threshold << "]";
    std::cout << "\n";
}

struct SampleOutcome {
    FitStatus status = FitStatus::InQueue;
    double chi2 = 0.0;
    std::uint64_t evaluations = 0;
    std::vector<std::pair<std::string, double>> parameters;
};

// Fits every sample of the sample list and prints one line per sample, how
// many were fitted and, when state files were asked for, how many of them
// were written into stateFolder. Returns true when every fit finished and
// wrote its state files.
bool fitSamples(const InputConfig& config, const std::optional<std::string>& stateFolder) {
    const auto& samples = std::get<std::vector<std::string>>(config.analysis.get("Sample_list"));
    ResultRepository store(&config);
    BatchIBASolver solver(config, &store);

    std::mutex mutex;
    std::map<std::string, SampleOutcome> outcomes;
    solver.progressCallback = [&](const std::string& sample, double chi2, std::uint64_t evaluations, double, double,
                                  const std::unordered_map<std::string, double>&,
                                  const std::vector<std::pair<std::string, double>>& parameters,
                                  std::shared_ptr<const MethodSpectra>, std::shared_ptr<const MethodElementalSpectra>,
                                  FitStatus status) {
        if (status == FitStatus::Running) return;
        std::lock_guard<std::mutex> lock(mutex);
        outcomes[sample] = {status, chi2, evaluations, parameters};
    };

    std::cout << "\nFitting " << samples.size() << " sample(s) on " << solver.parallelSolverCount()
              << " parallel solver(s)\n";
    const auto start = std::chrono::steady_clock::now();
    const std::vector<VessikResult> results = solver.batchSolve(samples, false);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    std::size_t finished = 0;
    std::cout << "\n" << std::left << std::setw(22) << "Sample" << std::setw(10) << "Status" << std::right
              << std::setw(14) << "Chi2" << std::setw(13) << "Evaluations" << "\n";
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const SampleOutcome outcome = outcomes.count(samples[i]) != 0 ? outcomes[samples[i]] : SampleOutcome{};
        if (outcome.status == FitStatus::Finished) ++finished;
        std::cout << std::left << std::setw(22) << samples[i] << std::setw(10) << fitStatusText(outcome.status)
                  << std::right << std::setw(14) << std::setprecision(6) << outcome.chi2 << std::setw(13)
                  << outcome.evaluations << "\n";
        for (const auto& [name, value] : outcome.parameters) {
            std::cout << "    " << std::left << std::setw(20) << name << std::right << std::setprecision(6) << value
                      << "\n";
        }
        if (outcome.status != FitStatus::Finished && !results[i].message.empty()) {
            std::cout << "    " << results[i].message << "\n";
        }
    }
    // Values that the dummy simulator's spectra do not determine are no results.
    const std::string note = dummyResultsNote(config);
    if (!note.empty()) std::cout << "Note: " << note << "\n";
    // A sample that failed is not counted as fitted: its row says why.
    std::cout << (finished == samples.size() ? std::to_string(finished)
                                             : std::to_string(finished) + " of " + std::to_string(samples.size()))
              << " sample(s) fitted in " << std::setprecision(3) << elapsed.count() << " s\n";
    if (stateFolder) {
        const std::string summary = stateFileSummary(solver.stateFiles(), *stateFolder, "the reasons are above");
        if (!summary.empty()) std::cout << summary << "\n";
    }
    return finished == samples.size() && allStateFilesWritten(solver.stateFiles());
}

// The whole program but for its console; returns the exit status.
int checkAndFit(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <project.toml>\n";
        return 2;
    }
    std::error_code error;
    const fs::path project = fs::absolute(argv[1], error);
    if (error) {
        std::cerr << "Cannot find the project " << argv[1] << ": " << error.message() << "\n";
        return 1;
    }
    fs::current_path(project.parent_path(), error);
    if (error) {
        std::cerr << "Cannot open the project folder " << project.parent_path().string() << ": " << error.message()
                  << "\n";
        return 1;
    }

    // A file that is no project to read (missing, a folder, not TOML) leaves
    // nothing to show: the error stands alone, without the defaults a
    // project would have fallen back on.
    toml::table document;
    try {
        document = parseTomlFile(project.string());
    } catch (const toml::parse_error& error) {
        std::cerr << "Cannot read the project " << project.string() << ": " << error.description();
        if (error.source().begin) {
            std::cerr << " (line " << error.source().begin.line << ", column " << error.source().begin.column << ")";
        }
        std::cerr << "\n";
        return 1;
    }

    InputConfig config;
    const ValidationReport loaded = config.loadParsedDocument(document, project.string());
    // The verdict every door gives: what the file gave that cannot be used
    // is among its findings. Each finding is printed once: the load prints
    // its report, and the check's findings follow unless the report holds them.
    const ProjectCheck check = checkProjectBeforeFit(config);
    ValidationReport checked;
    checked.diagnostics = findingsNotIn(check.findings(), loaded);

    std::cout << "\nProject: " << config.sourcePath << "\n";
    std::cout << "Parser definitions installed:";
    for (const auto& definition : ParserDefinitions::listInstalled()) std::cout << " " << definition.id;
    std::cout << "\n";
    printLayers(config.layers);
    printFit(config.fit);
    const ValidationReport spectra = printMethodsAndSamples(config.iba, config.analysis);
    printParameters(config.analysis);
    std::cout << "\n";
    // The load's findings are the parse report above.
    printDiagnostics("Precheck", checked);
    printDiagnostics("Spectra", spectra);

    // A warning never stops a fit; an error does, as at the desktop
    // program's Run and Save.
    if (check.refuses() || spectra.hasErrors()) {
        std::cerr << project.string() << " has errors (listed above); nothing was fitted.\n";
        return 1;
    }
    // A run that fits nothing has not done what it was started for.
    if (std::get<std::vector<std::string>>(config.analysis.get("Sample_list")).empty()) {
        std::cerr << "Nothing to fit: Analysis.Sample_list is missing or empty.\n";
        return 1;
    }
    // The state files are written as each sample's fit ends.
    const std::optional<std::string> stateFolder = stateFileFolder(config);
    if (stateFolder) {
        const std::string failure = createStateFileFolder(*stateFolder);
        if (!failure.empty()) {
            std::cerr << failure << "; nothing was fitted.\n";
            return 1;
        }
    }
    // The checks above catch what they can; anything that still fails is
    // reported rather than ending the program with an abort.
    try {
        return fitSamples(config, stateFolder) ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "The fit failed: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "The fit failed with an unknown error.\n";
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    WholeLineConsole console;  // the solver workers' lines stay whole
    return console.finish(checkAndFit(argc, argv));
}
