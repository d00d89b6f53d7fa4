#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/InputConfig.h"

namespace dorvane::testing {

// A throw-away project on disk for fits with the dummy simulator: a parser
// definition installed in a private user folder (APPDATA), measured spectra
// in "spectra", results in "results", and the configuration loaded from a
// project file written from the given sections.
//
// The dummy simulator's spectra lie flat at particlesSr x 1e-8 counts per
// channel, so a measured spectrum flat at level L is fitted best by
// particlesSr = L x 1e8.
class FitProject {
public:
    FitProject() {
        static std::atomic<unsigned> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("dorvane-fit-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        spectra = root / "spectra";
        results = root / "results";
        std::filesystem::create_directories(root / "appdata" / "Dorvane" / "formats");
        std::filesystem::create_directories(spectra);
        std::filesystem::create_directories(results);
        write(root / "appdata" / "Dorvane" / "formats" / "two-column.toml",
              "id = \"test-two-column\"\n"
              "[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel counts\"\n"
              "[time.real]\nsource = \"line_label\"\nlabel = \"Real time\"\n"
              "[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\n");
        write(root / "reference.txt", "dummy reference\n");
        if (const char* appData = std::getenv("APPDATA")) savedAppData = appData;
        ::setenv("APPDATA", (root / "appdata").c_str(), 1);
    }

    ~FitProject() {
        if (savedAppData) {
            ::setenv("APPDATA", savedAppData->c_str(), 1);
        } else {
            ::unsetenv("APPDATA");
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    FitProject(const FitProject&) = delete;
    FitProject& operator=(const FitProject&) = delete;

    // Writes sample_suffix with `channels` channels at a flat level, and the
    // times when given.
    void writeSpectrum(const std::string& sample, const std::string& suffix, double level, int channels = 400,
                       std::optional<double> realTime = std::nullopt,
                       std::optional<double> liveTime = std::nullopt) const {
        std::vector<double> counts(static_cast<std::size_t>(channels), level);
        writeSpectrum(sample, suffix, counts, realTime, liveTime);
    }

    void writeSpectrum(const std::string& sample, const std::string& suffix, const std::vector<double>& counts,
                       std::optional<double> realTime = std::nullopt,
                       std::optional<double> liveTime = std::nullopt) const {
        std::ostringstream text;
        text << "# test spectrum\n";
        if (realTime) text << "Real time: " << *realTime << " s\n";
        if (liveTime) text << "Live time: " << *liveTime << " s\n";
        text << "Channel Counts\n";
        for (std::size_t c = 0; c < counts.size(); ++c) text << c << " " << counts[c] << "\n";
        write(spectra / (sample + "_" + suffix), text.str());
    }

    // One method table; `extra` holds further TOML lines of the method and
    // may set its own Chi2Weight.
    std::string method(const std::string& name, const std::string& suffix, const std::string& rois = "[[20, 380, 1.0]]",
                       const std::string& extra = "") const {
        return "[Config.IBA.Methods." + name + "]\nFile_Suffix = \"" + suffix +
               "\"\nFile_type = \"test-two-column\"\nSimulator = \"Dummy\"\nReference_file = \"" +
               (root / "reference.txt").string() + "\"\nROIs = " + rois + "\nChi2_form = \"Neyman\"\n" +
               (extra.find("Chi2Weight") == std::string::npos ? "Chi2Weight = 1.0\n" : "") + extra + "\n";
    }

    // The Analysis section with the folders of this project; `lines` adds keys.
    std::string analysis(const std::string& parameters, const std::string& lines = "") const {
        return "[Config.Analysis]\nSpectrum_dir = \"" + spectra.string() + "\"\nResult_dir = \"" + results.string() +
               "\"\nParameters = [\n" + parameters + "]\n" + lines + "\n";
    }

    // `lines` adds keys and may set its own Nparallels.
    static std::string fit(const std::string& pipeline, const std::string& maxEvals, const std::string& lines = "") {
        return "[Config.Fit]\nPipeline = " + pipeline + "\nMaxEvals = " + maxEvals + "\nVerbose = false\nNthreads = 1\n" +
               (lines.find("Nparallels") == std::string::npos ? "Nparallels = 1\n" : "") + lines + "\n";
    }

    // One constant layer: Thickness_1, Cons_1_Si.
    static std::string layers() {
        return "[Config.Layers]\nNumberOfLayers = 1\nThicknessPerLayer = [1000]\nElementsPerLayer = [\"Si:1\"]\n"
               "N_sublayers = [1]\nParameterization = [\"Constant\"]\nParameterization_Degree = [0]\n";
    }

    // Loads the project text into config; fails the test on any error.
    void load(InputConfig& config, const std::string& text) const {
        const std::filesystem::path file = root / "project.toml";
        write(file, text);
        const ValidationReport report = config.loadConfig(file.string());
        for (const Diagnostic& d : report.diagnostics) {
            EXPECT_NE(d.level, 1) << d.section << "." << d.key << ": " << d.message;
        }
    }

    static void write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path root;
    std::filesystem::path spectra;
    std::filesystem::path results;

private:
    std::optional<std::string> savedAppData;
};

}  // namespace dorvane::testing
