/*
 * Implements avahi's poll interface with Qt objects. avahi calls the functions in the table to
 * create, change and free watches and timeouts; each watch owns two socket notifiers and each
 * timeout one timer, whose signals call back into avahi with the stored userdata. Freeing cuts the
 * signal connections first, deletes the avahi struct at once and leaves the Qt objects to the
 * event loop.
 */
#include "platform/AvahiQtPoll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <avahi-common/timeval.h>

#include <memory>

// The names avahi's headers declare; the definitions live only here.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    // The event delivered last. It is set before the callback runs, so that watchGetEvents called
    // from inside the callback answers with the current event.
    AvahiWatchEvent happened = AvahiWatchEvent(0);
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    QTimer* timer = nullptr;
};

namespace {

// Avahi may free a watch or timeout from inside its own callback, so the Qt
// objects are released with deleteLater and nothing is touched after a
// callback returns.
void release(QObject* object) {
    if (!object)
        return;
    object->disconnect();
    object->deleteLater();
}

void enable(AvahiWatch* watch, AvahiWatchEvent events) {
    // Qt has no separate notifier for hang-ups and errors. They make a socket readable, so they
    // share the read notifier and are reported as AVAHI_WATCH_IN.
    watch->readable->setEnabled(events & (AVAHI_WATCH_IN | AVAHI_WATCH_HUP | AVAHI_WATCH_ERR));
    watch->writable->setEnabled(events & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                     void* userdata) {
    auto* watch = new AvahiWatch;
    watch->fd = fd;
    watch->callback = callback;
    watch->userdata = userdata;
    watch->readable = new QSocketNotifier(fd, QSocketNotifier::Read);
    watch->writable = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(watch->readable, &QSocketNotifier::activated, [watch] {
        watch->happened = AVAHI_WATCH_IN;
        watch->callback(watch, watch->fd, AVAHI_WATCH_IN, watch->userdata);
    });
    QObject::connect(watch->writable, &QSocketNotifier::activated, [watch] {
        watch->happened = AVAHI_WATCH_OUT;
        watch->callback(watch, watch->fd, AVAHI_WATCH_OUT, watch->userdata);
    });
    // New notifiers start out enabled. Without this step the write notifier would keep firing on
    // an idle socket that avahi did not ask to write to.
    enable(watch, events);
    return watch;
}

void watchUpdate(AvahiWatch* watch, AvahiWatchEvent events) {
    enable(watch, events);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* watch) {
    return watch->happened;
}

void watchFree(AvahiWatch* watch) {
    release(watch->readable);
    release(watch->writable);
    delete watch;
}

void arm(AvahiTimeout* timeout, const struct timeval* when) {
    // No time means a disabled timeout: it stays allocated and can be armed again by a later
    // update.
    if (!when) {
        timeout->timer->stop();
        return;
    }
    // avahi_age is how long ago `when` was, in microseconds; negative = future.
    const AvahiUsec age = avahi_age(when);
    // Rounded up so that the timer does not fire before the time is due: 1500 microseconds ahead
    // gives (1500 + 999) / 1000 = 2 ms. A time already past gives 0, which fires on the next pass
    // of the event loop.
    const AvahiUsec waitMs = age >= 0 ? 0 : (-age + 999) / 1000;
    // The cap of one day, 86,400,000 ms, keeps the value within int.
    timeout->timer->start(int(std::min<AvahiUsec>(waitMs, 24LL * 3600 * 1000)));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* when,
                         AvahiTimeoutCallback callback, void* userdata) {
    auto* timeout = new AvahiTimeout;
    timeout->callback = callback;
    timeout->userdata = userdata;
    timeout->timer = new QTimer;
    timeout->timer->setSingleShot(true);
    timeout->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timeout->timer, &QTimer::timeout,
                     [timeout] { timeout->callback(timeout, timeout->userdata); });
    arm(timeout, when);
    return timeout;
}

void timeoutUpdate(AvahiTimeout* timeout, const struct timeval* when) {
    arm(timeout, when);
}

void timeoutFree(AvahiTimeout* timeout) {
    release(timeout->timer);
    delete timeout;
}

} // namespace

// avahi keeps using the table behind poll(), so this object must outlive every client created with
// it.
AvahiQtPoll::AvahiQtPoll() {
    m_poll.userdata = this;
    m_poll.watch_new = watchNew;
    m_poll.watch_update = watchUpdate;
    m_poll.watch_get_events = watchGetEvents;
    m_poll.watch_free = watchFree;
    m_poll.timeout_new = timeoutNew;
    m_poll.timeout_update = timeoutUpdate;
    m_poll.timeout_free = timeoutFree;
}
