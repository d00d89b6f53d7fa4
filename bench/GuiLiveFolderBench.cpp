// The live folder's poll in the main window with 50,000 files (25,000
// samples of two methods) on the offscreen platform, measured in one run.
// The folder is read on a thread of its own; printed per poll are the GUI thread's
// share (starting the scan and applying its result, wall and processor time)
// and the scan's own wall time, which the GUI thread used to spend itself.
// A batch counts as running, so that the polls gather samples without fitting.
// Goal: the GUI thread's share of a poll under 50 ms.
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>

using Probe = dorvane::ApplicationGUIRunsProbe;

namespace {

constexpr int kSamples = 25000;

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct StepTime {
    double wall = 0.0;
    double cpu = 0.0;
};

StepTime timed(const std::function<void()>& step) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadMilliseconds();
    step();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count(),
            threadMilliseconds() - cpuStart};
}

void writeSample(const QString& folder, int index) {
    for (const char* method : {"RBS", "NRA"}) {
        QFile file(QStringLiteral("%1/Sample_%2_%3.txt").arg(folder).arg(index, 5, 10, QLatin1Char('0')).arg(method));
        file.open(QIODevice::WriteOnly);
        file.write("1 2\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    qputenv("APPDATA", scratch.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", scratch.path().toUtf8());
    QApplication app(argc, argv);
    auto window = Probe::demoWindow(scratch.path());

    const QString live = scratch.path() + "/live";
    QDir().mkpath(live);
    for (int index = 0; index < kSamples; ++index) writeSample(live, index);
    Probe::setLiveFolder(*window, live);
    Probe::setAnalysisRunning(*window, true);

    std::printf("live folder of %d files (%d samples, 2 methods)\n", 2 * kSamples, kSamples);
    std::printf("%-44s %12s %12s %12s %12s\n", "poll", "GUI wall ms", "GUI cpu ms", "of it: apply", "scan wall ms");
    const auto poll = [&](const char* what) {
        StepTime scan;
        const StepTime start = timed([&] { window->pollLiveFolder(); });
        scan = timed([&] { Probe::waitForLiveScan(*window); });
        const StepTime apply = timed([&] { Probe::finishLiveScan(*window); });
        std::printf("%-44s %12.1f %12.1f %12.1f %12.1f\n", what, start.wall + apply.wall, start.cpu + apply.cpu,
                    apply.wall, scan.wall + start.wall);
    };
    poll("first: the sample list is filled");
    poll("second: every sample settled");
    poll("unchanged folder");
    writeSample(live, kSamples);
    poll("one new sample: the list is refilled");
    poll("unchanged folder");
    Probe::setAnalysisRunning(*window, false);
    return 0;
}
