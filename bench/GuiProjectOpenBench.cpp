// Opening and saving a large project in the main window, measured in one run:
// a 256 x 256 map (65,536 Finished results, chi-square of two methods, four
// fitted parameters each) is written as a project file, opened through
// ApplicationGUI::openProject on the offscreen platform, and saved again
// through saveProject. The process is pinned to one core.
// Goal: open under 3 s, save under 1 s; peak memory is printed alongside.
#include "bench/PeakMemory.h"
#include "config/InputConfig.h"
#include "core/LayerModel.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ProjectFile.h"

#include <QApplication>
#include <QTemporaryDir>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using dorvane::bench::peakMegabytes;

namespace {

constexpr int kMapSide = 256;

// Wall time and the process's processor time of one step: on a busy machine
// the processor time shows what the step costs on its own core.
struct Stopwatch {
    std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    double cpuStart = cpuSeconds();

    static double cpuSeconds() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    double wall() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(); }
    double cpu() const { return cpuSeconds() - cpuStart; }
};

// Four parameter names of the default layer model, so that opening rebuilds
// real layer stacks from them.
std::vector<std::string> layerParameterNames(const dorvane::InputConfig& config) {
    const dorvane::LayerModel model(config.layers);
    std::vector<std::string> names;
    for (const auto& [name, value] : model.parameters) names.push_back(name);
    std::sort(names.begin(), names.end());
    names.resize(std::min<std::size_t>(names.size(), 4));
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    cpu_set_t oneCore;
    CPU_ZERO(&oneCore);
    CPU_SET(0, &oneCore);
    sched_setaffinity(0, sizeof(oneCore), &oneCore);

    QTemporaryDir scratch;
    // Keep the user's preferences and recent projects out of the measurement.
    qputenv("APPDATA", scratch.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", scratch.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    dorvane::InputConfig config;
    std::vector<std::string> samples;
    samples.reserve(kMapSide * kMapSide);
    for (int row = 0; row < kMapSide; ++row) {
        for (int column = 0; column < kMapSide; ++column) {
            samples.push_back("map_" + std::to_string(column * 50) + "_x_" + std::to_string(row * 50) + "_y");
        }
    }
    config.analysis.set(
        {{"Sample_list", samples}, {"Number_of_samples", static_cast<std::int64_t>(samples.size())}}, false);
    const std::vector<std::string> parameters = layerParameterNames(config);
    std::vector<dorvane::ResultRow> rows;
    rows.reserve(samples.size());
    for (std::size_t index = 0; index < samples.size(); ++index) {
        dorvane::ResultEntry entry;
        entry.status = dorvane::FitStatus::Finished;
        entry.chi2 = 1.0 + static_cast<double>(index % 97) / 10.0;
        entry.evalCount = 20000 + index;
        entry.breakdown = {{"RBS", entry.chi2 * 0.6}, {"PIXE", entry.chi2 * 0.4}};
        for (std::size_t p = 0; p < parameters.size(); ++p) {
            entry.parameters[parameters[p]] = 100.0 + static_cast<double>((index + p) % 50);
        }
        rows.emplace_back(samples[index], entry);
    }
    const QString path = scratch.path() + QStringLiteral("/map_256x256.dorv");
    const toml::table table = config.toTomlTable();
    const Stopwatch writing;
    const std::string failure = dorvane::writeProjectFile(path.toStdString(), &table, rows);
    const double writeSeconds = writing.wall();
    if (!failure.empty()) {
        std::fprintf(stderr, "cannot write the project: %s\n", failure.c_str());
        return 1;
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(path.toStdString())) / 1e6;
    rows.clear();
    rows.shrink_to_fit();
    const double peakBeforeWindow = peakMegabytes();

    dorvane::ApplicationGUI window(scratch.path(), dorvane::ApplicationSettings{});
    const Stopwatch opening;
    const bool opened = window.openProject(path);
    const double openSeconds = opening.wall();
    const double openCpuSeconds = opening.cpu();
    const double peakAfterOpen = peakMegabytes();
    if (!opened || window.collectFinishedResults().size() != samples.size()) {
        std::fprintf(stderr, "the project did not open with all its results\n");
        return 1;
    }
    const Stopwatch saving;
    window.saveProject();
    const double saveSeconds = saving.wall();
    const double saveCpuSeconds = saving.cpu();

    std::printf("project: %d x %d map, %zu Finished results, %zu parameters, 2 methods, %.1f MB\n", kMapSide,
                kMapSide, samples.size(), parameters.size(), megabytes);
    std::printf("write (project file only): %.3f s\n", writeSeconds);
    std::printf("open through openProject:   %.3f s wall, %.3f s processor   (goal < 3 s)\n", openSeconds,
                openCpuSeconds);
    std::printf("save through saveProject:   %.3f s wall, %.3f s processor   (goal < 1 s)\n", saveSeconds,
                saveCpuSeconds);
    std::printf("peak memory: %.0f MB before the window, %.0f MB after opening, %.0f MB at the end\n",
                peakBeforeWindow, peakAfterOpen, peakMegabytes());
    return 0;
}
