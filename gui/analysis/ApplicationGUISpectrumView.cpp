#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/CoreError.h"
#include "core/ParserDefinitionLookup.h"
#include "core/SampleName.h"
#include "core/SpectrumReadError.h"
#include "core/SpectrumReader.h"
#include "gui/analysis/PlotNotice.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/ViewGeometry.h"
#include "gui/analysis/ViewStyle.h"
#include "gui/shell/WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QTimer>

#include <qwt_legend_data.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_legenditem.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <system_error>
#include <thread>

namespace dorvane {

namespace {

constexpr double kSpectrumLogFloor = 0.1;

// The dashed pen of the element curve drawn index-th, in the theme's colours.
QPen elementSpectrumPen(std::size_t index, bool darkTheme) {
    QPen pen(QColor(QString::fromStdString(elementSpectrumColour(index, darkTheme))), 1.8);
    pen.setDashPattern({6, 4});
    return pen;
}

// One value of a measurement method's settings, read the same from a method
// record or a nested table; empty when missing or not a string.
std::string methodString(const SettingValue& entry, const char* key) {
    if (const auto* method = std::get_if<SettingIBAMethod>(&entry)) {
        const auto value = method->map.find(key);
        if (value == method->map.end()) return {};
        const auto* text = std::get_if<std::string>(&value->second);
        return text ? *text : std::string();
    }
    if (const auto* table = std::get_if<std::shared_ptr<SettingTable>>(&entry)) {
        if (!*table) return {};
        const auto value = (*table)->map.find(key);
        if (value == (*table)->map.end()) return {};
        const auto* text = std::get_if<std::string>(&value->second);
        return text ? *text : std::string();
    }
    return {};
}

// The method's own value, else the first method's: a project whose method
// names changed still shows a spectrum.
std::string methodSetting(const InputConfig* config, const QString& method, const char* key) {
    if (!config) return {};
    const SettingValue* methods = config->iba.getPtr("Methods");
    const auto* table = methods ? std::get_if<std::shared_ptr<SettingTable>>(methods) : nullptr;
    if (!table || !*table || (*table)->map.empty()) return {};
    const auto own = (*table)->map.find(method.toStdString());
    if (own != (*table)->map.end()) {
        std::string value = methodString(own->second, key);
        if (!value.empty()) return value;
    }
    return methodString((*table)->map.begin()->second, key);
}

std::vector<double> readMeasuredCounts(const std::string& path, const std::string& parserId) {
    if (parserId.empty()) throw SpectrumReadError("Spectrum parser id is empty.");
    const toml::table definition = ParserDefinitions::loadCheckedTableById(parserId);
    SpectrumData data = SpectrumReader::readWithDefinition(path, definition);
    if (data.counts.empty()) throw SpectrumReadError("No counts parsed from spectrum file: " + path);
    return std::move(data.counts);
}

double largestFinite(const std::vector<double>& values, double start) {
    for (double value : values) {
        if (std::isfinite(value)) start = std::max(start, value);
    }
    return start;
}

}  // namespace

QString ApplicationGUI::methodFileSuffix(const QString& method) const {
    return QString::fromStdString(methodSetting(m_config.get(), method, "File_Suffix"));
}

std::string ApplicationGUI::methodFileType(const QString& method) const {
    return methodSetting(m_config.get(), method, "File_type");
}

void ApplicationGUI::updateSpectrumViewer(const QString& sample, const QString& method) {
    // Shown only after the view lock is released: the box runs a nested event
    // loop in which timers may redraw views, which take the same lock.
    reportSpectrumProblem(drawSpectrum(sample, method));
}

ApplicationGUI::SpectrumProblem ApplicationGUI::drawSpectrum(const QString& sample, const QString& method) {
    const auto draw = [&]() -> SpectrumProblem {
        QMutexLocker lock(&m_viewMutex);
        try {
            return drawSpectrumLocked(sample, method);
        } catch (const std::exception& error) {
            // Half a drawing would show curves of two samples at once.
            removeSpectrumCurves(true);
            const QString reason = QString::fromUtf8(error.what());
            return {QString(), tr("The spectrum of %1 could not be drawn:\n%2").arg(sample, reason),
                    tr("The spectrum of %1 could not be drawn: %2").arg(sample, reason.simplified())};
        }
    };
    m_measuredSpectrumDrawnAtOnce = false;
    const SpectrumProblem problem = draw();
    // A fitted point shown without its simulated spectra (a project file
    // keeps none), or with spectra the settings of now no longer give, has
    // them worked out aside; they are drawn when they come.
    // A spectrum read aside for its size comes back here once it is read.
    if (currentItemText(m_ui.listWidget_samples) == sample && problem.text.isEmpty() &&
        m_measuredSpectrumDrawnAtOnce) {
        if (const QString notice = pointSimulationNotice(sample); !notice.isEmpty()) {
            QMutexLocker lock(&m_viewMutex);
            setSpectrumNoticeLocked(notice);
        } else {
            simulateShownPoint(sample);
        }
    }
    return problem;
}

void ApplicationGUI::reportSpectrumProblem(const SpectrumProblem& problem) {
    if (problem.text.isEmpty()) return;
    {
        QMutexLocker lock(&m_viewMutex);
        setSpectrumNoticeLocked(problem.text);
    }
    const QString file = problem.file.isEmpty() ? problem.text : problem.file;
    if (m_spectrumProblemsTold.value(file) != problem.text) {
        m_spectrumProblemsTold.insert(file, problem.text);
        std::cout << "[Spectrum Viewer] " << problem.line.toStdString() << std::endl;
    }
    // A redraw while a run or a live session goes on asks nothing: the frame
    // and the Message view say it.
    if (m_analysisRunning || m_liveMode || m_spectrumProblemsAsked.contains(file)) return;
    // Said once the step that drew is over: by then every view shows the
    // sample, and no step (opening a project, say) waits half done under the
    // box; nor does the box come up over another one.
    QTimer::singleShot(0, this, [this, problem, file] {
        admitArrival(kSpectrumProblemArrival, ArrivalGate::Repeats::EachApplied, "reportSpectrumProblem",
                     [this, problem, file] {
                         // The user moved on to a spectrum that was drawn, or
                         // to another problem; a run started meanwhile; or a
                         // box of the file came first.
                         if (problem.text != spectrumNotice() || m_analysisRunning || m_liveMode ||
                             m_spectrumProblemsAsked.contains(file)) {
                             return;
                         }
                         m_spectrumProblemsAsked.insert(file);
                         QMessageBox::warning(this, tr("Spectrum Viewer"), problem.text, QMessageBox::Ok);
                     });
    });
}

void ApplicationGUI::setSpectrumNoticeLocked(const QString& text) {
    if (!m_spectrumPlot || !m_spectrumPlot->plot()) return;
    QwtPlot* plot = m_spectrumPlot->plot();
    PlotNotice* notice = nullptr;
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotTextLabel)) {
        if ((notice = dynamic_cast<PlotNotice*>(item))) break;
    }
    if (text.isEmpty()) {
        if (!notice) return;
        delete notice;
    } else if (notice) {
        if (notice->message() == text) return;
        notice->setMessage(text);
    } else {
        (new PlotNotice(text))->attach(plot);
        applyPlotTheme(m_spectrumPlot);
    }
    plot->replot();
}

