// Selecting a sample whose measured spectrum is large, measured in one run on
// the offscreen platform: a two-column spectrum of the given number of
// channels (default 16,777,216, the most the reader takes: about 250 MB) is
// written, the sample is clicked in the sample list, and the window's event
// loop is watched until the spectrum is drawn. Prints how long the click held
// the window, the longest stall of the event loop until the curve appeared,
// the time until it appeared with its number of points, and the growth of
// the peak memory.
//
// Usage: gui_spectrum_view [channels]
#include "bench/PeakMemory.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

using Probe = dorvane::ApplicationGUIViewsProbe;

using dorvane::bench::peakMegabytes;

namespace {

qint64 dataPoints(dorvane::ApplicationGUI& window) {
    for (QwtPlotItem* item : Probe::spectrumPlot(window)->plot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        auto* curve = static_cast<QwtPlotCurve*>(item);
        if (curve->title().text() == QStringLiteral("Data")) return static_cast<qint64>(curve->dataSize());
    }
    return -1;
}

void writeSpectrum(const QString& path, long channels) {
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
    if (file == nullptr) std::exit(1);
    std::fputs("Channel Counts\n", file);
    for (long channel = 0; channel < channels; ++channel) std::fprintf(file, "%ld %ld\n", channel, channel % 997);
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const long channels = argc > 1 ? std::atol(argv[1]) : 16777216L;
    QApplication application(argc, argv);
    QTemporaryDir scratch;
    qputenv("APPDATA", scratch.path().toLocal8Bit());
    writeSpectrum(scratch.filePath(QStringLiteral("Large_RBS165.txt")), channels);
    const qint64 bytes = QFileInfo(scratch.filePath(QStringLiteral("Large_RBS165.txt"))).size();

    auto window = std::make_unique<dorvane::ApplicationGUI>(scratch.path(), dorvane::ApplicationSettings(), nullptr);
    window->resize(1400, 900);
    window->show();
    Probe::loadExample(*window);
    Probe::setSpectrumFolder(*window, scratch.path());
    QListWidget* samples = Probe::samples(*window);
    samples->addItem(QStringLiteral("Large"));
    QApplication::processEvents();

    // A timer that should fire every 10 ms: the gaps between its shots are
    // the window's stalls.
    QElapsedTimer clock;
    qint64 lastShot = 0;
    qint64 longestStall = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastShot);
        lastShot = now;
    });

    const double peakBefore = peakMegabytes();
    clock.start();
    QListWidgetItem* item = samples->item(samples->count() - 1);
    QTest::mouseClick(samples->viewport(), Qt::LeftButton, Qt::NoModifier, samples->visualItemRect(item).center());
    const qint64 click = clock.elapsed();
    lastShot = click;
    longestStall = click;
    heartbeat.start(10);
    // The window has drawn no spectrum before: the first "Data" curve is this one.
    while (dataPoints(*window) <= 0 && clock.elapsed() < 600000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 drawn = clock.elapsed();
    // The draw itself runs inside the last pass: the next shots measure it.
    while (clock.elapsed() < drawn + 200) QApplication::processEvents(QEventLoop::AllEvents, 50);
    heartbeat.stop();
    std::printf("spectrum of %.0f MB, %ld channels: the click held the window %.2f s; longest stall %.2f s; "
                "drawn (%lld points) after %.2f s; peak memory +%.0f MB\n",
                static_cast<double>(bytes) / 1e6, channels, static_cast<double>(click) / 1000.0,
                static_cast<double>(longestStall) / 1000.0, static_cast<long long>(dataPoints(*window)),
                static_cast<double>(drawn) / 1000.0, peakMegabytes() - peakBefore);
    return 0;
}
