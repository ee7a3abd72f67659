#pragma once

#include "base/Location.h"
#include "tasks/TaskContext.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

// One piece of background work registered with the JobCenter. Identity
// matters: the center, the job strip and cancel buttons hold the same object.
class Job {
public:
    // `ended`: finished and out of the center's list; views that still hold
    // the job see it so.
    enum class State { waiting, running, ended };

    // Runs on the job's own thread; returns one line per failed item.
    // Throwing an Error ends the work with that one line; throwing Cancelled
    // ends it silently.
    using Work = std::function<QStringList(TaskContext&)>;
    // Runs on the main thread when the job ends; the argument tells success.
    using Completion = std::function<void(bool)>;

    QString title;
    // Path keys (see pathKey): places the job only reads, and places it
    // creates, changes or removes.
    QByteArrayList reads;
    QByteArrayList writes;
    // Queued jobs run one at a time, in the order they were started.
    bool queued = false;
    State state = State::waiting;
    // Created when the job starts running.
    std::shared_ptr<TaskContext> context;
    Work work;
    Completion completion = [](bool) {};

    // Running and not cancelled: only then do Pause and Resume mean anything.
    bool isPausable() const;
    bool isPaused() const { return context && context->isPaused(); }

    // True when this job writes somewhere the other reads or writes, or the
    // other writes somewhere this one reads. Two readers never conflict.
    bool conflicts(const Job& other) const;

    // Equal keys, or one lies inside the other ("/b/x" inside "/b", but not
    // "/b/xy" inside "/b/x").
    static bool overlaps(const QByteArray& a, const QByteArray& b);
    // Local: the path with "." and ".." segments resolved and no trailing
    // slash (bytes, so any file name works). Server: scheme://user@host/path,
    // the way server locations are shown.
    static QByteArray pathKey(const Location& location);

private:
    friend class JobCenter;
    std::thread m_thread;
};