QString ApplicationGUI::spectrumNotice() const {
    if (!m_spectrumPlot || !m_spectrumPlot->plot()) return {};
    for (QwtPlotItem* item : m_spectrumPlot->plot()->itemList(QwtPlotItem::Rtti_PlotTextLabel)) {
        if (const auto* notice = dynamic_cast<const PlotNotice*>(item)) return notice->message();
    }
    return {};
}

void ApplicationGUI::forgetSpectrumProblem(const QString& file) {
    m_spectrumProblemsTold.remove(file);
    m_spectrumProblemsAsked.remove(file);
}

void ApplicationGUI::forgetSpectrumProblems() {
    m_spectrumProblemsTold.clear();
    m_spectrumProblemsAsked.clear();
}

void ApplicationGUI::removeSpectrumCurves(bool measuredToo) {
    if (!m_spectrumPlot) return;
    if (measuredToo) {
        delete m_dataCurve;
        m_dataCurve = nullptr;
        setSpectrumNoticeLocked(QString());
    }
    delete m_simulatedCurve;
    m_simulatedCurve = nullptr;
    qDeleteAll(m_elementSpectrumCurves);
    m_elementSpectrumCurves.clear();
    if (m_spectrumPlot->plot()) m_spectrumPlot->plot()->replot();
}

