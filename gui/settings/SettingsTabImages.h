#pragma once

#include <QString>
#include <QStringList>

namespace dorvane {

class SettingsDialog;

// Shows each page of the dialog in turn and saves it as
// <folder>/settings-<page>.png (for documentation and for looking at the
// pages without a display). Returns the files written.
QStringList saveSettingsTabImages(SettingsDialog& dialog, const QString& folder);

}  // namespace dorvane
