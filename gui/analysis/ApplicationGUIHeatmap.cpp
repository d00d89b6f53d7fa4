#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "gui/analysis/HeatMapDrawingRules.h"
#include "gui/analysis/HeatMapPlanning.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/SampleDotsCurve.h"
#include "gui/analysis/SelectedSampleRing.h"
#include "gui/analysis/ShownSamples.h"
#include "gui/analysis/WholeLabelScaleDraw.h"
#include "gui/shell/RunOnPool.h"
#include "gui/shell/SamplePositionRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLayoutItem>
#include <QMenu>
#include <QMutexLocker>
#include <QScrollArea>
#include <QSlider>

#include <qwt_plot.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace dorvane {

namespace {

const QString kTwoElements = QStringLiteral("Two elements");
const QString kThreeElements = QStringLiteral("Three elements");
const QString kAllElements = QStringLiteral("All elements");
// The least a map shrinks to: its axes, colour bar and a canvas that still
// shows the points apart.
const QSize kSmallestMap(160, 150);

// Whether two lists place their points alike, a point without a position
// (NaN) alike with another.
bool samePlaces(const std::vector<SamplePlace>& a, const std::vector<SamplePlace>& b) {
    const auto same = [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&same](const SamplePlace& p, const SamplePlace& q) {
        return same(p.position.first, q.position.first) && same(p.position.second, q.position.second) &&
               same(p.resolution.x, q.resolution.x) && same(p.resolution.y, q.resolution.y);
    });
}

// Grids every request in order, off the GUI thread. Only the last redraw's
// maps are wanted: once `stale` answers true the remaining maps are skipped
// and the running one ends at its next poll. Nothing may be thrown out of
// here, since QFuture::result would rethrow it on the GUI thread; a failure
// comes back as a map that is not ok and carries its message.
std::vector<HeatResult> computeHeatResults(const std::vector<HeatRequest>& requests,
                                           const CancellationCheck& stale) {
    std::vector<HeatResult> results;
    for (const HeatRequest& request : requests) {
        if (isCancelled(stale)) break;
        HeatResult result;
        result.name = request.name;
        result.rows = result.cols = request.spec.gridSize;
        result.xmin = request.spec.xmin;
        result.xmax = request.spec.xmax;
        result.ymin = request.spec.ymin;
        result.ymax = request.spec.ymax;
        result.label = QString::fromStdString(request.key);
        result.depthStep = request.depthStep;
        result.index = request.index;
        try {
            HeatMapData map = computeHeatMap(request.spec, stale);
            if (!map.error.empty()) {
                result.error = QString::fromStdString(map.error);
                results.push_back(std::move(result));
                continue;
            }
            if (!map.ok) continue;
            result.ok = true;
            result.triangulated = map.triangulated;
            result.rows = map.rows;
            result.cols = map.cols;
            result.values = std::move(map.values);
            result.x = std::move(map.x);
            result.y = std::move(map.y);
            result.z = std::move(map.z);
            result.triangles = std::move(map.triangles);
            result.zmin = map.zmin;
            result.zmax = map.zmax;
        } catch (const std::exception& error) {
            // Copying the request's name or key can still run out of memory.
            result.ok = false;
            result.error = QString::fromLocal8Bit(error.what());
        } catch (...) {
            result.ok = false;
            result.error = QStringLiteral("unknown error");
        }
        results.push_back(std::move(result));
    }
    return results;
}

// A map that shows its samples where they lie, over the box of their
// positions, and says why instead of showing values.
HeatResult noticeFrame(const QString& name, int index, int depthStep, const QString& notice,
                       const FinitePositionBox& box) {
    HeatResult frame;
    frame.name = name;
    frame.index = index;
    frame.depthStep = depthStep;
    frame.notice = notice;
    frame.xmin = box.xmin;
    frame.xmax = box.xmax;
    frame.ymin = box.ymin;
    frame.ymax = box.ymax;
    return frame;
}

