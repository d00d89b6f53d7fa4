// The gate holds what arrives while any modal widget or popup is open, and
// applies it once each, in order, when the last one closes.
#include "gui/shell/ArrivalGate.h"

#include "tests/gui/GuiTestSupport.h"

#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using dorvane::ArrivalGate;
using Repeats = dorvane::ArrivalGate::Repeats;

namespace {

// Records the arrivals a gate applied, in the order it applied them.
struct AppliedLog {
    std::vector<std::string> applied;

    std::function<void()> note(const std::string& what) {
        return [this, what] { applied.push_back(what); };
    }
};

using Strings = std::vector<std::string>;

}  // namespace

class ArrivalGateQtTest : public QObject {
    Q_OBJECT

private slots:
    void anArrivalWithNothingOpenIsAppliedAtOnce() {
        ArrivalGate gate;
        AppliedLog log;
        QVERIFY(!gate.holding());
        gate.admit("flush", Repeats::NewestApplied, log.note("flush"));
        QCOMPARE(log.applied, Strings{"flush"});
        QVERIFY(gate.heldKinds().empty());
    }

    void whatIsOpen_data() {
        QTest::addColumn<QString>("widget");
        for (const char* widget : {"message box", "menu", "modal progress dialog", "dialog shown modal without exec",
                                   "dialog whose modality is dropped while open"}) {
            QTest::newRow(widget) << QString::fromLatin1(widget);
        }
    }

    // Each kind of widget that waits for the user holds the gate while it is
    // open; once it closes, what arrived under it is applied in order, once
    // each, the newest of a repeated kind in place of the older.
    void whatIsOpen() {
        QFETCH(QString, widget);
        ArrivalGate gate;
        AppliedLog log;
        QWidget window;
        window.show();

        Strings appliedUnder;
        bool heldUnder = false;
        Strings kindsUnder;
        const auto arriveUnderIt = [&] {
            heldUnder = gate.holding();
            gate.admit("scan", Repeats::NewestApplied, log.note("scan 1"));
            gate.admit("run end", Repeats::EachApplied, log.note("run end 1"));
            gate.admit("scan", Repeats::NewestApplied, log.note("scan 2"));
            gate.admit("export", Repeats::EachApplied, log.note("export 1"));
            gate.admit("export", Repeats::EachApplied, log.note("export 2"));
            appliedUnder = log.applied;
            kindsUnder = gate.heldKinds();
        };

        if (widget == "message box") {
            QTimer::singleShot(0, &window, [&] {
                arriveUnderIt();
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                box->button(QMessageBox::Ok)->click();
            });
            QMessageBox::information(&window, "Box", "Text");
        } else if (widget == "menu") {
            QMenu menu(&window);
            menu.addAction("Entry");
            QTimer::singleShot(0, &window, [&] {
                arriveUnderIt();
                menu.close();
            });
            menu.exec(window.mapToGlobal(QPoint(5, 5)));
        } else if (widget == "modal progress dialog") {
            QProgressDialog busy("Working...", QString(), 0, 0, &window);
            busy.setWindowModality(Qt::ApplicationModal);
            busy.setMinimumDuration(0);
            busy.show();
            arriveUnderIt();
            busy.close();
        } else {
            // The settings dialog is shown this way: it does not block the
            // step that opened it, yet it waits for the user like any other.
            QDialog dialog(&window);
            dialog.setModal(true);
            dialog.show();
            if (widget == "dialog whose modality is dropped while open") {
                dialog.setAttribute(Qt::WA_ShowModal, false);
                QVERIFY(!dialog.isModal());
                QVERIFY(dialog.isVisible());
            }
            arriveUnderIt();
            dialog.reject();
        }

        QVERIFY(heldUnder);
        QVERIFY(appliedUnder.empty());
        QCOMPARE(kindsUnder, (Strings{"run end", "scan", "export", "export"}));
        QTRY_COMPARE(log.applied, (Strings{"run end 1", "scan 2", "export 1", "export 2"}));
        QVERIFY(gate.heldKinds().empty());
        QVERIFY(!gate.holding());
    }

    // Two boxes one over the other: closing the upper one applies nothing,
    // closing the last one applies everything.
    void theLastWidgetToCloseLetsTheHeldIn() {
        ArrivalGate gate;
        AppliedLog log;
        QWidget window;
        window.show();
        QDialog lower(&window);
        lower.setModal(true);
        lower.show();
        gate.admit("flush", Repeats::NewestApplied, log.note("flush"));

        Strings afterUpperClosed;
        QTimer::singleShot(0, &window, [&] {
            auto* upper = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(upper != nullptr);
            upper->button(QMessageBox::Ok)->click();
        });
        QMessageBox::information(&lower, "Upper", "Text");
        // The upper box is closed; let every re-check it caused run.
        QTRY_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &lower);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        afterUpperClosed = log.applied;
        QVERIFY(gate.holding());

