/*
 * Checks the modal driver against real boxes: a queued No answers a question box, an unanswered
 * warning closes by its default button, and a queued text fills an item dialog, with each widget's
 * title, text or label recorded in order.
 */
#include "tests/gui/GuiTestSupport.h"

#include <QInputDialog>
#include <QMessageBox>

using dorvane::guitest::ModalDriver;

class ModalDriverQtTest : public QObject {
    Q_OBJECT
private slots:
    void recordsBoxesAndPressesTheQueuedButton() {
        ModalDriver driver;
        driver.pressNext(QMessageBox::No);
        // The box blocks in its own event loop, where the driver's poll finds it and clicks No.
        const auto answer = QMessageBox::question(nullptr, "Exit or Stay", "Really exit?", QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(answer, QMessageBox::No);
        // Nothing is queued now, so the driver presses the warning's default button.
        QMessageBox::warning(nullptr, "Validation", "Something is wrong.");
        QCOMPARE(int(driver.seen().size()), 2);
        QCOMPARE(driver.seen()[0].title, QString("Exit or Stay"));
        QCOMPARE(driver.seen()[1].text, QString("Something is wrong."));
    }

    void fillsInputDialogs() {
        ModalDriver driver;
        driver.fillNextInput("Au");
        bool ok = false;
        const QString item = QInputDialog::getItem(nullptr, "Select element", "Element:", {"Si", "Au"}, 0, false, &ok);
        QVERIFY(ok);
        QCOMPARE(item, QString("Au"));
        QCOMPARE(driver.seen().at(0).text, QString("Element:"));
        // The one queued answer was used by the item dialog.
        QVERIFY(driver.allAnswered());
    }
};

DORVANE_GUI_TEST_MAIN(ModalDriverQtTest)
#include "ModalDriverQtTest.moc"