// A plot whose own menu or dialog is open runs it on its stack and owns it:
// it leaves the view at once but is deleted only once that has closed.
void retireMapPlot(QWidget* widget) {
    auto* plot = qobject_cast<PlotWidget*>(widget);
    if (plot && plot->isAsking()) {
        plot->hide();
        QObject::connect(plot, &PlotWidget::doneAsking, plot, &QObject::deleteLater);
        return;
    }
    delete widget;
}

}  // namespace

bool ApplicationGUI::positionsAreLengths() const { return !isGridPositioning(positioningMode()); }

bool ApplicationGUI::isCrossSectionView() const {
    return m_ui.comboBox && m_ui.comboBox->currentText() == tr("Cross Section (2D)");
}

void ApplicationGUI::connectHeatmapControls() {
    if (QComboBox* quantity = m_ui.comboBox_2) {
        connect(quantity, &QComboBox::currentTextChanged, this,
                [this] { guarded("updateCrossSectionHeatmap", [this] { updateCrossSectionHeatmap(); }); });
        // Only the user's own pick asks which elements to map (picking the
        // same entry again asks anew); every redraw after it, a run's or a
        // live folder's included, maps the elements chosen then.
        connect(quantity, &QComboBox::textActivated, this, [this](const QString& picked) {
            if (picked != kTwoElements && picked != kThreeElements) return;
            guarded("chooseElements", [this, &picked] {
                chooseElements(picked == kTwoElements ? 2 : 3);
                updateCrossSectionHeatmap();
            });
        });
    }
}

