#pragma once

#include <QObject>

#include <functional>

namespace dorvane {

// Runs a function on the GUI thread when any thread asks for it. The posted
// event names a slot and carries nothing else: what the asking thread hands
// over travels beside it under a lock of ours (see GuiMailbox), so the
// hand-over does not rest on Qt's internal event-queue locking, which the
// thread sanitizer cannot see into.
class GuiWakeup : public QObject {
    Q_OBJECT
public:
    // GUI thread: the object lives there, so the function runs there.
    explicit GuiWakeup(std::function<void()> onWake);

    // Any thread.
    void post();

private:
    Q_INVOKABLE void wake();

    const std::function<void()> m_onWake;
};

}  // namespace dorvane
