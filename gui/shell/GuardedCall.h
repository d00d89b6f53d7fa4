#pragma once

#include <QString>

#include <exception>

class QTextEdit;
class QWidget;

namespace dorvane {

// Shows a failure that reached a Qt entry point: the line
// "[where] exception: message" at the end of the log view (when there is one)
// and a warning box titled "Error" saying "where failed: message".
void reportGuardedFailure(QWidget* boxParent, QTextEdit* logView, const char* where, const QString& message) noexcept;

// Runs `action` so that no exception leaves a slot, event handler or timer
// callback (Qt cannot carry one through its event loop): a failure is
// reported through reportGuardedFailure. True when the action completed.
template <typename Action>
bool runGuarded(QWidget* boxParent, QTextEdit* logView, const char* where, Action&& action) noexcept {
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        reportGuardedFailure(boxParent, logView, where, QString::fromUtf8(error.what()));
    } catch (...) {
        reportGuardedFailure(boxParent, logView, where, QStringLiteral("unknown error"));
    }
    return false;
}

}  // namespace dorvane
