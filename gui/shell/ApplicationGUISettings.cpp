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
        // Save must be refused while a run uses the configuration it would
        // change. A run that ended while the dialog was open is ended first,
        // and only then are the edits saved: the run ended before the user
        // pressed Save, so its end does what it would have done without the
        // dialog. Its export writes the project the run fitted, into the run's
        // folder; its notice waits at the gate until the dialog closes; a box
        // telling of a failure comes at once, before the Save goes on. The
        // edits are then written onto the project as the run's end left it.
        m_settingsDialog->setAnalysisRunningCheck([this] { return runGoesOnAfterTakingItsEnd(); });
        // A live session fits its points from the folder it watches, and the
        // project saved during or after it must name that folder and the
        // points found there.
        m_settingsDialog->setLiveAnalysisCheck([this] { return m_liveMode; });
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
