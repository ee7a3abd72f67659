#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

class OperationProgress;

// While a client program downloads into a file we cannot watch from inside,
// reads the file's size (a folder's: what the files in it hold) every 0.25 s
// on a thread of its own and reports `base` plus that size as the bytes done. Stops when stopped or
// destroyed.
class RemoteProgressTimer {
public:
    RemoteProgressTimer(OperationProgress& progress, QByteArray file, qint64 base);
    ~RemoteProgressTimer();
    RemoteProgressTimer(const RemoteProgressTimer&) = delete;
    RemoteProgressTimer& operator=(const RemoteProgressTimer&) = delete;

    void stop();

private:
    void run();

    OperationProgress& m_progress;
    const QByteArray m_file;
    const qint64 m_base;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::thread m_thread;
};