        lower.reject();
        QTRY_COMPARE(log.applied, Strings{"flush"});
        QVERIFY(afterUpperClosed.empty());
    }

    // A modal widget deleted while visible lets the held in as well.
    void aModalWidgetDeletedWhileOpenLetsTheHeldIn() {
        ArrivalGate gate;
        AppliedLog log;
        QWidget window;
        window.show();
        auto* dialog = new QDialog(&window);
        dialog->setModal(true);
        dialog->show();
        gate.admit("run end", Repeats::EachApplied, log.note("run end"));
        QVERIFY(log.applied.empty());
        delete dialog;
        QTRY_COMPARE(log.applied, Strings{"run end"});
    }

    void aDialogWhoseModalityWasDroppedCountsUntilItCloses_data() {
        QTest::addColumn<QString>("after");
        for (const char* after : {"hidden", "shown again without modality", "destroyed"}) {
            QTest::newRow(after) << QString::fromLatin1(after);
        }
    }

    // A dialog shown with setModal(true) and show() that drops its modality
    // while open holds the gate while it stays visible. Once it is hidden,
    // shown again without modality or destroyed, what it held is applied and
    // what comes afterwards is applied at once, although Qt goes on naming a
    // dialog that is still there as the active modal widget.
    void aDialogWhoseModalityWasDroppedCountsUntilItCloses() {
        QFETCH(QString, after);
        ArrivalGate gate;
        AppliedLog log;
        QWidget window;
        window.show();
        QPointer<QDialog> dialog = new QDialog(&window);
        dialog->setModal(true);
        dialog->show();
        dialog->setModal(false);
        QVERIFY(dialog->isVisible());
        gate.admit("run end", Repeats::EachApplied, log.note("run end"));
        QVERIFY(gate.holding());
        QVERIFY(log.applied.empty());

        if (after == "destroyed") {
            delete dialog;
        } else {
            dialog->reject();
            if (after == "shown again without modality") dialog->show();
        }
        QCOMPARE(dialog.isNull(), after == "destroyed");
        QCOMPARE(!dialog.isNull() && dialog->isVisible(), after == "shown again without modality");
        QTRY_COMPARE(log.applied, Strings{"run end"});
        QVERIFY(!gate.holding());
        gate.admit("scan", Repeats::NewestApplied, log.note("scan"));
        QCOMPARE(log.applied, (Strings{"run end", "scan"}));
        delete dialog;
    }

    // A dialog already open when the gate begins to watch holds it as well.
    void aModalWidgetOpenBeforeTheGateHoldsIt() {
        QWidget window;
        window.show();
        QDialog dialog(&window);
        dialog.setModal(true);
        dialog.show();
        ArrivalGate gate;
        AppliedLog log;
        gate.admit("flush", Repeats::NewestApplied, log.note("flush"));
        QVERIFY(gate.holding());
        QVERIFY(log.applied.empty());
        dialog.reject();
        QTRY_COMPARE(log.applied, Strings{"flush"});
    }

    // What arrives while an arrival is being applied (in a box that it shows,
    // say) waits for that one to end, then follows it.
    void anArrivalThatComesWhileAnotherIsAppliedWaitsForIt() {
        ArrivalGate gate;
        AppliedLog log;
        QWidget window;
        window.show();
        gate.admit("run end", Repeats::EachApplied, [&] {
            log.applied.push_back("run end begins");
            QTimer::singleShot(0, &window, [&] {
                gate.admit("export", Repeats::EachApplied, log.note("export"));
                QVERIFY(gate.holding());
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                box->button(QMessageBox::Ok)->click();
            });
            QMessageBox::warning(&window, "Analysis failed", "Text");
            // No event loop turns between the box's end and this line.
            gate.admit("flush", Repeats::NewestApplied, log.note("flush"));
            log.applied.push_back("run end ends");
        });
        QTRY_COMPARE(log.applied, (Strings{"run end begins", "run end ends", "export", "flush"}));
    }

    // A step the user started takes what it waits for, whatever is open;
    // the rest stays held.
    void aStepTakesWhatItWaitsFor() {
        ArrivalGate gate;
        AppliedLog log;
        QWidget window;
        window.show();
        QProgressDialog busy("Aborting...", QString(), 0, 0, &window);
        busy.setWindowModality(Qt::ApplicationModal);
        busy.show();
        gate.admit("flush", Repeats::NewestApplied, log.note("flush"));
        gate.admit("run end", Repeats::EachApplied, log.note("run end"));
        gate.applyNow("run end");
        QCOMPARE(log.applied, Strings{"run end"});
        QCOMPARE(gate.heldKinds(), Strings{"flush"});
        busy.close();
        QTRY_COMPARE(log.applied, (Strings{"run end", "flush"}));
    }
};

DORVANE_GUI_TEST_MAIN(ArrivalGateQtTest)
#include "ArrivalGateQtTest.moc"