ApplicationGUI::SpectrumProblem ApplicationGUI::drawSpectrumLocked(const QString& sample, const QString& methodName) {
    if (!m_config || !m_spectrumPlot || !m_spectrumPlot->plot()) return {};
    QListWidget* samples = m_ui.listWidget_samples;
    if (samples && samples->currentItem() && samples->currentItem()->text() != sample) return {};
    if (sample.isEmpty()) return {};
    // From here on the plot shows this sample or nothing: curves of the one
    // drawn before would pass for its spectrum.

    // The name becomes part of the spectrum's file name: a name the fit
    // refuses would read a file outside the spectrum folder.
    try {
        checkSampleName(sample.toStdString());
    } catch (const CoreError& refused) {
        std::cout << "[Spectrum Viewer] " << refused.what() << std::endl;
        removeSpectrumCurves(true);
        return {};
    }
    const SettingValue* folderValue = m_config->analysis.getPtr("Spectrum_dir");
    const auto* folder = folderValue ? std::get_if<std::string>(folderValue) : nullptr;
    const QString method = !methodName.isEmpty() ? methodName : (m_ui.comboBox_3 ? m_ui.comboBox_3->currentText() : QString());
    const QString suffix = methodFileSuffix(method);
    const std::string parserId = methodFileType(method);
    if (!folder || suffix.isEmpty()) {
        removeSpectrumCurves(true);
        return {};
    }

    QString path = QString::fromStdString(*folder);
    if (!path.isEmpty() && !path.endsWith('/') && !path.endsWith('\\')) path += '/';
    path += sample + '_' + suffix;

    if (!QFileInfo::exists(path)) {
        removeSpectrumCurves(true);
        // A file the system cannot even look for is not missing: its name is
        // longer than the system takes, and the sample's name is why.
        std::error_code lookup;
        const std::filesystem::file_status looked =
            std::filesystem::status(std::filesystem::u8path(path.toStdString()), lookup);
        if (!std::filesystem::exists(looked) && lookup == std::errc::filename_too_long) {
            const QString reason =
                tr("the name of the sample \"%1\" is too long for the file system, so its %2 spectrum file cannot "
                   "be opened.")
                    .arg(QString::fromStdString(shortenedSampleName(sample.toStdString())), method);
            return {path, tr("Spectrum file name too long:\n%1").arg(reason),
                    tr("Spectrum file name too long: %1").arg(reason)};
        }
        return {path, tr("Spectrum file not found:\n%1").arg(path), tr("Spectrum file not found: %1").arg(path)};
    }
    const std::string file = path.toStdString();
    const MeasuredSpectrumCache::FileStamp stamp = MeasuredSpectrumCache::stampOf(file);
    if (stamp.isLarge() && !m_measuredSpectrumCache.cached(file, parserId, stamp)) {
        // Until the counts arrive the plot shows nothing rather than the
        // curves of the sample shown before.
        removeSpectrumCurves(true);
        readSpectrumAside(file, parserId, stamp, sample, method);
        return {};
    }
    MeasuredSpectrumCache::Counts measured;
    try {
        measured = m_measuredSpectrumCache.counts(file, parserId, readMeasuredCounts);
    } catch (const std::exception& error) {
        removeSpectrumCurves(true);
        return spectrumUnreadable(path, QString::fromUtf8(error.what()));
    }
    forgetSpectrumProblem(path);
    setSpectrumNoticeLocked(QString());
    const std::vector<double>& counts = *measured;
    m_measuredSpectrumDrawnAtOnce = !stamp.isLarge();

    QwtPlot* plot = m_spectrumPlot->plot();
    const bool logX = m_spectrumPlot->logX();
    const bool logY = m_spectrumPlot->logY();
    std::vector<double> x;
    std::vector<double> y;
    spectrumCurvePoints(counts, logX, logY, kSpectrumLogFloor, x, y);
    if (!m_dataCurve) {
        m_dataCurve = new QwtPlotCurve(QStringLiteral("Data"));
        m_dataCurve->setLegendAttribute(QwtPlotCurve::LegendShowLine, true);
        m_dataCurve->setItemAttribute(QwtPlotItem::Legend, true);
        m_dataCurve->attach(plot);
    }
    m_dataCurve->setPen(QPen(QColor(m_darkMode ? "#ffffff" : "#000000"), 2.0, Qt::SolidLine));
    m_dataCurve->setSamples(x.data(), y.data(), static_cast<int>(x.size()));
    double largest = largestFinite(y, 0.0);

    const std::string sampleKey = sample.toStdString();
    const std::string methodKey = method.toStdString();
    std::vector<double> simulated;
    std::map<std::string, std::vector<double>> elements;
    // Spectra made of other values or settings than the point's and the
    // project's now are of another result or model: the fit curve of now is
    // worked out instead (drawSpectrum).
    const SpectraOrigin wanted = spectraWantedFor(sampleKey);
    {
        std::lock_guard<std::mutex> cacheLock(m_cacheMutex);
        const auto held = m_simulatedSpectraCache.find(sampleKey);
        if (held != m_simulatedSpectraCache.end() && held->second.madeOf.sameInputs(wanted)) {
            const PointSpectra& made = held->second;
            if (made.spectra) {
                const auto spectrum = made.spectra->find(methodKey);
                if (spectrum != made.spectra->end()) simulated = spectrum->second;
            }
            if (made.elementSpectra) {
                const auto byMethod = made.elementSpectra->find(methodKey);
                if (byMethod != made.elementSpectra->end() && byMethod->second) {
                    for (const auto& [element, values] : *byMethod->second) {
                        elements[element].assign(values.begin(), values.end());
                    }
                }
            }
        }
    }

    if (!simulated.empty() && allFinite(simulated)) {
        spectrumCurvePoints(simulated, logX, logY, kSpectrumLogFloor, x, y);
        if (!m_simulatedCurve) {
            m_simulatedCurve = new QwtPlotCurve(QStringLiteral("Simulated"));
            m_simulatedCurve->attach(plot);
        }
        m_simulatedCurve->setPen(QPen(QColor("#00ff00"), 2.2, Qt::SolidLine));
        m_simulatedCurve->setSamples(x.data(), y.data(), static_cast<int>(x.size()));
        largest = largestFinite(y, largest);
    } else if (m_simulatedCurve) {
        // A simulation that failed leaves NaNs; no curve beats a broken one.
        delete m_simulatedCurve;
        m_simulatedCurve = nullptr;
    }

    qDeleteAll(m_elementSpectrumCurves);
    m_elementSpectrumCurves.clear();
    if (m_ui.checkBox_5 && m_ui.checkBox_5->isChecked()) {
        std::size_t colour = 0;
        for (const auto& [element, spectrum] : elements) {
            if (spectrum.empty() || !allFinite(spectrum)) continue;
            spectrumCurvePoints(spectrum, logX, logY, kSpectrumLogFloor, x, y);
            auto* curve = new QwtPlotCurve(QString::fromStdString(element));
            curve->setPen(elementSpectrumPen(colour, m_darkMode));
            curve->setSamples(x.data(), y.data(), static_cast<int>(x.size()));
            curve->attach(plot);
            m_elementSpectrumCurves.append(curve);
            largest = largestFinite(y, largest);
            ++colour;
        }
    }

    if (!m_spectrumLegend) {
        m_spectrumLegend = new QwtPlotLegendItem;
        m_spectrumLegend->setBackgroundMode(QwtPlotLegendItem::LegendBackground);
        m_spectrumLegend->setBorderRadius(8);
        m_spectrumLegend->setSpacing(6);
        m_spectrumLegend->setItemSpacing(4);
        m_spectrumLegend->setItemMargin(4);
        m_spectrumLegend->attach(plot);
    }
    std::size_t legendEntries = 0;
    for (const QwtPlotItem* item : plot->itemList()) {
        if (item->testItemAttribute(QwtPlotItem::Legend)) ++legendEntries;
    }
    m_spectrumLegend->setAlignment(Qt::AlignTop | Qt::AlignRight);
    m_spectrumLegend->setMaxColumns(static_cast<uint>(spectrumLegendColumns(legendEntries)));
    styleLegend(m_spectrumLegend);
    applyPlotTheme(m_spectrumPlot);

    if (logX || logY) plot->updateAxes();
    plot->setAxisScaleDiv(QwtPlot::xTop, plot->axisScaleDiv(QwtPlot::xBottom));
    const auto xRange = viewAxisRange(counts.empty() ? 1.0 : static_cast<double>(counts.size() - 1), logX,
                                      m_spectrumPlot->logXFloor());
    const auto yRange = viewAxisRange(largest, logY, m_spectrumPlot->logYFloor());
    const QRectF view(xRange.first, yRange.first, xRange.second - xRange.first, yRange.second - yRange.first);
    // A view the user has not zoomed follows the data, so another sample's
    // higher counts are not cut off; a zoom stays.
    m_spectrumPlot->setDataBounds(
        view, m_rescaleSpectrum || !m_spectrumPlot->hasDataBounds() || m_spectrumPlot->showsDataBounds());
    m_rescaleSpectrum = false;
    plot->replot();
    return {};
}