void ApplicationGUI::updateCrossSectionHeatmap() {
    if (!m_heatmapScrollArea || !m_heatmapContainer || !m_heatmapGrid) return;
    m_colorBarWidgets.clear();
    if (!isCrossSectionView()) return;

    QMutexLocker lock(&m_viewMutex);
    const QString quantity = m_ui.comboBox_2 ? m_ui.comboBox_2->currentText() : QString();
    const QStringList elements = configuredElements();
    const bool showPoints = m_ui.checkBox && m_ui.checkBox->isChecked();

    QStringList elementMaps;
    bool elementView = false;
    if (quantity == kTwoElements || quantity == kThreeElements) {
        elementMaps = selectedElements();
        elementView = true;
    } else if (quantity == kAllElements) {
        elementMaps = selectedElements();
        for (const QString& element : elements) {
            if (!elementMaps.contains(element)) elementMaps.append(element);
        }
        elementView = true;
    } else if (elements.contains(quantity)) {
        elementMaps = QStringList{quantity};
        elementView = true;
    }

    // The store also keeps results of samples the list no longer names.
    const ResultRepository::Snapshot snapshot = m_repository ? m_repository->snapshot() : nullptr;
    const std::vector<std::string> listed = sampleListOf(m_config.get());
    const ShownSamples shown = shownSamples();
    // Every listed point is shown where it lies, with a result or without
    // one yet: during a run the maps keep the whole list in view while the
    // values come in. A result's own position goes first.
    m_mapSamplePoints.clear();
    std::unordered_set<std::string> placed;
    std::size_t withResult = 0;
    // Points written to whole micrometres on one slanted line stray from it
    // by up to half a micrometre: each point's own writing, on each axis,
    // tells how far it may and still make no map.
    std::vector<std::string> placedNames;
    std::vector<SamplePlace> places;
    for (const std::string& name : listed) {
        if (!shown.contains(name) || !placed.insert(name).second) continue;
        const SamplePlace& place = samplePlace(name);
        placedNames.push_back(name);
        places.push_back(place);
        auto [x, y] = place.position;
        const auto stored = snapshot ? snapshot->find(name) : ResultRepository::EntryMap::const_iterator();
        if (snapshot && stored != snapshot->end() && stored->second) {
            ++withResult;
            if (!std::isnan(stored->second->x)) x = stored->second->x;
            if (!std::isnan(stored->second->y)) y = stored->second->y;
        }
        m_mapSamplePoints.push_back({QString::fromStdString(name), x, y});
    }
    ListedPointCounts counts;
    counts.listed = listed.size();
    counts.shown = shown.size();
    counts.withResult = withResult;
    std::vector<double> pointsX;
    std::vector<double> pointsY;
    for (const MapSamplePoint& point : m_mapSamplePoints) {
        pointsX.push_back(point.x);
        pointsY.push_back(point.y);
    }
    if (placedNames != m_listedWriting.names || !samePlaces(places, m_listedWriting.places)) {
        m_listedWriting.resolutions = listedResolutions(placedNames, places);
        m_listedWriting.byName.clear();
        for (std::size_t i = 0; i < placedNames.size(); ++i) {
            m_listedWriting.byName.emplace(placedNames[i], m_listedWriting.resolutions[i]);
        }
        m_listedWriting.names = std::move(placedNames);
        m_listedWriting.places = std::move(places);
    }
    const std::vector<PositionResolution>& resolutions = m_listedWriting.resolutions;
    const std::unordered_map<std::string, PositionResolution>& writtenIn = m_listedWriting.byName;
    // Points on one line or at one position still get their plots: each map
    // then says why it cannot be drawn.
    const FinitePositionBox box = finitePositionBox(pointsX, pointsY, resolutions);
    counts.placed = box.count;
    const QString withoutValues = QString::fromStdString(mapsWithoutValuesNotice(counts));

    const double maxDepth = m_repository ? m_repository->getMaxDepth() : 0.0;
    QSlider* slider = m_ui.horizontalSlider;
    if (slider && maxDepth > 0.0) {
        const QSignalBlocker blocker(slider);
        slider->setRange(0, 100);
        slider->setSingleStep(1);
        slider->setPageStep(5);
    }
    const int steps = slider ? std::max(slider->maximum(), 1) : 100;
    const int step = slider ? slider->value() : 0;
    double depth = 0.0;
    QString depthText;
    int depthStep = -1;
    if (elementView) {
        depthStep = step;
        if (maxDepth > 0.0) {
            const double fraction = static_cast<double>(step) / steps;
            const bool inNm = m_depthInNm && depthTablesValid();
            depth = inNm ? nmToAreal(fraction * arealToNm(maxDepth)) : fraction * maxDepth;
            depthText = depthLabel(depth, 2);
            // The store rounds depths to this step to share its maps; depths
            // taken through the nm tables fall between its multiples.
            m_repository->setDepthResolution(inNm ? 0.0 : maxDepth / steps);
        }
    }

    // The maps asked for, in slot order: title and quantity.
    std::vector<std::pair<QString, QString>> maps;
    if (elementView) {
        for (const QString& element : elementMaps) {
            maps.emplace_back(depthText.isEmpty() ? element : element + tr(" at depth: %1").arg(depthText), element);
        }
    } else if (!quantity.isEmpty()) {
        maps.emplace_back(quantity, quantity);
    }
    std::vector<std::string> frameTitles;
    if (!withoutValues.isEmpty()) {
        std::vector<std::string> mapTitles;
        for (const auto& map : maps) mapTitles.push_back(map.first.toStdString());
        frameTitles = framesWithoutValues(mapTitles, quantity.toStdString());
    }

    // An element view without an element to map still gets its one frame,
    // which says why.
    const int plotCount = !withoutValues.isEmpty() ? static_cast<int>(frameTitles.size())
                          : elementView           ? std::max(static_cast<int>(elementMaps.size()), 1)
                                                  : 1;
    const int columns = plotCount >= 2 ? 2 : 1;
    const bool rebuilt = plotCount != m_heatmapPlots.size();
    if (rebuilt) {
        // The sample dots and rings go with their plots, which own them.
        while (QLayoutItem* item = m_heatmapGrid->takeAt(0)) {
            retireMapPlot(item->widget());
            delete item;
        }
        m_heatmapPlots.clear();
        for (int slot = 0; slot < plotCount; ++slot) {
            auto* plot = new PlotWidget(m_heatmapContainer);
            plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            // Qwt asks for more room than a row of two maps has in the window
            // at its default size; the grid then outgrew the scroll area and
            // pushed the x axes and the right colour bar out of sight.
            plot->plot()->setMinimumSize(kSmallestMap);
            // Set once: a notice's strip adds to these margins and takes its
            // pixels back when it goes.
            for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
                plot->plot()->plotLayout()->setCanvasMargin(heatmapCanvasMargin(), axis);
            }
            plot->setGridVisible(false, false);
            plot->setLogScaleMenuEnabled(false);
            plot->setImageFolderSource([this] { return exportStartFolder(); });
            plot->plot()->enableAxis(QwtPlot::yRight, true);
            // The x axes get theirs with every redraw.
            for (const int axis : {QwtPlot::yLeft, QwtPlot::yRight}) {
                plot->plot()->setAxisScaleDraw(axis, new WholeLabelScaleDraw);
            }
            QwtScaleWidget* colorBar = plot->plot()->axisWidget(QwtPlot::yRight);
            colorBar->setColorBarEnabled(true);
            colorBar->setColorBarWidth(14);
            colorBar->setMargin(10);
            connect(plot, &PlotWidget::contextMenuAboutToShow, this, [this](QMenu* menu) {
                guarded("addInterpolationMenu", [this, menu] { addInterpolationMenu(menu); });
            });
            plot->plot()->canvas()->installEventFilter(this);
            m_heatmapPlots.append(plot);
        }
    }
    while (QLayoutItem* item = m_heatmapGrid->takeAt(0)) delete item;
    for (int slot = 0; slot < m_heatmapPlots.size(); ++slot) {
        PlotWidget* plot = m_heatmapPlots[slot];
        if (!plot) continue;
        m_heatmapGrid->addWidget(plot, slot / columns, slot % columns);
        plot->plot()->canvas()->installEventFilter(this);
        // Shown with the view at once, not when the layout gets round to it:
        // the old plots are gone already.
        if (rebuilt) plot->show();
    }
    m_heatmapGrid->setColumnStretch(0, 1);
    m_heatmapGrid->setColumnStretch(1, columns == 2 ? 1 : 0);

    // A task of an older redraw is not waited for: the new generation makes
    // it end at its next poll, and its result is dropped when it arrives.
    m_heatmapGeneration = m_heatmapGenerations.advance();

    // More results than at the last redraw: the maps show them whole.
    const std::uint64_t sampleCount = withResult;
    if (sampleCount > m_heatmapSampleCount) m_rescaleHeatmaps = true;
    m_heatmapSampleCount = sampleCount;

    const bool boundsKnown = m_heatmapBounds.isValid();
    const QRectF bounds =
        box.count > 0 ? QRectF(QPointF(box.xmin, box.ymin), QPointF(box.xmax, box.ymax)) : QRectF();
    // Another set of points (a shorter sample list, points excluded) is shown
    // whole; the user's zoom stays while the same points are shown.
    const bool boundsMoved = boundsKnown && bounds != m_heatmapBounds;
    m_heatmapBounds = bounds;

    HeatDrawContext context;
    context.showPoints = showPoints;
    context.points = m_mapSamplePoints;
    context.rescale = m_analysisRunning || !boundsKnown || boundsMoved || rebuilt || m_rescaleHeatmaps;
    context.plotCount = plotCount;
    context.pointBox = box;
    context.lengths = positionsAreLengths();

    if (!withoutValues.isEmpty()) {
        std::vector<HeatResult> frames;
        for (int slot = 0; slot < plotCount; ++slot) {
            frames.push_back(noticeFrame(QString::fromStdString(frameTitles[static_cast<std::size_t>(slot)]), slot,
                                         -1, withoutValues, box));
        }
        drawHeatmaps(context, frames);
        return;
    }

    std::vector<HeatRequest> requests;
    std::vector<HeatResult> ready;
    if (elementView && elementMaps.isEmpty()) {
        const bool chosen = quantity == kTwoElements || quantity == kThreeElements;
        const std::string reason = noElementNotice(quantity.toStdString(), chosen);
        ready.push_back(noticeFrame(quantity, 0, depthStep, QString::fromStdString(reason), box));
    }
    for (int slot = 0; slot < static_cast<int>(maps.size()); ++slot) {
        const auto& [title, mapQuantity] = maps[static_cast<std::size_t>(slot)];
        if (elementView && !elements.contains(mapQuantity)) {
            // Chosen for an earlier project: the map says so rather than
            // asking again under whatever the user is doing.
            const std::string missing = missingElementNotice(mapQuantity.toStdString(), quantity.toStdString());
            ready.push_back(noticeFrame(mapQuantity, slot, depthStep, QString::fromStdString(missing), box));
            continue;
        }
        if (elementView) {
            addHeatmapRequest(title, mapQuantity, depth, depthStep, slot, shown, box, writtenIn, requests, ready);
        } else {
            addHeatmapRequest(title, mapQuantity, 0.0, -1, slot, shown, box, writtenIn, requests, ready);
        }
    }

    if (requests.empty()) {
        if (!ready.empty()) {
            drawHeatmaps(context, ready);
        } else if (m_analysisRunning) {
            updateSelectedSampleMarker(showPoints);
        } else {
            drawHeatmaps(context, {});
        }
        return;
    }

    const int generation = m_heatmapGeneration;
    QFuture<std::vector<HeatResult>> task =
        runOnPool([requests, staleCheck = m_heatmapGenerations.staleCheck(generation)] {
            return computeHeatResults(requests, staleCheck);
        });
    m_heatmapWatcher.disconnect();
    connect(&m_heatmapWatcher, &QFutureWatcher<std::vector<HeatResult>>::finished, this,
            [this, generation, context, ready] {
                admitArrival(kHeatmapsComputedArrival, ArrivalGate::Repeats::NewestApplied, "onHeatmapComputed",
                             [this, generation, context, ready] { onHeatmapComputed(generation, context, ready); });
            });
    m_heatmapWatcher.setFuture(task);
}

