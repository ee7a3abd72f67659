#include "tasks/TaskContext.h"

#include "base/Error.h"
#include "tasks/ChildProcess.h"
#include "tasks/PromptedProcess.h"

#include <signal.h>

TaskContext::TaskContext(OperationProgress::Clock clock)
    : progress(std::move(clock)) {}

namespace {
// To the program's process group (it runs in a session of its own); to the
// program alone when it has not made its group yet, just after the start.
void signalProgram(pid_t pid, int signal) {
    if (::kill(-pid, signal) != 0)
        ::kill(pid, signal);
}
} // namespace

void TaskContext::cancel() {
    pid_t pid = 0;
    bool stopped = false;
    {
        std::lock_guard guard(m_lock);
        m_cancelled = true;
        pid = m_process;
        stopped = m_paused;
    }
    m_wake.notify_all();
    // The process is only detached after it has exited and before it is
    // reaped, so this pid (and its process group) cannot have been reused.
    if (pid > 0) {
        ::kill(-pid, SIGTERM);
        // A stopped program only acts on the signal once it runs again.
        if (stopped)
            ::kill(-pid, SIGCONT);
    }
}

bool TaskContext::isCancelled() const {
    std::lock_guard guard(m_lock);
    return m_cancelled;
}

void TaskContext::checkCancelled() const {
    if (checkpoint())
        throw Cancelled();
}

bool TaskContext::pause() {
    {
        std::lock_guard guard(m_lock);
        if (m_cancelled || m_paused)
            return false;
        m_paused = true;
        // Under the lock, so the program cannot be detached and reaped (and
        // its pid reused) meanwhile.
        if (m_process > 0)
            signalProgram(m_process, SIGSTOP);
    }
    // Outside m_lock: the clock has a lock of its own.
    m_clockStop.emplace(progress);
    return true;
}

void TaskContext::resume() {
    {
        std::lock_guard guard(m_lock);
        if (!m_paused)
            return;
        m_paused = false;
        if (m_process > 0)
            signalProgram(m_process, SIGCONT);
    }
    m_clockStop.reset();
    m_wake.notify_all();
}

bool TaskContext::isPaused() const {
    std::lock_guard guard(m_lock);
    return m_paused;
}

bool TaskContext::checkpoint() const {
    std::unique_lock guard(m_lock);
    if (m_paused && !m_cancelled) {
        ++m_waiting;
        m_wake.wait(guard, [this] { return !m_paused || m_cancelled; });
        --m_waiting;
    }
    return m_cancelled;
}

int TaskContext::waitingWorkers() const {
    std::lock_guard guard(m_lock);
    return m_waiting;
}

void TaskContext::status(const QString& text) {
    progress.setCurrent(text);
    onStatus(text);
}

bool TaskContext::attachProcess(pid_t pid) {
    std::lock_guard guard(m_lock);
    m_process = pid;
    // Paused between the pause point and the start: it waits from the start.
    if (m_paused && !m_cancelled)
        signalProgram(pid, SIGSTOP);
    return m_cancelled;
}

void TaskContext::detachProcess() {
    std::lock_guard guard(m_lock);
    m_process = 0;
}

QByteArray TaskContext::runRaw(const QByteArray& executable, const QByteArrayList& arguments,
                               const Environment& environment, const QByteArray& directory,
                               const std::optional<QByteArray>& input) {
    checkCancelled();
    ChildProcess child(*this, executable, arguments, environment, directory);
    const ChildProcess::Result result = child.runToEnd(input);
    // Asked before the status, because a program ended by the cancel would otherwise be reported
    // as a failed program.
    if (isCancelled())
        throw Cancelled();
    if (result.status != 0)
        throw Error::wexlo(result.status, ChildProcess::failureText(executable, result.status,
                                                                    result.standardError));
    return result.standardOutput;
}

QString TaskContext::run(const QByteArray& executable, const QByteArrayList& arguments,
                         const Environment& environment, const QByteArray& directory,
                         const std::optional<QByteArray>& input) {
    return QString::fromUtf8(runRaw(executable, arguments, environment, directory, input));
}

TaskContext::PromptedResult TaskContext::runPrompted(const QByteArray& executable,
                                                     const QByteArrayList& arguments,
                                                     const QString& promptMarker,
                                                     const QString& answer) {
    checkCancelled();
    PromptedProcess child(*this, executable, arguments);
    PromptedResult result = child.runToEnd(promptMarker, answer);
    // A cancel during the run discards the transcript, even when the program ended with status 0.
    if (isCancelled())
        throw Cancelled();
    return result;
}