void ApplicationGUI::recolourElementSpectra() {
    std::size_t colour = 0;
    for (QwtPlotCurve* curve : m_elementSpectrumCurves) curve->setPen(elementSpectrumPen(colour++, m_darkMode));
}

void ApplicationGUI::readSpectrumAside(const std::string& path, const std::string& parserId,
                                       const MeasuredSpectrumCache::FileStamp& stamp, const QString& sample,
                                       const QString& method) {
    const std::string key = MeasuredSpectrumCache::key(path, parserId);
    if (m_spectrumReadsAside.count(key) != 0) return;
    // The thread holds copies only and hands its counts over as its last
    // step; they arrive through the event loop, after it is listed here.
    std::thread reader;
    try {
        reader = std::thread([this, path, parserId] {
            SpectrumArrival arrival{path, parserId, nullptr, {}};
            try {
                arrival.counts = std::make_shared<const std::vector<double>>(readMeasuredCounts(path, parserId));
            } catch (const std::exception& error) {
                arrival.error = error.what();
            }
            m_spectrumMailbox.post(std::move(arrival));
        });
    } catch (const std::system_error& error) {
        std::cout << "[Spectrum Viewer] Cannot read " << path << ": " << error.what() << std::endl;
        return;
    }
    m_spectrumReadsAside.emplace(key, SpectrumReadAside{stamp, sample, method, std::move(reader)});
    std::cout << "[Spectrum Viewer] Reading " << path << " (" << stamp.size / (1024 * 1024) << " MiB) in the background"
              << std::endl;
}

