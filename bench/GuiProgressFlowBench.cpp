// Feeds the main window, offscreen, the progress of a large map fitted by many
// solver threads: 100,000 reports for 10,000 samples from 8 threads, each
// with simulated spectra of 2,000 channels for two methods. Prints the longest
// time one flush held the GUI thread and the memory of the spectra caches.
// Usage: gui_progress_flow [samples per flush slice] (default: the window's).

#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"

#include "core/SimulationInputs.h"
#include "gui/shell/ApplicationSettings.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using dorvane::ApplicationGUI;
using Probe = dorvane::ApplicationGUIRunsProbe;

namespace {

constexpr int kSamples = 10000;
constexpr int kReports = 100000;
constexpr int kThreads = 8;
constexpr int kChannels = 2000;

std::shared_ptr<const dorvane::MethodSpectra> makeSpectra(double scale) {
    auto spectra = std::make_shared<dorvane::MethodSpectra>();
    for (const char* method : {"RBS", "NRA"}) {
        std::vector<double>& counts = (*spectra)[method];
        counts.resize(kChannels);
        for (int channel = 0; channel < kChannels; ++channel) counts[channel] = scale * (channel % 97);
    }
    return spectra;
}

std::size_t spectraBytes(const dorvane::MethodSpectra& spectra) {
    std::size_t bytes = 0;
    for (const auto& [method, counts] : spectra) bytes += method.size() + counts.capacity() * sizeof(double);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    qputenv("APPDATA", scratch.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", scratch.path().toUtf8());
    QApplication app(argc, argv);
    dorvane::ApplicationSettings settings;
    ApplicationGUI window(scratch.path(), settings);

    QStringList names;
    for (int index = 0; index < kSamples; ++index) {
        names << QStringLiteral("Map_%1_X_%2_Y").arg(index % 100 * 10).arg(index / 100 * 10);
    }
    window.setSampleList(names);
    // No sample is selected: the flush redraws the maps, not one sample's files.
    if (auto* list = window.findChild<QListWidget*>(QStringLiteral("listWidget_samples"))) list->setCurrentItem(nullptr);
    // The run end's export is not what this measures; it writes nothing here.
    Probe::config(window).analysis.set({{"Export_dorv", false}, {"Export_xlsx", false}}, false);
    if (argc > 1) Probe::setFlushSliceSamples(window, std::stoul(argv[1]));
    // Each report's spectra say what they were made of, as a run's solver
    // threads make it: this project, the point, the run's settings and the
    // report's values.
    const dorvane::SpectraOrigin run = Probe::wantedSpectra(window, std::string());
    const dorvane::SimulationInputs inputs(Probe::config(window));
    const auto originOf = [&run, &inputs](const std::string& sample, double thickness) {
        return dorvane::SpectraOrigin{run.project, sample,
                                      {inputs.fingerprint({{"Thickness_1", thickness}}), run.simulation.elementSpectra}};
    };

    std::atomic<int> posted{0};
    std::vector<std::thread> producers;
    const auto started = std::chrono::steady_clock::now();
    for (int thread = 0; thread < kThreads; ++thread) {
        producers.emplace_back([&, thread] {
            const int perThread = kReports / kThreads;
            const int samplesPerThread = kSamples / kThreads;
            for (int report = 0; report < perThread; ++report) {
                // Each thread fits its own samples, several improvements each,
                // the last report of a sample being its end.
                const int local = report % samplesPerThread;
                const int round = report / samplesPerThread;
                const int rounds = perThread / samplesPerThread;
                dorvane::ResultUpdate update;
                update.sample = names[local * kThreads + thread].toStdString();
                update.chi2 = 100.0 / (round + 1);
                update.breakdown = {{"RBS", update.chi2}, {"NRA", update.chi2}};
                update.parameters = {{"Thickness_1", 1000.0 + round}};
                update.evaluations = static_cast<std::uint64_t>(round + 1) * 40;
                update.status = round + 1 == rounds ? dorvane::FitStatus::Finished : dorvane::FitStatus::Running;
                update.spectra = makeSpectra(round + 1.0);
                update.spectraOrigin = originOf(update.sample, 1000.0 + round);
                update.elapsedSeconds = round;
                QMetaObject::invokeMethod(
                    &window, [&window, update = std::move(update)]() mutable { window.onSampleProgress(std::move(update)); },
                    Qt::QueuedConnection);
                posted.fetch_add(1);
            }
        });
    }

    // The GUI thread runs its event loop as in a run: reports are queued as
    // they arrive and flushed by the window's own 5 s timer, in slices.
    std::size_t longestQueue = 0;
    while (posted.load() < kReports) {
        app.processEvents(QEventLoop::AllEvents, 50);
        longestQueue = std::max(longestQueue, Probe::pendingUpdates(window));
    }
    for (std::thread& producer : producers) producer.join();
    QCoreApplication::sendPostedEvents();
    longestQueue = std::max(longestQueue, Probe::pendingUpdates(window));
    while (Probe::pendingUpdates(window) > 0) app.processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const std::size_t cached = Probe::cachedSpectra(window);
    const std::size_t bytes = cached * spectraBytes(*makeSpectra(1.0));
    std::printf("reports: %d from %d threads for %d samples (2 methods x %d channels)\n", kReports, kThreads,
                kSamples, kChannels);
    std::printf("wall time: %.1f s (includes the 5 s flush delays)\n", seconds);
    std::printf("longest GUI-thread flush step (one slice or the redraw): %.1f ms (slices of %zu samples)\n",
                Probe::longestFlushMicroseconds(window) / 1000.0, Probe::flushSliceSamples(window));
    std::printf("longest report queue: %zu reports (older reports of a sample keep no spectra)\n", longestQueue);
    std::printf("spectra cache: %zu entries, %.1f MB (one set per sample: bounded by the map, not by the reports)\n",
                cached, bytes / 1048576.0);
    std::printf("finished samples counted: %d of %d\n", Probe::finishedSamples(window), kSamples);

    // What a run end finds when every sample reported in its last flush
    // window: one report per sample. The run end applies it in slices; an
    // abort (behind its progress dialog) applies it at once.
    const auto finalSpectra = makeSpectra(100.0);
    const auto queueFinalReports = [&] {
        for (const QString& name : names) {
            dorvane::ResultUpdate update;
            update.sample = name.toStdString();
            update.chi2 = 1.0;
            update.breakdown = {{"RBS", 1.0}, {"NRA", 1.0}};
            update.parameters = {{"Thickness_1", 2000.0}};
            update.spectra = finalSpectra;
            update.spectraOrigin = originOf(update.sample, 2000.0);
            Probe::queue(window, std::move(update));
        }
    };
    queueFinalReports();
    Probe::resetLongestFlush(window);
    Probe::finishWith(window, std::string());
    while (Probe::pendingUpdates(window) > 0 || Probe::flushContinuationArmed(window)) {
        app.processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::printf("run end with one report for every sample left: longest GUI-thread step %.1f ms\n",
                Probe::longestFlushMicroseconds(window) / 1000.0);

    queueFinalReports();
    const auto drainStarted = std::chrono::steady_clock::now();
    window.drainResultUpdates();
    const double drainMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - drainStarted).count();
    std::printf("abort with one report for every sample left (applied at once): %.1f ms\n", drainMs);
    return 0;
}
