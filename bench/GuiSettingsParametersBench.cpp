// Opening the settings dialog on a project of many parameter rows, measured
// in one run on the offscreen platform: a layer of silicon whose polynomial
// profile has as many coefficients as the count asks, every parameter of the
// model a row of Analysis.Parameters. For each count the dialog is opened as
// the window opens it (made, given the project, shown) and opened again on
// the same project as the window's next opening does; every step lasts until
// the event loop has nothing left, deferred deletions included. Prints each
// step's time, its time per row, and how the time per row grows from the
// first count (1 for time in proportion to the rows; the ratio of the counts
// for their square), with the peak memory.
//
// Usage: gui_settings_parameters [rows...]   (default: 2500 5000 10000 20000)
#include "bench/PeakMemory.h"
#include "bench/QtStepTime.h"
#include "config/InputConfig.h"
#include "config/ParameterEntry.h"
#include "core/FitParameters.h"
#include "gui/settings/SettingsDialog.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using dorvane::bench::peakMegabytes;
using dorvane::bench::secondsOf;
using dorvane::bench::settle;

namespace {


// A project of `rows` parameter rows: the layer's thickness and its profile's
// coefficients (the model has no others without a method).
void project(dorvane::InputConfig& config, int rows) {
    config.layers.set({{"NumberOfLayers", std::int64_t{1}},
                       {"ThicknessPerLayer", std::vector<std::int64_t>{1000}},
                       {"ElementsPerLayer", std::vector<std::string>{"Si:1"}},
                       {"Parameterization", std::vector<std::string>{"Polynomial"}},
                       {"Parameterization_Degree", std::vector<std::int64_t>{rows - 2}},
                       {"N_sublayers", std::vector<std::int64_t>{1}},
                       {"Discretization_scaling", std::vector<std::string>{"Linear"}},
                       {"UseLayerRoughness", std::vector<bool>{false}},
                       {"UseLayerPorosity", std::vector<bool>{false}}},
                      false);
    std::vector<dorvane::ParameterEntry> entries;
    for (const auto& [name, value] : dorvane::get_all_parameters(config)) {
        entries.push_back({name, value, value - 1.0, value + 1.0, "FIXED"});
    }
    entries.front().status = "FREE";
    config.analysis.set({{"Parameters", entries}}, false);
}

std::size_t rowsOf(const dorvane::InputConfig& config) {
    const auto* rows = std::get_if<std::vector<dorvane::ParameterEntry>>(&config.analysis.get("Parameters"));
    return rows == nullptr ? 0 : rows->size();
}

struct Times {
    std::size_t rows = 0;
    double open = 0.0;
    double reopen = 0.0;
};

Times measure(int rows) {
    Times times;
    dorvane::InputConfig config;
    project(config, rows);
    times.rows = rowsOf(config);
    std::unique_ptr<dorvane::SettingsDialog> dialog;
    times.open = secondsOf([&] {
        dialog = std::make_unique<dorvane::SettingsDialog>();
        dialog->m_config = &config;
        dialog->loadFromConfig(&config);
        dialog->show();
    });
    times.reopen = secondsOf([&] { dialog->loadFromConfig(&config); });
    dialog.reset();
    settle();
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<int> counts;
    for (int argument = 1; argument < argc; ++argument) counts.push_back(std::atoi(argv[argument]));
    if (counts.empty()) counts = {2500, 5000, 10000, 20000};

    measure(100);  // the first dialog's own start (fonts, style) is no part of the growth
    std::vector<Times> all;
    std::printf("%8s %10s %12s %10s %12s   (seconds; microseconds per row; per-row time over the first count's)\n",
                "rows", "open", "per row", "again", "per row");
    for (const int rows : counts) {
        all.push_back(measure(rows));
        const Times& t = all.back();
        const double n = static_cast<double>(t.rows);
        const Times& first = all.front();
        const double firstRows = static_cast<double>(first.rows);
        std::printf("%8zu %10.3f %8.1f x%-4.2f %10.3f %8.1f x%-4.2f\n", t.rows, t.open, t.open / n * 1e6,
                    (t.open / n) / (first.open / firstRows), t.reopen, t.reopen / n * 1e6,
                    (t.reopen / n) / (first.reopen / firstRows));
        std::fflush(stdout);
    }
    if (all.size() >= 2) {
        const Times& a = all.front();
        const Times& b = all.back();
        std::printf("from %zu to %zu rows (x%.1f): open x%.1f, open again x%.1f\n", a.rows, b.rows,
                    static_cast<double>(b.rows) / static_cast<double>(a.rows), b.open / a.open, b.reopen / a.reopen);
    }
    std::printf("peak memory: %.0f MB\n", peakMegabytes());
    return 0;
}
