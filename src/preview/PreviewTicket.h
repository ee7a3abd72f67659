#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

// One request of the preview: its number, and a flag that turns true when a
// newer request replaces it, so background work for an item the cursor has
// left stops early and its result is dropped.
struct PreviewTicket {
    quint64 number = 0;
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);

    bool isCancelled() const { return cancelled->load(std::memory_order_relaxed); }
};

// Hands out tickets; only the newest is current. Main thread only; the
// tickets' flags may be read anywhere.
class PreviewGeneration {
public:
    PreviewTicket next() {
        m_current.cancelled->store(true);
        m_current = PreviewTicket{m_current.number + 1};
        return m_current;
    }
    // Cancels the current request without starting another (the window closed).
    void cancel() { m_current.cancelled->store(true); }
    bool isCurrent(const PreviewTicket& ticket) const {
        return ticket.number == m_current.number && !ticket.isCancelled();
    }

private:
    PreviewTicket m_current;
};
