#include "gui/shell/ArrivalGate.h"

#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace dorvane {

namespace {

// A window that waits for the user: a modal widget or a popup (a menu, an
// open selector). Tool tips are windows of their own type and do not count.
bool asksUser(const QWidget* widget) {
    return widget->isWindow() && (widget->isModal() || widget->windowType() == Qt::Popup);
}

}  // namespace

ArrivalGate::ArrivalGate(QObject* parent) : QObject(parent) {
    m_recheck.setSingleShot(true);
    m_recheck.setInterval(0);
    connect(&m_recheck, &QTimer::timeout, this, [this] { releaseHeld(); });
    QCoreApplication::instance()->installEventFilter(this);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) watchShown(window);
    }
}

ArrivalGate::~ArrivalGate() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

void ArrivalGate::admit(const std::string& kind, Repeats repeats, std::function<void()> apply) {
    if (repeats == Repeats::NewestApplied) {
        m_held.erase(std::remove_if(m_held.begin(), m_held.end(), [&](const Held& held) { return held.kind == kind; }),
                     m_held.end());
    }
    m_held.push_back({kind, std::move(apply)});
    releaseHeld();
}

void ArrivalGate::applyNow(const std::string& kind) {
    std::vector<std::function<void()>> taken;
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (held->kind == kind) {
            taken.push_back(std::move(held->apply));
            held = m_held.erase(held);
        } else {
            ++held;
        }
    }
    for (const std::function<void()>& apply : taken) apply();
}

bool ArrivalGate::holding() const {
    for (const Shown& shown : m_shown) {
        if (shown.asksUser && shown.widget && shown.widget->isVisible()) return true;
    }
    return false;
}

std::vector<std::string> ArrivalGate::heldKinds() const {
    std::vector<std::string> kinds;
    kinds.reserve(m_held.size());
    for (const Held& held : m_held) kinds.push_back(held.kind);
    return kinds;
}

bool ArrivalGate::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Close) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::Show) {
            if (widget->isWindow()) watchShown(widget);
        } else if (widget->isWindow() && !m_held.empty()) {
            // Hidden before the step that opened it goes on: what was held is
            // applied once the event loop turns and nothing else is open.
            m_recheck.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ArrivalGate::watchShown(QWidget* widget) {
    m_shown.erase(std::remove_if(m_shown.begin(), m_shown.end(), [](const Shown& shown) { return !shown.widget; }),
                  m_shown.end());
    // Whether it asks is decided as it is shown, and holds until it is shown again.
    const auto known =
        std::find_if(m_shown.begin(), m_shown.end(), [widget](const Shown& shown) { return shown.widget == widget; });
    if (known != m_shown.end()) {
        known->asksUser = asksUser(widget);
        return;
    }
    m_shown.push_back({widget, asksUser(widget)});
    // A widget deleted while visible may never say that it hid.
    connect(widget, &QObject::destroyed, this, [this] {
        if (!m_held.empty()) m_recheck.start();
    });
}

void ArrivalGate::releaseHeld() {
    // An arrival that comes while another is applied (in a box the other
    // shows, say) waits in line behind it.
    if (m_releasing) return;
    const QScopedValueRollback<bool> releasing(m_releasing, true);
    while (!m_held.empty() && !holding()) {
        Held next = std::move(m_held.front());
        m_held.pop_front();
        next.apply();
    }
}

}  // namespace dorvane
