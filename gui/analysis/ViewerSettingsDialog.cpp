/*
 * Builds the modal exclusion dialog and keeps its list of excluded points. The caller fills the
 * variable box with setVariables before calling setSettings, because setSettings only selects a
 * variable the box already lists. handleSearch passes the chosen variable, the method's data key
 * and the threshold to the callback, then merges the hits through addExcludedPoints, which also
 * restores saved settings. Each list row keeps its bare point name under Qt::UserRole, since its
 * text may carry a value, and currentSettings reads the names back from there.
 */
#include "gui/analysis/ViewerSettingsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>

namespace dorvane {

namespace {

// Rows made in this dialog always carry the name in UserRole; the text fallback covers a row
// without it.
QString listedName(const QListWidgetItem* item) {
    const QString name = item->data(Qt::UserRole).toString();
    return name.isEmpty() ? item->text() : name;
}

}  // namespace

ViewerSettingsDialog::ViewerSettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Exclude points"));
    setModal(true);
    resize(420, 520);
    auto* layout = new QVBoxLayout(this);

    auto* methodGroup = new QGroupBox(tr("Exclusion method"), this);
    auto* form = new QFormLayout(methodGroup);
    variableBox = new QComboBox(methodGroup);
    variableBox->setEditable(false);
    methodBox = new QComboBox(methodGroup);
    // The data keys, not the translated labels, are what the callback receives and what
    // currentSettings stores.
    methodBox->addItem(tr("Minimum Value"), QStringLiteral("min"));
    methodBox->addItem(tr("Maximum Value"), QStringLiteral("max"));
    methodBox->addItem(tr("Mean-based Z score"), QStringLiteral("mean_z"));
    methodBox->addItem(tr("Median-based Z-score"), QStringLiteral("median_z"));
    thresholdBox = new QDoubleSpinBox(methodGroup);
    // The box clamps to ±1e12 and rounds to six decimals anything set to it, restored thresholds
    // included.
    thresholdBox->setRange(-1e12, 1e12);
    thresholdBox->setDecimals(6);
    thresholdBox->setValue(0.0);
    form->addRow(tr("Variable"), variableBox);
    form->addRow(tr("Method"), methodBox);
    form->addRow(tr("Threshold Value"), thresholdBox);
    layout->addWidget(methodGroup, 0);

    searchButton = new QPushButton(tr("Search and add"), this);
    connect(searchButton, &QPushButton::clicked, this, &ViewerSettingsDialog::handleSearch);
    layout->addWidget(searchButton);

    excludedGroup = new QGroupBox(this);
    auto* excludedLayout = new QVBoxLayout(excludedGroup);
    excludedList = new QListWidget(excludedGroup);
    excludedLayout->addWidget(excludedList);
    clearButton = new QPushButton(tr("Clear all excluded points"), excludedGroup);
    connect(clearButton, &QPushButton::clicked, this, &ViewerSettingsDialog::handleClear);
    excludedLayout->addWidget(clearButton);
    layout->addWidget(excludedGroup, 1);
    // Called once excludedGroup exists, so the title starts as "0 excluded points".
    updateExcludedCount();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void ViewerSettingsDialog::setVariables(const QStringList& names) {
    variables = names;
    // Remembered so that a refill keeps the same variable selected while it is still listed.
    // Otherwise the first name is taken, and an empty list leaves no selection.
    const QString previous = variableBox->currentText();
    variableBox->clear();
    variableBox->addItems(names);
    const int index = variableBox->findText(previous, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        variableBox->setCurrentIndex(index);
    } else if (!names.isEmpty()) {
        variableBox->setCurrentIndex(0);
    }
}

void ViewerSettingsDialog::setSettings(const ExclusionSettings& settings) {
    // An empty or unlisted variable or method leaves the current choice as it is; the threshold
    // and the list are always replaced.
    if (!settings.variable.isEmpty()) {
        const int index = variableBox->findText(settings.variable, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) variableBox->setCurrentIndex(index);
    }
    if (!settings.method.isEmpty()) {
        const int index = methodBox->findData(settings.method);
        if (index >= 0) methodBox->setCurrentIndex(index);
    }
    thresholdBox->setValue(settings.threshold);
    excludedList->clear();
    QList<SearchResult> restored;
    // Restored names carry no value (NaN), so their rows show the bare name and get no tooltip.
    for (const QString& name : settings.excludedPoints) restored.append(SearchResult{name});
    addExcludedPoints(restored);
}

ViewerSettingsDialog::ExclusionSettings ViewerSettingsDialog::currentSettings() const {
    ExclusionSettings settings;
    settings.variable = variableBox->currentText();
    const QVariant method = methodBox->currentData();
    // With no current item, currentData is invalid and the text, then empty, is stored instead.
    settings.method = method.isValid() ? method.toString() : methodBox->currentText();
    settings.threshold = thresholdBox->value();
    for (int row = 0; row < excludedList->count(); ++row) settings.excludedPoints << listedName(excludedList->item(row));
    return settings;
}

void ViewerSettingsDialog::setSearchCallback(SearchCallback callback) { searchCallback = std::move(callback); }

void ViewerSettingsDialog::handleSearch() {
    // Without a callback the button does nothing.
    if (!searchCallback) return;
    const SearchOutcome outcome =
        searchCallback(variableBox->currentText(), methodBox->currentData().toString(), thresholdBox->value());
    // When there are no hits the list is left unchanged, and the callback's own reason, when it
    // gives one, replaces the stock text.
    if (outcome.hits.isEmpty()) {
        const QString why =
            outcome.nothingFound.isEmpty() ? tr("No samples matched the current filter.") : outcome.nothingFound;
        QMessageBox::information(this, tr("No matches"), why);
        return;
    }
    addExcludedPoints(outcome.hits);
}

void ViewerSettingsDialog::handleClear() {
    excludedList->clear();
    updateExcludedCount();
}

void ViewerSettingsDialog::addExcludedPoints(const QList<SearchResult>& results) {
    // Names are compared exactly, case included, against the rows already listed and against
    // earlier hits of the same batch, so a repeated or empty name adds no row.
    QSet<QString> listed;
    for (int row = 0; row < excludedList->count(); ++row) listed.insert(listedName(excludedList->item(row)));
    for (const SearchResult& result : results) {
        if (result.name.isEmpty() || listed.contains(result.name)) continue;
        const bool hasValue = std::isfinite(result.value);
        QString text = result.name;
        // Example: a value of 3.14159265 gives the text "name  (3.14159)" at 6 significant digits
        // and the tooltip "Value: 3.14159265" at up to 10.
        if (hasValue) text += QStringLiteral("  (%1)").arg(result.value, 0, 'g', 6);
        auto* item = new QListWidgetItem(text, excludedList);
        item->setData(Qt::UserRole, result.name);
        if (hasValue) item->setToolTip(tr("Value: %1").arg(result.value, 0, 'g', 10));
        listed.insert(result.name);
    }
    updateExcludedCount();
}

void ViewerSettingsDialog::updateExcludedCount() {
    // The count is read from the list's rows, so every path that changes them calls this
    // afterwards.
    if (excludedGroup) excludedGroup->setTitle(tr("%1 excluded points").arg(excludedList->count()));
}

}  // namespace dorvane
