// The layer count of the settings dialog, measured in one run on the
// offscreen platform with the dialog shown: for each count, the count typed
// into a fresh dialog's "Number Of Layers" box (as a user types it, digit by
// digit) and typed back to 1, and a project with that many layers opened in
// the dialog twice; every step lasts until the event loop has nothing left,
// deferred deletions included. Prints each step's time, how each grows from
// the first count to the second (4 for time in proportion to the layers; 16
// for their square) and the peak memory.
//
// Usage: gui_settings_layers [counts...]   (default: 1000 4000 10000)
#include "bench/PeakMemory.h"
#include "bench/QtStepTime.h"
#include "config/InputConfig.h"
#include "gui/settings/SettingsDialog.h"

#include <QApplication>
#include <QSpinBox>
#include <QTest>


#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using dorvane::bench::peakMegabytes;
using dorvane::bench::secondsOf;
using dorvane::bench::settle;

namespace {


void typeCount(dorvane::SettingsDialog& dialog, int count) {
    auto* box = dialog.findChild<QSpinBox*>("layerCountSpin");
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(count));
    QTest::keyClick(box, Qt::Key_Tab);
}

void project(dorvane::InputConfig& config, int layers) {
    const auto count = static_cast<std::size_t>(layers);
    std::vector<std::int64_t> thicknesses(count);
    for (std::size_t layer = 0; layer < count; ++layer) thicknesses[layer] = 1000 + static_cast<std::int64_t>(layer);
    config.layers.set({{"NumberOfLayers", std::int64_t{layers}},
                       {"ThicknessPerLayer", thicknesses},
                       {"ElementsPerLayer", std::vector<std::string>(count, "Au:1")},
                       {"Parameterization", std::vector<std::string>(count, "Constant")},
                       {"Parameterization_Degree", std::vector<std::int64_t>(count, 0)},
                       {"N_sublayers", std::vector<std::int64_t>(count, 1)},
                       {"Discretization_scaling", std::vector<std::string>(count, "Linear")},
                       {"UseLayerRoughness", std::vector<bool>(count, false)},
                       {"UseLayerPorosity", std::vector<bool>(count, false)}},
                      false);
}

struct Times {
    int layers = 0;
    double raise = 0.0;
    double lower = 0.0;
    double open = 0.0;
    double reopen = 0.0;
};

Times measure(int layers) {
    Times times;
    times.layers = layers;
    {
        dorvane::InputConfig config;
        dorvane::SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        dialog.show();
        settle();
        times.raise = secondsOf([&] { typeCount(dialog, layers); });
        times.lower = secondsOf([&] { typeCount(dialog, 1); });
    }
    settle();
    {
        dorvane::InputConfig config;
        project(config, layers);
        dorvane::SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.show();
        settle();
        times.open = secondsOf([&] { dialog.loadFromConfig(&config); });
        times.reopen = secondsOf([&] { dialog.loadFromConfig(&config); });
    }
    settle();
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<int> counts;
    for (int argument = 1; argument < argc; ++argument) counts.push_back(std::atoi(argv[argument]));
    if (counts.empty()) counts = {1000, 4000, 10000};

    measure(100);  // the first dialog's own start (fonts, style) is no part of the growth
    std::vector<Times> all;
    std::printf("%8s %12s %12s %12s %12s   (seconds)\n", "layers", "type count", "type 1", "open", "open again");
    for (const int layers : counts) {
        all.push_back(measure(layers));
        const Times& t = all.back();
        std::printf("%8d %12.3f %12.3f %12.3f %12.3f\n", t.layers, t.raise, t.lower, t.open, t.reopen);
        std::fflush(stdout);
    }
    if (all.size() >= 2) {
        const Times& a = all[0];
        const Times& b = all[1];
        std::printf("growth from %d to %d layers (x%.1f): type count x%.1f, type 1 x%.1f, open x%.1f, open again "
                    "x%.1f\n",
                    a.layers, b.layers, static_cast<double>(b.layers) / a.layers, b.raise / a.raise,
                    b.lower / a.lower, b.open / a.open, b.reopen / a.reopen);
    }
    std::printf("peak memory: %.0f MB\n", peakMegabytes());
    return 0;
}
