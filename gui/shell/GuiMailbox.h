#pragma once

#include "gui/shell/GuiWakeup.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace dorvane {

// Hands items from any thread to the GUI thread, oldest first. A posting
// thread stores its item under the mailbox's lock and, when none is pending,
// posts one data-free wake-up; the GUI thread takes every waiting item under
// the same lock. The lock orders each hand-over, and a burst of posts costs
// one event.
//
// Built and destroyed on the GUI thread; no posting thread may outlive it.
template <typename Item>
class GuiMailbox {
public:
    using Receiver = std::function<void(std::vector<Item>)>;

    explicit GuiMailbox(Receiver receive) : m_receive(std::move(receive)), m_wakeup([this] { deliver(); }) {}

    GuiMailbox(const GuiMailbox&) = delete;
    GuiMailbox& operator=(const GuiMailbox&) = delete;

    // Any thread.
    void post(Item item) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(std::move(item));
            if (m_wakeupPending) return;
            m_wakeupPending = true;
        }
        m_wakeup.post();
    }

    // GUI thread: gives the receiver what waits now, without waiting for the
    // wake-up (which then finds nothing).
    void deliver() {
        std::vector<Item> items;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            items.swap(m_items);
            m_wakeupPending = false;
        }
        if (!items.empty()) m_receive(std::move(items));
    }

    // GUI thread: drops what waits, e.g. reports of a run whose results were
    // thrown away after its thread was joined.
    void discard() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.clear();
    }

private:
    const Receiver m_receive;
    std::mutex m_mutex;
    std::vector<Item> m_items;   // guarded by m_mutex
    bool m_wakeupPending = false;  // guarded by m_mutex
    GuiWakeup m_wakeup;
};

}  // namespace dorvane
