// Browsing the points of a reopened fitted project with the Down arrow in the
// sample list, on the offscreen platform, for models of growing simulation
// cost: the project file keeps no simulated spectra, so each point shown is
// simulated anew. For every model the project is written with its reference
// files and spectra, opened through openProject, and the list is walked
// point by point at a user's pace; a timer that should fire every 5 ms
// measures how long the window's event loop stood still. Prints, per model,
// the longest stall per Down arrow (goal: under 100 ms for every model) and
// how long the last point's simulated spectrum took to arrive.
//
// Usage: gui_reopened_browsing [arrows per model]
#include "bench/ReopenedModelProject.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace dorvane::bench;

namespace {

constexpr int kPaceMs = 150;  // between two arrows, as a user reads a point

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int arrows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    QApplication application(argc, argv);
    QTemporaryDir scratch;
    const QString formats = useScratchConfiguration(scratch);

    bool allUnderGoal = true;
    int index = 0;
    for (const Model& model : kModels) {
        const QString folder = scratch.path() + "/model" + QString::number(index++);
        const QString project = writeModelProject(model, folder, formats);
        auto window = std::make_unique<dorvane::ApplicationGUI>(scratch.path(), dorvane::ApplicationSettings{});
        window->resize(1400, 900);
        window->show();
        if (!window->openProject(project)) {
            std::printf("%s: the project did not open\n", model.title);
            return 1;
        }
        QListWidget* list = window->findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        list->setFocus();
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        qint64 lastShot = 0;
        qint64 stall = 0;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            stall = std::max(stall, now - lastShot);
            lastShot = now;
        });
        heartbeat.start(5);
        qint64 longest = 0;
        for (int arrow = 0; arrow < arrows && list->currentRow() + 1 < list->count(); ++arrow) {
            QApplication::processEvents();
            lastShot = clock.elapsed();
            stall = 0;
            const qint64 pressed = clock.elapsed();
            QTest::keyClick(list, Qt::Key_Down);
            stall = std::max(stall, clock.elapsed() - pressed);
            QTest::qWait(kPaceMs);
            longest = std::max(longest, stall);
        }
        // The last point shown gets its spectrum once the calculations before it end.
        const qint64 lastArrow = clock.elapsed();
        while (!simulatedShown(*window) && clock.elapsed() - lastArrow < 120000) QTest::qWait(20);
        const bool drawn = simulatedShown(*window);
        heartbeat.stop();
        allUnderGoal = allUnderGoal && longest < 100;
        std::printf("%-62s longest stall per Down arrow %4lld ms (goal < 100 ms); last point's spectrum %s after "
                    "%.2f s\n",
                    model.title, static_cast<long long>(longest), drawn ? "drawn" : "NOT drawn",
                    static_cast<double>(clock.elapsed() - lastArrow) / 1000.0);
        std::fflush(stdout);
    }
    std::printf("%s\n", allUnderGoal ? "every model under 100 ms" : "a model stalled the window 100 ms or more");
    return 0;
}