void ApplicationGUI::addHeatmapRequest(const QString& title, const QString& quantity, double depth, int depthStep,
                                       int index, const ShownSamples& shown, const FinitePositionBox& listedBox,
                                       const std::unordered_map<std::string, PositionResolution>& writtenIn,
                                       std::vector<HeatRequest>& requests, std::vector<HeatResult>& ready) {
    const ResultRepository::PlotData data = m_repository->get2DPlotData(quantity.toStdString(), depth);
    if (data.samples.empty()) return;

    HeatMapSpec spec;
    spec.mode = m_interpolationMode;
    std::vector<PositionResolution> resolutions;
    const std::size_t count = std::min({data.x.size(), data.y.size(), data.values.size(), data.samples.size()});
    for (std::size_t i = 0; i < count; ++i) {
        if (!shown.contains(data.samples[i])) continue;
        spec.x.push_back(data.x[i]);
        spec.y.push_back(data.y[i]);
        spec.z.push_back(data.values[i]);
        const auto written = writtenIn.find(data.samples[i]);
        resolutions.push_back(written != writtenIn.end() ? written->second : samplePlace(data.samples[i]).resolution);
    }
    if (spec.x.empty()) return;
    std::optional<FixedQuantity> fixed;
    if (m_config) {
        const SettingValue* parameters = m_config->analysis.getPtr("Parameters");
        const SettingValue* links = m_config->analysis.getPtr("Parameter_constraints");
        const auto* entries = parameters ? std::get_if<std::vector<ParameterEntry>>(parameters) : nullptr;
        const auto* constraints = links ? std::get_if<std::vector<ParameterConstraint>>(links) : nullptr;
        const std::vector<ParameterConstraint> noLinks;
        if (entries) fixed = fixedQuantity(quantity.toStdString(), *entries, constraints ? *constraints : noLinks);
    }
    // Said before the cache is asked: a map cached for other positions must
    // not stand in for one that cannot be drawn.
    const PositionUnit unit = mapPositionUnit(listedBox, positionsAreLengths());
    if (const std::string notice = mapNotice(spec.x, spec.y, spec.z, resolutions, listedBox, unit, fixed);
        !notice.empty()) {
        ready.push_back(noticeFrame(title, index, depthStep, QString::fromStdString(notice), listedBox));
        return;
    }
    // The map is made of the points with values only: it shows nothing
    // where none has come yet.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < spec.x.size(); ++i) {
        if (!std::isfinite(spec.x[i]) || !std::isfinite(spec.y[i]) || !std::isfinite(spec.z[i])) continue;
        spec.x[kept] = spec.x[i];
        spec.y[kept] = spec.y[i];
        spec.z[kept] = spec.z[i];
        ++kept;
    }
    spec.x.resize(kept);
    spec.y.resize(kept);
    spec.z.resize(kept);
    if (m_interpolationMode == HeatInterpolation::IDW) thinSamples(1200, spec.x, spec.y, spec.z);

    spec.gridSize = heatmapGridSize(m_interpolationMode, spec.x.size(), m_settings.viewer_gridSize);
    const std::string key =
        heatmapCacheKey(quantity.toStdString(), depthStep, depth, m_interpolationMode, spec.gridSize);

    const auto cached = m_heatmapCache.find(key);
    if (cached != m_heatmapCache.end()) {
        HeatResult result = cached->second;
        result.name = title;
        result.index = index;
        result.label = QString::fromStdString(key);
        result.depthStep = depthStep;
        result.ok = true;
        ready.push_back(std::move(result));
        return;
    }

    const FinitePositionBox box = finitePositionBox(spec.x, spec.y);
    spec.xmin = box.xmin;
    spec.xmax = box.xmax;
    spec.ymin = box.ymin;
    spec.ymax = box.ymax;
    if (!std::isfinite(spec.xmin) || !std::isfinite(spec.xmax) || !std::isfinite(spec.ymin) ||
        !std::isfinite(spec.ymax) || spec.xmin == spec.xmax || spec.ymin == spec.ymax) {
        return;
    }
    if (spec.gridSize <= 1) return;
    requests.push_back({title, key, depthStep, index, std::move(spec)});
}

