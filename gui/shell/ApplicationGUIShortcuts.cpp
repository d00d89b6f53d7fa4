#include "gui/shell/ApplicationGUI.h"

#include <QKeySequence>
#include <QShortcut>

namespace dorvane {

void ApplicationGUI::installShortcuts() {
    // Rebuilt from scratch so that a second call does not stack shortcuts.
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
    auto* randomMethod = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    randomMethod->setContext(Qt::WindowShortcut);
    connect(randomMethod, &QShortcut::activated, this,
            [this] { guarded("selectRandomMethod", [this] { selectRandomMethod(); }); });
    m_shortcuts.append(randomMethod);
}

}  // namespace dorvane
