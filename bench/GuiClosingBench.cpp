// Closing the window while a shown point's simulated spectrum is worked out,
// on the offscreen platform, for a reopened fitted project of 10,000
// roughness cases per spectrum (5 layers, 4 rough, 2 methods, 2,048
// channels). Measured in one run:
// - how long that calculation takes when nothing calls it off (from the
//   opening to the curve), for reference;
// - closing once the calculation is under way: the time from the answer to
//   the quit question until the program could end (the window is destroyed
//   and Qt's pool, which the application waits for as it ends, is idle);
// - the same after the project was opened `opens` times, 300 ms apart, with
//   the most calculations the pool ran at once meanwhile;
// - closing once the shown point's spectrum is drawn and Calculate Spectrum
//   (F10) is under way, its "Please wait" box left with Escape;
// - the same for Export states of every point.
// Prints each time and its ratio to the calculation's own length (goal: the
// program ends within a second or two of closing, whatever the calculation).
//
// Usage: gui_closing [opens]
#include "bench/ReopenedModelProject.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace dorvane::bench;

namespace {

constexpr int kRoughModel = 5;  // 5 layers, 4 rough: 10,000 cases per spectrum
constexpr int kUnderWayMs = 1000;
constexpr int kOpenPaceMs = 300;

std::unique_ptr<dorvane::ApplicationGUI> openedWindow(const QString& base, const QString& project) {
    auto window = std::make_unique<dorvane::ApplicationGUI>(base, dorvane::ApplicationSettings{});
    window->resize(1400, 900);
    window->show();
    if (!window->openProject(project)) {
        std::printf("the project did not open\n");
        std::exit(1);
    }
    return window;
}

// Closes the window as a user does, answering Yes to the quit question, and
// returns the milliseconds from that answer until the program could end.
qint64 closeAndEnd(std::unique_ptr<dorvane::ApplicationGUI> window) {
    QElapsedTimer sinceYes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->button(QMessageBox::Yes)) return;
        answer.stop();
        sinceYes.start();
        box->button(QMessageBox::Yes)->click();
    });
    answer.start(10);
    window->close();
    if (!sinceYes.isValid() || window->isVisible()) {
        std::printf("the window did not close\n");
        std::exit(1);
    }
    // What follows the event loop's end: the program's window goes, then the
    // application object, which waits for Qt's pool.
    window.reset();
    QThreadPool::globalInstance()->waitForDone();
    return sinceYes.elapsed();
}

// Opens the project and waits until the shown point's spectrum is drawn:
// nothing of the window's own is worked out any more.
std::unique_ptr<dorvane::ApplicationGUI> windowAtRest(const QString& base, const QString& project) {
    auto window = openedWindow(base, project);
    QElapsedTimer clock;
    clock.start();
    while (!simulatedShown(*window) && clock.elapsed() < 600000) QTest::qWait(20);
    if (!simulatedShown(*window)) {
        std::printf("the shown point's spectrum was not drawn\n");
        std::exit(1);
    }
    return window;
}

// Escape on the "Please wait" box of a calculation under way, as a user who
// lets it go on does.
void leaveTheWaitBox() {
    QWidget* box = QApplication::activeModalWidget();
    if (!qobject_cast<QProgressDialog*>(box)) {
        std::printf("no \"Please wait\" box\n");
        std::exit(1);
    }
    QTest::keyClick(box, Qt::Key_Escape);
}

// Export states of every point, as a user asks for it: every row selected,
// the list's menu and its entry, the folder chosen in the dialog.
void exportStatesOfEveryPoint(dorvane::ApplicationGUI& window, const QString& folder) {
    auto* list = window.findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
    list->selectAll();
    int answered = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (answered == 0) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* entry : menu->actions()) {
                if (entry->text() != QStringLiteral("Export states")) continue;
                menu->setActiveAction(entry);
                ++answered;
                QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_Return); });
                return;
            }
        } else if (answered == 1) {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name) return;
            dialog->setDirectory(folder);
            name->setText(folder);
            ++answered;
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
        }
    });
    answer.start(10);
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    if (answered != 2) {
        std::printf("the export was not asked for\n");
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int opens = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QApplication application(argc, argv);
    QTemporaryDir scratch;
    const QString formats = useScratchConfiguration(scratch);
    const Model& model = kModels[kRoughModel];
    const QString project = writeModelProject(model, scratch.path() + "/rough", formats);
    std::printf("%s\n", model.title);

    QElapsedTimer clock;
    clock.start();
    auto reference = openedWindow(scratch.path(), project);
    while (!simulatedShown(*reference) && clock.elapsed() < 600000) QTest::qWait(20);
    const qint64 calculation = clock.elapsed();
    std::printf("the first point's calculation alone: %.2f s%s\n", static_cast<double>(calculation) / 1000.0,
                simulatedShown(*reference) ? "" : " (not drawn)");
    reference.reset();
    QThreadPool::globalInstance()->waitForDone();

    auto once = openedWindow(scratch.path(), project);
    QTest::qWait(kUnderWayMs);
    const qint64 closedOnce = closeAndEnd(std::move(once));
    std::printf("closing %d ms into the calculation: program ends %lld ms after the answer (%.3f of the calculation)\n",
                kUnderWayMs, static_cast<long long>(closedOnce),
                static_cast<double>(closedOnce) / static_cast<double>(std::max<qint64>(calculation, 1)));

    auto reopened = openedWindow(scratch.path(), project);
    int mostAtOnce = QThreadPool::globalInstance()->activeThreadCount();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { mostAtOnce = std::max(mostAtOnce, QThreadPool::globalInstance()->activeThreadCount()); });
    watch.start(5);
    for (int open = 1; open < opens; ++open) {
        QTest::qWait(kOpenPaceMs);
        if (!reopened->openProject(project)) return 1;
    }
    QTest::qWait(kOpenPaceMs);
    watch.stop();
    const qint64 closedReopened = closeAndEnd(std::move(reopened));
    std::printf("opened %d times %d ms apart: at most %d calculations at once; program ends %lld ms after the answer "
                "(%.3f of one calculation)\n",
                opens, kOpenPaceMs, mostAtOnce, static_cast<long long>(closedReopened),
                static_cast<double>(closedReopened) / static_cast<double>(std::max<qint64>(calculation, 1)));

    auto calculating = windowAtRest(scratch.path(), project);
    calculating->findChild<QAction*>(QStringLiteral("actionCalculate_Spectrum"))->trigger();
    QTest::qWait(kUnderWayMs);
    leaveTheWaitBox();
    const qint64 closedCalculating = closeAndEnd(std::move(calculating));
    std::printf("closing %d ms into Calculate Spectrum (F10): program ends %lld ms after the answer (%.3f of the "
                "calculation)\n",
                kUnderWayMs, static_cast<long long>(closedCalculating),
                static_cast<double>(closedCalculating) / static_cast<double>(std::max<qint64>(calculation, 1)));

    const QString states = scratch.path() + "/states";
    QDir().mkpath(states);
    auto exporting = windowAtRest(scratch.path(), project);
    exportStatesOfEveryPoint(*exporting, states);
    QTest::qWait(kUnderWayMs);
    leaveTheWaitBox();
    const qint64 closedExporting = closeAndEnd(std::move(exporting));
    std::printf("closing %d ms into Export states of %d points: program ends %lld ms after the answer (%.3f of one "
                "calculation)\n",
                kUnderWayMs, kModelPoints, static_cast<long long>(closedExporting),
                static_cast<double>(closedExporting) / static_cast<double>(std::max<qint64>(calculation, 1)));
    return 0;
}