void ApplicationGUI::onHeatmapComputed(int generation, const HeatDrawContext& context,
                                       const std::vector<HeatResult>& ready) {
    if (m_heatmapWatcher.isCanceled() || generation != m_heatmapGeneration) return;
    const std::vector<HeatResult> computed = poolResult(m_heatmapWatcher.future());
    std::vector<HeatResult> results = ready;
    for (const HeatResult& result : computed) {
        if (result.ok && !result.label.isEmpty()) {
            HeatResult cached = result;
            cached.index = -1;
            m_heatmapCache[result.label.toStdString()] = std::move(cached);
        }
        results.push_back(result);
    }
    drawHeatmaps(context, results);
}

void ApplicationGUI::chooseElements(int count) {
    const QStringList elements = configuredElements();
    if (!m_ui.comboBox_2 || elements.isEmpty()) return;
    // Taken over whole once the last dialog is answered: a redraw meanwhile
    // still maps the earlier choice.
    QStringList chosen;
    for (int i = 1; i <= count; ++i) {
        bool ok = false;
        const QString element = QInputDialog::getItem(this, tr("Select element"), tr("Element %1").arg(i), elements,
                                                      0, false, &ok);
        if (ok && !element.isEmpty() && !chosen.contains(element, Qt::CaseSensitive)) chosen.append(element);
    }
    m_chosenElements = chosen;
}

QStringList ApplicationGUI::selectedElements() const {
    if (!m_ui.comboBox_2) return {};
    const QString quantity = m_ui.comboBox_2->currentText();
    if (quantity == kAllElements) return configuredElements();
    if (quantity == kTwoElements || quantity == kThreeElements) return m_chosenElements;
    return QStringList{quantity};
}

}  // namespace dorvane
