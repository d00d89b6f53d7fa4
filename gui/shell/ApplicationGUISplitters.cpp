// The user-resizable splitters that replace four fixed containers of the form.
#include "gui/shell/ApplicationGUI.h"

#include "gui/shell/SplitterRatios.h"

#include <QLayout>
#include <QSplitter>
#include <QWidget>
#include <QtGlobal>

#include <stdexcept>

namespace dorvane {

namespace {

// One container of the form to be replaced: its object name, whether its panes stack top to bottom
// (true) or side by side (false), and the member of ApplicationSettings that holds its stored
// ratios.
struct SplitterPlace {
    const char* name;
    bool vertical;
    std::vector<int> ApplicationSettings::*ratio;
};

// In the order they are built; construction stops at the first failure.
const SplitterPlace kSplitterPlaces[] = {
    {"mainView", false, &ApplicationSettings::Central_horizontal_ratio},
    {"centralColumn", true, &ApplicationSettings::centralPane_ratio},
    {"rightViewWidget", true, &ApplicationSettings::rightPane_ratio},
    {"splitter_left", true, &ApplicationSettings::leftPane_ratio},
};

// Replaces `from` by `to` in layout or in one of its nested layouts.
bool replaceInLayout(QLayout* layout, QWidget* from, QWidget* to) {
    // The search is depth first: each item is checked as a widget before its nested layout is
    // entered, and the first match ends the whole search.
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem* item = layout->itemAt(index);
        if (item->widget() == from) {
            // replaceWidget hands back the layout item that held `from`, and that item belongs to
            // the caller, so it is deleted here; `from` itself is not deleted by this.
            delete layout->replaceWidget(from, to, Qt::FindDirectChildrenOnly);
            return true;
        }
        if (QLayout* nested = item->layout(); nested && replaceInLayout(nested, from, to)) return true;
    }
    return false;
}

}  // namespace

// Each stored ratio list is copied as doubles for splitterSizes; a throw is only logged, so the
// containers not yet reached stay as the form built them.
void ApplicationGUI::buildSplitters() {
    try {
        for (const SplitterPlace& place : kSplitterPlaces) {
            const std::vector<int>& stored = m_settings.*place.ratio;
            wrapChildrenInSplitter(QString::fromLatin1(place.name), place.vertical,
                                   std::vector<double>(stored.begin(), stored.end()));
        }
    } catch (const std::exception& error) {
        qWarning("Splitter setup failed: %s", error.what());
    }
}

void ApplicationGUI::wrapChildrenInSplitter(const QString& name, bool vertical, const std::vector<double>& ratios) {
    QWidget* container = findChild<QWidget*>(name);
    if (!container) throw std::runtime_error("No widget named '" + name.toStdString() + "' found.");
    QWidget* parent = container->parentWidget();
    if (!parent || !parent->layout()) throw std::runtime_error("Parent of '" + name.toStdString() + "' has no layout.");

    auto* splitter = new QSplitter(vertical ? Qt::Vertical : Qt::Horizontal);
    splitter->setObjectName(name + QStringLiteral("_splitter"));
    // Only direct child widgets become panes, in the order findChildren returns them.
    const QList<QWidget*> children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (children.isEmpty()) {
        // The splitter has no parent yet, so nothing else would delete it.
        splitter->deleteLater();
        throw std::runtime_error("Widget '" + name.toStdString() + "' has no direct child widgets.");
    }
    std::vector<int> hints;
    for (QWidget* child : children) {
        // Each child is taken out of the container's own layout before the splitter adopts it, so
        // that layout holds no item for a widget it no longer manages.
        if (QLayout* own = container->layout()) own->removeWidget(child);
        const QSize hint = child->sizeHint();
        // Each size hint is taken along the splitting axis, heights for a vertical splitter and
        // widths for a horizontal one, and splitterSizes weighs these against the stored ratios.
        hints.push_back(vertical ? hint.height() : hint.width());
        splitter->addWidget(child);
    }
    const std::vector<int> sizes = splitterSizes(ratios, hints);
    splitter->setSizes(QList<int>(sizes.begin(), sizes.end()));

    replaceInLayout(parent->layout(), container, splitter);
    // The children already belong to the splitter, so deleting the container takes none of them
    // with it.
    container->deleteLater();
    // The form's pointer would dangle once the container is gone.
    for (QWidget** formPointer : {&m_ui.mainView, &m_ui.centralColumn, &m_ui.rightViewWidget, &m_ui.splitter_left}) {
        if (*formPointer == container) *formPointer = nullptr;
    }
    // A name that is already present keeps its first splitter.
    if (!m_splitters.contains(name)) m_splitters.insert(name, splitter);
}

// Each splitter's current pixel sizes are stored back as per-mille ratios through
// toPermilleRatios; a place with no splitter is skipped, so its stored ratio stays as it was.
void ApplicationGUI::saveSplitterRatios() {
    for (const SplitterPlace& place : kSplitterPlaces) {
        const QSplitter* splitter = m_splitters.value(QString::fromLatin1(place.name), nullptr);
        if (!splitter) continue;
        const QList<int> sizes = splitter->sizes();
        m_settings.*place.ratio = toPermilleRatios(std::vector<int>(sizes.begin(), sizes.end()));
    }
}

}  // namespace dorvane
