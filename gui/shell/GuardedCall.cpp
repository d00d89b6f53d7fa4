/*
 * Reports an exception caught at a Qt entry point in two places: appended to the log view, when
 * one is given, and then shown in a modal warning box.
 */
#include "gui/shell/GuardedCall.h"

#include <QMessageBox>
#include <QTextCursor>
#include <QTextEdit>

namespace dorvane {

void reportGuardedFailure(QWidget* boxParent, QTextEdit* logView, const char* where, const QString& message) noexcept {
    try {
        const QString place = QString::fromUtf8(where);
        if (logView) {
            QTextCursor cursor = logView->textCursor();
            cursor.movePosition(QTextCursor::End);
            // The cursor copy is moved to the end first, so the line is appended after all
            // existing text whatever the user had selected.
            cursor.insertText(QStringLiteral("[%1] exception: %2\n").arg(place, message));
            logView->setTextCursor(cursor);
            logView->ensureCursorVisible();
        }
        QMessageBox::warning(boxParent, QStringLiteral("Error"), QStringLiteral("%1 failed: %2").arg(place, message));
    } catch (...) {
        // Reporting itself failed (out of memory): nothing more can be shown.
    }
}

}  // namespace dorvane
