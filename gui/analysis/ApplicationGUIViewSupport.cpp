/*
 * Gives each sample a plot position and themes plots for the analysis views. samplePosition reads
 * the positioning mode and sample list from the analysis settings through analysisString, then
 * caches its answer per name in m_positionCache. In batch mode samples sit on a square grid in
 * list order; in any other mode the coordinates come from fields of the sample's name.
 * applyPlotTheme colours a plot, its legends and its curve titles for the current light or dark
 * mode.
 */
#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "gui/analysis/PlotWidget.h"

#include <QListWidget>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_legenditem.h>
#include <qwt_text.h>

#include <cctype>
#include <cmath>
#include <sstream>

namespace dorvane {

namespace {

// Gives an empty string when there is no config, the key is absent or its value is not a string.
std::string analysisString(const InputConfig* config, const char* key) {
    if (!config) return {};
    const SettingValue* value = config->analysis.getPtr(key);
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string();
}

}  // namespace

// The views place samples and theme their plots through these two; they are
// kept here, next to the views, until the shell's own versions take over.
std::pair<double, double> ApplicationGUI::samplePosition(const std::string& name) {
    // A name's first computed position is reused on every later call, so a settings change does
    // not move a sample already placed.
    const auto cached = m_positionCache.find(name);
    if (cached != m_positionCache.end()) return cached->second;

    std::string mode = "Scan";
    if (m_config) {
        // The underscore key wins over the spaced one; an empty value falls back to Scan.
        if (m_config->analysis.getPtr("Positioning_mode")) {
            mode = analysisString(m_config.get(), "Positioning_mode");
        } else if (m_config->analysis.getPtr("Positioning mode")) {
            mode = analysisString(m_config.get(), "Positioning mode");
        }
        if (mode.empty()) mode = "Scan";
    }
    // Lowercased so "Batch" matches too; every mode other than batch parses the name.
    for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    std::pair<double, double> position{0.0, 0.0};
    if (mode == "batch") {
        std::vector<std::string> samples;
        if (m_config) {
            const SettingValue* value = m_config->analysis.getPtr("Sample_list");
            if (const auto* list = value ? std::get_if<std::vector<std::string>>(value) : nullptr) samples = *list;
        }
        if (samples.empty() && m_ui.listWidget_samples) {
            for (int row = 0; row < m_ui.listWidget_samples->count(); ++row) {
                samples.push_back(m_ui.listWidget_samples->item(row)->text().toStdString());
            }
        }
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (samples[i] != name) continue;
            // Ten samples give ceil(sqrt(10)) = 4 columns, so index 5 lands at (1, 1). A name not
            // in the list stays at (0, 0).
            const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(samples.size()))));
            position = {static_cast<double>(i % columns), static_cast<double>(i / columns)};
            break;
        }
    } else {
        std::vector<std::string> fields;
        std::stringstream stream(name);
        std::string field;
        while (std::getline(stream, field, '_')) fields.push_back(field);
        if (fields.size() >= 4) {
            try {
                // "s_100_x_200_y" splits into five fields, giving (100e-6, 200e-6). A field that
                // is not a number throws, and the catch leaves (0, 0).
                position = {std::stod(fields[fields.size() - 4]) * 1e-6, std::stod(fields[fields.size() - 2]) * 1e-6};
            } catch (const std::exception&) {
                position = {0.0, 0.0};
            }
        }
    }
    m_positionCache[name] = position;
    return position;
}

void ApplicationGUI::applyPlotTheme(PlotWidget* plot) {
    if (!plot) return;
    const QColor text = m_darkMode ? QColor(Qt::white) : QColor(Qt::black);
    plot->applyTheme(m_darkMode ? QColor(45, 45, 45) : QColor(230, 230, 235), text, 10);
    QwtPlot* qwtPlot = plot->plot();
    if (!qwtPlot) return;
    for (QwtPlotItem* item : qwtPlot->itemList(QwtPlotItem::Rtti_PlotLegend)) {
        styleLegend(static_cast<QwtPlotLegendItem*>(item));
    }
    for (QwtPlotItem* item : qwtPlot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        QwtText title = item->title();
        // A hidden curve's legend title turns grey.
        title.setColor(item->isVisible() ? text : QColor(140, 140, 140));
        item->setTitle(title);
    }
}

}  // namespace dorvane
