#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "gui/settings/SettingsDialog.h"

#include <QAction>

namespace dorvane {

void ApplicationGUI::connectSettingsActions() {
    for (QAction* action : {m_ui.actionApplication_Settings, m_ui.actionDorvane_Settings}) {
        if (!action) continue;
        connect(action, &QAction::triggered, this,
                [this] { guarded("openSettingsDialog", [this] { openSettingsDialog(); }); });
    }
}

void ApplicationGUI::openSettingsDialog() {
    if (!m_settingsDialog) {
        m_settingsDialog = new SettingsDialog(this);
        // Save must be refused while a run uses the configuration it would change.
        m_settingsDialog->setAnalysisRunningCheck([this] { return m_analysisRunning; });
        connect(m_settingsDialog, &SettingsDialog::configApplied, this,
                [this] { guarded("onConfigApplied", [this] { onConfigApplied(); }); });
    }
    // onConfigApplied compares against this to move results when the mode changed.
    m_positioningModeBeforeEdit = positioningMode();
    // The project may have been replaced since the last opening.
    m_settingsDialog->m_config = m_config.get();
    m_settingsDialog->loadFromConfig(m_config.get());
    m_settingsDialog->setModal(true);
    m_settingsDialog->show();
    m_settingsDialog->raise();
    m_settingsDialog->activateWindow();
}

}  // namespace dorvane
