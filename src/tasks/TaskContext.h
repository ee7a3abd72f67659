#pragma once

#include "tasks/OperationProgress.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>
#include <QString>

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
    void cancel();
    bool isCancelled() const;
    // Throws Cancelled when the context has been cancelled.
    void checkCancelled() const;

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
    bool m_cancelled = false;
    pid_t m_process = 0;
};
