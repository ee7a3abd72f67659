#pragma once

#include "tasks/OperationProgress.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/types.h>

// The channel between one background task and whoever watches it: cancellation,
// status, progress, and the only way the project starts external programs, so
// that a cancel also stops the program running at that moment.
//
// Shared between the worker and the watcher (hold it in a shared_ptr). run and
// runPrompted block and belong on worker threads; cancel may come from any
// thread.
class TaskContext {
public:
    using Environment = QMap<QByteArray, QByteArray>;

    struct PromptedResult {
        int status = 0;
        QString output;
    };

    explicit TaskContext(OperationProgress::Clock clock = {});
    TaskContext(const TaskContext&) = delete;
    TaskContext& operator=(const TaskContext&) = delete;

    static std::shared_ptr<TaskContext> create() { return std::make_shared<TaskContext>(); }

    // Sets the cancelled flag for good and sends SIGTERM to the program running
    // now, if any (to its whole process group, so helpers it started stop too).
    // A worker waiting at a pause point wakes at once.
    void cancel();
    // Never waits, so the watcher may ask it on its own thread.
    bool isCancelled() const;
    // The workers' pause point, then throws Cancelled when the context has
    // been cancelled.
    void checkCancelled() const;

    // Pause and resume come from the watcher, always from the same thread. A
    // paused task's workers stop at their next pause point (checkpoint,
    // checkCancelled, the start of run and runPrompted) and wait there,
    // keeping whatever they hold. The program running at that moment, if
    // any, is stopped with its process group (SIGSTOP) and continued on
    // resume (SIGCONT); cancel continues it after SIGTERM, so that it ends.
    // From pause to resume the progress clock stands still, so the
    // elapsed time, the rate and the time left leave the pause out. pause
    // returns false, doing nothing, when the task is cancelled or paused
    // already; resume of a task that is not paused does nothing.
    bool pause();
    void resume();
    bool isPaused() const;
    // The pause point for workers: waits while the task is paused and not
    // cancelled, then tells whether it is cancelled.
    bool checkpoint() const;
    // How many workers wait at a pause point now: the work has really
    // stopped once one does.
    int waitingWorkers() const;

    // Sets progress.current and tells onStatus.
    void status(const QString& text);

    std::function<void(const QString&)> onStatus = [](const QString&) {};
    OperationProgress progress;

    // Runs a program to completion with LC_ALL=C plus `environment`, and returns
    // its standard output (decoded as UTF-8 with replacement, untrimmed). A
    // non-zero exit throws a "Wexlo" Error with the exit status as code and the
    // last three non-empty lines of standard error (or "NAME failed (exit N)")
    // as description. The program runs in its own session without a
    // controlling terminal, so a tool that would ask on /dev/tty fails instead
    // of waiting.
    QString run(const QByteArray& executable, const QByteArrayList& arguments,
                const Environment& environment = {}, const QByteArray& directory = {},
                const std::optional<QByteArray>& input = std::nullopt);
    // The same, returning standard output as the bytes the program wrote, for
    // output that carries file names.
    QByteArray runRaw(const QByteArray& executable, const QByteArrayList& arguments,
                      const Environment& environment = {}, const QByteArray& directory = {},
                      const std::optional<QByteArray>& input = std::nullopt);

    // Runs a program on a pseudo-terminal of our own, writes `answer` and a line
    // feed the first time the transcript contains `promptMarker`, and returns
    // the exit status with the transcript (carriage returns removed). A
    // non-zero status is returned, not thrown. Should the program ask again,
    // it reads end of input: the answer is never sent twice.
    PromptedResult runPrompted(const QByteArray& executable, const QByteArrayList& arguments,
                               const QString& promptMarker, const QString& answer);

private:
    friend class ChildProcess;
    friend class PromptedProcess;

    // Registers the started process; returns true when the context was
    // cancelled meanwhile, in which case the caller terminates it at once.
    bool attachProcess(pid_t pid);
    void detachProcess();

    mutable std::mutex m_lock;
    mutable std::condition_variable m_wake; // pause ended or cancelled
    bool m_cancelled = false;
    bool m_paused = false;
    mutable int m_waiting = 0;
    pid_t m_process = 0;
    // Touched only by pause and resume (the watcher's thread); declared after
    // `progress`, which it refers to.
    std::optional<OperationProgress::Pause> m_clockStop;
};
