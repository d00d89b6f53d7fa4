#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <utility>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QListWidget;
class QPushButton;

namespace dorvane {

// The "Exclude points" dialog: the user picks a quantity, a search method and
// a threshold, collects the matching sample points in a list and applies it.
// The search itself belongs to the main window and arrives as a callback.
class ViewerSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // One hit of a search; a name restored from the settings has no value.
    struct SearchResult {
        QString name;
        double value = std::numeric_limits<double>::quiet_NaN();
    };

    // The dialog's state as the main window keeps it between uses.
    struct ExclusionSettings {
        QString variable;
        QString method;
        double threshold = 0.0;
        QStringList excludedPoints;
    };

    // What a search found. When it found nothing, `nothingFound` says why,
    // when there is more to say than that nothing matched the filter (no
    // point has a value to search, say).
    struct SearchOutcome {
        SearchOutcome() = default;
        // Not explicit: a search that has only hits to tell returns them.
        SearchOutcome(QList<SearchResult> found) : hits(std::move(found)) {}
        QList<SearchResult> hits;
        QString nothingFound;
    };

    using SearchCallback =
        std::function<SearchOutcome(const QString& variable, const QString& method, double threshold)>;

    explicit ViewerSettingsDialog(QWidget* parent = nullptr);

    void setVariables(const QStringList& names);
    void setSettings(const ExclusionSettings& settings);
    ExclusionSettings currentSettings() const;
    void setSearchCallback(SearchCallback callback);

public slots:
    void handleSearch();
    void handleClear();

private:
    void addExcludedPoints(const QList<SearchResult>& results);
    void updateExcludedCount();

    QComboBox* variableBox = nullptr;
    QComboBox* methodBox = nullptr;
    QDoubleSpinBox* thresholdBox = nullptr;
    QListWidget* excludedList = nullptr;
    QPushButton* searchButton = nullptr;
    QPushButton* clearButton = nullptr;
    QGroupBox* excludedGroup = nullptr;
    SearchCallback searchCallback;
    QStringList variables;
};

}  // namespace dorvane
