#pragma once

#include <QProgressDialog>
#include <QString>

class QWidget;

namespace dorvane {

// The busy indicator of a long step on the GUI thread: application-modal, no
// cancel button, shown at once; every label change is painted before the
// work goes on.
class BusyDialog {
public:
    BusyDialog(QWidget* parent, const QString& label);
    ~BusyDialog();
    BusyDialog(const BusyDialog&) = delete;
    BusyDialog& operator=(const BusyDialog&) = delete;

    void setLabel(const QString& label);
    void close();

private:
    QProgressDialog m_dialog;
};

}  // namespace dorvane
