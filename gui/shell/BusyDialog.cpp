/*
 * Uses a QProgressDialog with range 0 to 0, which Qt draws as a busy indicator rather than a
 * percentage; it is shown on construction and hidden by close or the destructor.
 */
#include "gui/shell/BusyDialog.h"

#include <QCoreApplication>

namespace dorvane {

BusyDialog::BusyDialog(QWidget* parent, const QString& label) : m_dialog(label, QString(), 0, 0, parent) {
    m_dialog.setWindowModality(Qt::ApplicationModal);
    m_dialog.setCancelButton(nullptr);
    m_dialog.setMinimumDuration(0);
    m_dialog.show();
    // Runs pending events so the dialog is painted before the caller's blocking work starts.
    QCoreApplication::processEvents();
}

BusyDialog::~BusyDialog() {
    close();
}

void BusyDialog::setLabel(const QString& label) {
    m_dialog.setLabelText(label);
    QCoreApplication::processEvents();
}

void BusyDialog::close() {
    if (m_dialog.isVisible()) m_dialog.close();
}

}  // namespace dorvane
