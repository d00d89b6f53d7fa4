/*
 * Drives ViewerSettingsDialog through its public calls under Qt Test. It sets variables and stored
 * settings, injects a search callback that returns canned results and triggers handleSearch. It
 * then reads back the list rows, the count in the group-box title and currentSettings. A
 * ModalDriver records the message boxes the dialog opens, so the no-match paths are checked
 * without a user.
 */
#include "tests/gui/GuiTestSupport.h"

#include "gui/analysis/ViewerSettingsDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>

#include <limits>

using dorvane::ViewerSettingsDialog;
using dorvane::guitest::ModalDriver;

namespace {

QStringList rowTexts(ViewerSettingsDialog& dialog) {
    QStringList texts;
    // Expects exactly one list widget in the dialog and reads its rows from top to bottom.
    auto* list = dialog.findChild<QListWidget*>();
    for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text();
    return texts;
}

QString countTitle(ViewerSettingsDialog& dialog) {
    // Looks for the group box whose title ends in "excluded points" and returns an empty string if
    // there is none.
    for (auto* group : dialog.findChildren<QGroupBox*>())
        if (group->title().endsWith("excluded points")) return group->title();
    return {};
}

}  // namespace

class ViewerSettingsDialogQtTest : public QObject {
    Q_OBJECT

private slots:
    void searchAddsEachNameOnceWithItsValue() {
        ViewerSettingsDialog dialog;
        dialog.setVariables({"Chi2", "fwhm"});
        // The settings are variable, method, threshold and excluded names. Starting with "A"
        // excluded makes the count read 1.
        dialog.setSettings({"fwhm", "max", 3.0, {"A"}});
        QString askedVariable, askedMethod;
        double askedThreshold = 0.0;
        dialog.setSearchCallback([&](const QString& variable, const QString& method, double threshold) {
            askedVariable = variable;
            askedMethod = method;
            askedThreshold = threshold;
            // "A" is already excluded, "B" comes twice and one name is empty. Only one "B" is
            // added, labelled with its value after two spaces, so the rows become "A" and "B
            // (2.5)".
            return QList<ViewerSettingsDialog::SearchResult>{{"A", 1.0}, {"B", 2.5}, {"B", 2.5}, {"", 1.0}};
        });
        QCOMPARE(countTitle(dialog), QString("1 excluded points"));
        dialog.handleSearch();
        QCOMPARE(askedVariable, QString("fwhm"));
        QCOMPARE(askedMethod, QString("max"));
        QCOMPARE(askedThreshold, 3.0);
        QCOMPARE(rowTexts(dialog), QStringList({"A", "B  (2.5)"}));
        QCOMPARE(countTitle(dialog), QString("2 excluded points"));
        QCOMPARE(dialog.currentSettings().excludedPoints, QStringList({"A", "B"}));
    }

    void emptySearchSaysNoMatches() {
        ViewerSettingsDialog dialog;
        dialog.setSearchCallback([](const QString&, const QString&, double) { return QList<ViewerSettingsDialog::SearchResult>{}; });
        // The driver must exist before handleSearch so that it sees the modal box the search
        // opens.
        ModalDriver driver;
        dialog.handleSearch();
        QCOMPARE(driver.seen().size(), std::size_t{1});
        QCOMPARE(driver.seen()[0].title, QString("No matches"));
        QCOMPARE(driver.seen()[0].text, QString("No samples matched the current filter."));
        QCOMPARE(countTitle(dialog), QString("0 excluded points"));
    }

    void aSearchWithNothingToLookAtSaysWhy() {
        ViewerSettingsDialog dialog;
        dialog.setVariables({"Chi2"});
        dialog.setSearchCallback([](const QString& variable, const QString&, double) {
            ViewerSettingsDialog::SearchOutcome outcome;
            // A non-empty nothingFound text replaces the generic message, while the title stays
            // "No matches".
            outcome.nothingFound = "No sample point has a value of " + variable + ".";
            return outcome;
        });
        ModalDriver driver;
        dialog.handleSearch();
        QCOMPARE(driver.seen().size(), std::size_t{1});
        QCOMPARE(driver.seen()[0].title, QString("No matches"));
        QCOMPARE(driver.seen()[0].text, QString("No sample point has a value of Chi2."));
        QCOMPARE(countTitle(dialog), QString("0 excluded points"));
    }

    void unknownStoredVariableKeepsTheFirst() {
        ViewerSettingsDialog dialog;
        dialog.setVariables({"Chi2", "fwhm"});
        // A stored variable that is not offered falls back to the first variable, and an empty
        // method becomes "min".
        dialog.setSettings({"gone", "", 0.0, {}});
        QCOMPARE(dialog.currentSettings().variable, QString("Chi2"));
        QCOMPARE(dialog.currentSettings().method, QString("min"));
        dialog.setSettings({"fwhm", "mean_z", -1.5, {}});
        // Replacing the variables keeps "fwhm" because it is still offered, and the method and
        // threshold are left unchanged.
        dialog.setVariables({"beamEnergy", "fwhm"});
        QCOMPARE(dialog.currentSettings().variable, QString("fwhm"));
        QCOMPARE(dialog.currentSettings().method, QString("mean_z"));
        QCOMPARE(dialog.currentSettings().threshold, -1.5);
    }
};

// The macro supplies main for this test class. The moc include is needed because a Q_OBJECT class
// is declared in this .cpp file.
DORVANE_GUI_TEST_MAIN(ViewerSettingsDialogQtTest)
#include "ViewerSettingsDialogQtTest.moc"