void ApplicationGUI::takeSpectrumReadAside(const SpectrumArrival& arrival) {
    const auto found = m_spectrumReadsAside.find(MeasuredSpectrumCache::key(arrival.path, arrival.parserId));
    if (found == m_spectrumReadsAside.end()) return;
    SpectrumReadAside read = std::move(found->second);
    m_spectrumReadsAside.erase(found);
    read.reader.join();
    const QString shownMethod = m_ui.comboBox_3 ? m_ui.comboBox_3->currentText() : QString();
    const bool stillShown = currentItemText(m_ui.listWidget_samples) == read.sample && read.method == shownMethod;
    if (!arrival.counts) {
        // Said only while the user is still on that sample, as a read on
        // the window's own thread would have.
        if (stillShown) {
            reportSpectrumProblem(spectrumUnreadable(QString::fromStdString(arrival.path),
                                                     QString::fromStdString(arrival.error)));
        }
        return;
    }
    m_measuredSpectrumCache.store(arrival.path, arrival.parserId, arrival.counts, read.stamp);
    if (stillShown) updateSpectrumViewer(read.sample, read.method);
}

ApplicationGUI::SpectrumProblem ApplicationGUI::spectrumUnreadable(const QString& path, const QString& reason) {
    return {path, tr("Spectrum file could not be read:\n%1\n\n%2").arg(path, reason),
            tr("Spectrum file could not be read: %1: %2").arg(path, reason.simplified())};
}

void ApplicationGUI::selectRandomMethod() {
    QComboBox* methods = m_ui.comboBox_3;
    if (!methods || methods->count() == 0) return;
    const int current = methods->currentIndex();
    int target = current;
    if (methods->count() > 1) {
        thread_local std::mt19937 engine{std::random_device{}()};
        std::uniform_int_distribution<int> pick(0, methods->count() - 1);
        bool found = false;
        for (int draw = 0; draw < 4 && !found; ++draw) {
            target = pick(engine);
            found = target != current;
        }
        if (!found) target = (current + 1) % methods->count();
    }
    const QSignalBlocker blocker(methods);
    methods->setCurrentIndex(target);
    if (m_ui.listWidget_samples && m_ui.listWidget_samples->currentItem()) {
        m_rescaleSpectrum = true;
        updateSpectrumViewer(m_ui.listWidget_samples->currentItem()->text(), methods->itemText(target));
    }
}

}  // namespace dorvane
