#include "gui/shell/ApplicationGUI.h"

#include <QAction>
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
    // The Calculate menu names F10 in its entry's text; the key does what the entry does.
    auto* calculate = new QShortcut(QKeySequence(Qt::Key_F10), this);
    calculate->setContext(Qt::WindowShortcut);
    connect(calculate, &QShortcut::activated, this, [this] {
        guarded("calculateSelectedSampleChi2", [this] {
            if (QAction* entry = m_ui.actionCalculate_Spectrum; entry && entry->isEnabled()) entry->trigger();
        });
    });
    m_shortcuts.append(calculate);
}

}  // namespace dorvane
