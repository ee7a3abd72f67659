#pragma once

#include "jobs/Alert.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// Runs the main thread's events until `condition` holds or 20 s have passed.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A door a worker waits at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Answers alerts from a script (button titles; an empty title closes the
// alert) and records every alert it was shown.
class ScriptedPrompter : public Prompter {
public:
    std::deque<QString> answers;
    std::vector<Alert> shown;

    std::optional<int> present(const Alert& alert) override {
        shown.push_back(alert);
        if (answers.empty())
            return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        const qsizetype index = alert.buttons.indexOf(answer);
        return index < 0 ? std::nullopt : std::optional<int>(int(index));
    }
};
