#pragma once

#include <avahi-common/watch.h>

// An AvahiPoll that runs avahi's sockets and timeouts on the Qt event loop of
// the thread that creates it (socket notifiers for watches, single-shot
// timers for timeouts), so avahi callbacks arrive there like any Qt event.
class AvahiQtPoll {
public:
    AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    const AvahiPoll* poll() const { return &m_poll; }

private:
    AvahiPoll m_poll;
};
