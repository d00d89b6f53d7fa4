// A spectrum too large to read at once is read on another thread while the
// window goes on; its counts are drawn when they arrive.
#include "gui/analysis/MeasuredSpectrumCache.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tests/gui/GuiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <memory>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::MeasuredSpectrumCache;
using Probe = dorvane::ApplicationGUIViewsProbe;

namespace {

// Points of the "Data" curve, -1 without one.
int dataPoints(ApplicationGUI& window) {
    for (QwtPlotItem* item : Probe::spectrumPlot(window)->plot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        auto* curve = static_cast<QwtPlotCurve*>(item);
        if (curve->title().text() == QStringLiteral("Data")) return static_cast<int>(curve->dataSize());
    }
    return -1;
}

// A two-column spectrum of the example's format with `channels` channels;
// a note on every line makes a file of few channels large.
void writeSpectrum(const QString& path, int channels, const QByteArray& note = QByteArray()) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray text = "Channel Counts\n";
    for (int channel = 0; channel < channels; ++channel) text += QByteArray::number(channel) + " 10" + note + "\n";
    file.write(text);
}

const QByteArray kNote = " measured-with-the-long-note-of-an-instrument";

void clickSample(QListWidget* list, const QString& name) {
    QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
    QVERIFY(item);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

// The example's window reading spectra from folder, with the samples
// "Small" and "Large" in its list.
std::unique_ptr<ApplicationGUI> windowReading(const QTemporaryDir& folder) {
    auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), ApplicationSettings(), nullptr);
    window->show();
    window->resize(1400, 900);
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("The main window was not exposed.");
    Probe::loadExample(*window);
    Probe::setSpectrumFolder(*window, folder.path());
    Probe::samples(*window)->addItem(QStringLiteral("Small"));
    Probe::samples(*window)->addItem(QStringLiteral("Large"));
    return window;
}

}  // namespace

class ApplicationGUISpectrumReadConcurrencyQtTest : public QObject {
    Q_OBJECT
private slots:
    void aLargeSpectrumIsReadAsideAndDrawnWhenItArrives() {
        QTemporaryDir folder;
        const int largeChannels = 200000;
        writeSpectrum(folder.filePath("Small_RBS165.txt"), 100);
        writeSpectrum(folder.filePath("Large_RBS165.txt"), largeChannels, kNote);
        QVERIFY(QFileInfo(folder.filePath("Large_RBS165.txt")).size() >
                static_cast<qint64>(MeasuredSpectrumCache::kLargeFileBytes));

        auto window = windowReading(folder);
        QListWidget* samples = Probe::samples(*window);

        clickSample(samples, QStringLiteral("Small"));
        QCOMPARE(dataPoints(*window), 100);

        // The click returns before the spectrum is read: the window has not
        // read it itself, and the plot no longer shows the sample before.
        clickSample(samples, QStringLiteral("Large"));
        QCOMPARE(samples->currentItem()->text(), QStringLiteral("Large"));
        QCOMPARE(dataPoints(*window), -1);
        QTRY_COMPARE_WITH_TIMEOUT(dataPoints(*window), largeChannels, 120000);

        // Read once: the next click draws it from the cache at once.
        clickSample(samples, QStringLiteral("Small"));
        QCOMPARE(dataPoints(*window), 100);
        clickSample(samples, QStringLiteral("Large"));
        QCOMPARE(dataPoints(*window), largeChannels);
    }

    // The user moved on before the spectrum arrived: it is kept, but the
    // plot stays with the sample the user chose.
    void aSpectrumArrivingAfterTheUserMovedOnIsNotDrawn() {
        QTemporaryDir folder;
        writeSpectrum(folder.filePath("Small_RBS165.txt"), 100);
        writeSpectrum(folder.filePath("Large_RBS165.txt"), 200000, kNote);

        auto window = windowReading(folder);
        QListWidget* samples = Probe::samples(*window);

        clickSample(samples, QStringLiteral("Large"));
        clickSample(samples, QStringLiteral("Small"));
        QCOMPARE(dataPoints(*window), 100);
        QTRY_VERIFY_WITH_TIMEOUT(Probe::measuredSpectraCached(*window) == 2, 120000);
        QCOMPARE(dataPoints(*window), 100);
    }

    // A large file that is no spectrum is said to be so once it has been
    // read, as a small one is at once.
    void aLargeFileThatIsNoSpectrumSaysWhy() {
        QTemporaryDir folder;
        writeSpectrum(folder.filePath("Small_RBS165.txt"), 100);
        {
            QFile file(folder.filePath("Large_RBS165.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const QByteArray line = "not a spectrum line" + kNote + "\n";
            for (qint64 written = 0; written <= static_cast<qint64>(MeasuredSpectrumCache::kLargeFileBytes);
                 written += line.size()) {
                file.write(line);
            }
        }
        auto window = windowReading(folder);
        QListWidget* samples = Probe::samples(*window);
        clickSample(samples, QStringLiteral("Small"));
        QCOMPARE(dataPoints(*window), 100);

        dorvane::guitest::ModalDriver driver;
        clickSample(samples, QStringLiteral("Large"));
        QCOMPARE(dataPoints(*window), -1);
        QTRY_COMPARE_WITH_TIMEOUT(int(driver.seen().size()), 1, 120000);
        QCOMPARE(driver.seen()[0].title, QStringLiteral("Spectrum Viewer"));
        QVERIFY2(driver.seen()[0].text.startsWith(
                     QStringLiteral("Spectrum file could not be read:\n%1").arg(folder.filePath("Large_RBS165.txt"))),
                 qPrintable(driver.seen()[0].text));
        QCOMPARE(dataPoints(*window), -1);
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUISpectrumReadConcurrencyQtTest)
#include "ApplicationGUISpectrumReadConcurrencyQtTest.moc"
