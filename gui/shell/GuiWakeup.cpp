#include "gui/shell/GuiWakeup.h"

#include <QMetaObject>

#include <utility>

namespace dorvane {

GuiWakeup::GuiWakeup(std::function<void()> onWake) : m_onWake(std::move(onWake)) {}

void GuiWakeup::post() {
    // Invoked by name: a functor would be built on this thread and read on
    // the GUI thread through the event queue.
    QMetaObject::invokeMethod(this, "wake", Qt::QueuedConnection);
}

void GuiWakeup::wake() {
    m_onWake();
}

}  // namespace dorvane
