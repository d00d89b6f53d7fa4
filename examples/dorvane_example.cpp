// Loads a project file, checks it and prints what it holds.
//
//   dorvane_example <project.toml>
//
// Relative paths inside a project (spectrum and result folders, reference
// files) are meant relative to the project's folder, so the program works
// from there. Exit status: 0 when the project loads and checks without
// errors, 1 otherwise, 2 on wrong usage.

#include "config/InputConfig.h"
#include "config/ParserDefinitions.h"

#include <filesystem>
#include <iomanip>
#include <map>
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
        std::cout << "  [" << (d.level == 1 ? "Error" : "Warning") << "] " << d.section << "." << d.key << ": "
                  << d.message << "\n";
    }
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

void printFit(const FitConfig& fit) {
    const auto& pipeline = std::get<std::vector<std::string>>(fit.get("Pipeline"));
    const auto& maxEvals = std::get<std::vector<std::int64_t>>(fit.get("MaxEvals"));
    std::cout << "\nFit pipeline:";
    for (std::size_t i = 0; i < pipeline.size(); ++i) {
        std::cout << " " << pipeline[i];
        if (i < maxEvals.size()) std::cout << " (" << maxEvals[i] << " evaluations)";
    }
    std::cout << "\n  parallel solvers " << std::get<std::int64_t>(fit.get("Nparallels")) << ", simulator threads "
              << std::get<std::int64_t>(fit.get("Nthreads")) << ", start values from "
              << std::get<std::string>(fit.get("InitialValues")) << "\n";
}

// Lists the methods and, per sample, whether each method's spectrum file is there.
void printMethodsAndSamples(const IBAConfig& iba, const AnalysisConfig& analysis) {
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
            const bool present = fs::is_regular_file(spectra / (sample + "_" + suffix));
            std::cout << "  " << name << (present ? ": found" : ": MISSING");
        }
        std::cout << "\n";
    }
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <project.toml>\n";
        return 2;
    }
    const fs::path project = fs::absolute(argv[1]);
    std::error_code error;
    fs::current_path(project.parent_path(), error);
    if (error) {
        std::cerr << "Cannot open the project folder " << project.parent_path().string() << ": " << error.message()
                  << "\n";
        return 1;
    }

    InputConfig config;
    const ValidationReport loaded = config.loadConfig(project.string());
    const ValidationReport checked = config.precheck();

    std::cout << "\nProject: " << config.sourcePath << "\n";
    std::cout << "Parser definitions installed:";
    for (const auto& definition : ParserDefinitions::listInstalled()) std::cout << " " << definition.id;
    std::cout << "\n";
    printLayers(config.layers);
    printFit(config.fit);
    printMethodsAndSamples(config.iba, config.analysis);
    printParameters(config.analysis);
    std::cout << "\n";
    printDiagnostics("Load", loaded);
    printDiagnostics("Precheck", checked);

    return loaded.hasErrors() || checked.hasErrors() ? 1 : 0;
}
