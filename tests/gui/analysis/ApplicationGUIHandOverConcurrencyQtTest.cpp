#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace dorvane {

// Posts reports into the window as its analysis thread does.
class ApplicationGUIHandOverProbe {
public:
    // From a thread of its own, which has ended when this returns: the report
    // waits for the GUI thread like one posted just before a run's thread ended.
    static void postFromEndedThread(ApplicationGUI& window, const std::string& sample) {
        ResultUpdate update;
        update.sample = sample;
        update.status = FitStatus::Finished;
        update.chi2 = 2.5;
        std::thread poster([&window, update = std::move(update)]() mutable { window.m_progressMailbox.post(std::move(update)); });
        poster.join();
    }

    // What an abort and the window's close do once the thread is joined.
    static void drain(ApplicationGUI& window) { window.drainResultUpdates(); }

    // What the GUI thread does with waiting reports: take them, then flush.
    static void deliverAndFlush(ApplicationGUI& window) {
        QCoreApplication::sendPostedEvents();
        window.flushResultUpdates();
    }
};

}  // namespace dorvane

using dorvane::ApplicationGUI;
using dorvane::FitStatus;
using dorvane::guitest::ModalDriver;
using HandOver = dorvane::ApplicationGUIHandOverProbe;
using Probe = dorvane::ApplicationGUIRunsProbe;

namespace {

const std::string kSample = "Demo_0_X_0_Y";

}  // namespace

class ApplicationGUIHandOverConcurrencyQtTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    void aReportPostedOnAnotherThreadReachesTheStore() {
        auto window = Probe::demoWindow(m_folder.path());
        HandOver::postFromEndedThread(*window, kSample);
        QVERIFY(!Probe::status(*window, kSample));  // nothing arrives before the GUI thread takes it
        HandOver::deliverAndFlush(*window);
        QCOMPARE(*Probe::status(*window, kSample), FitStatus::Finished);
        QCOMPARE(Probe::entry(*window, kSample)->chi2, 2.5);
    }

    // An abort applies every report of the joined thread, also one whose
    // wake-up has not been delivered yet.
    void aDrainTakesReportsWhoseWakeupIsStillQueued() {
        auto window = Probe::demoWindow(m_folder.path());
        HandOver::postFromEndedThread(*window, kSample);
        HandOver::drain(*window);
        QVERIFY(Probe::status(*window, kSample));
        QCOMPARE(*Probe::status(*window, kSample), FitStatus::Finished);
        QCOMPARE(Probe::pendingUpdates(*window), std::size_t{0});
    }

    // Reports of an ended run that still wait for the GUI thread when the
    // results are thrown away never reach the new store.
    void reportsWaitingAtAClearAreDropped() {
        const std::pair<const char*, std::function<void(ApplicationGUI&)>> clears[] = {
            {"Clear Project", [](ApplicationGUI& window) { window.clearProject(); }},
            {"Clear Results", [](ApplicationGUI& window) { window.clearResults(); }},
        };
        for (const auto& [name, clear] : clears) {
            ModalDriver driver;
            auto window = Probe::demoWindow(m_folder.path());
            // Posted once the question is answered, so the box's own event
            // loop does not take it first.
            driver.answerNext([&window](QWidget* box) {
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
                HandOver::postFromEndedThread(*window, kSample);
            });
            clear(*window);
            HandOver::deliverAndFlush(*window);
            QVERIFY2(!Probe::status(*window, kSample), name);
            QCOMPARE(Probe::pendingUpdates(*window), std::size_t{0});
        }
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIHandOverConcurrencyQtTest)
#include "ApplicationGUIHandOverConcurrencyQtTest.moc"
