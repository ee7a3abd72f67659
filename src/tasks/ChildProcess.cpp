#include "tasks/ChildProcess.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "tasks/ProcessSupport.h"

#include <QStringList>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// After the program itself has exited, a helper it left behind may still hold
// our pipes open. Stop reading once they have been quiet this long.
constexpr int orphanedPipeQuietMs = 2000;
// Without a pidfd the exit is noticed by polling at this interval.
constexpr int exitPollMs = 50;

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// O_CLOEXEC is set as the pipe is created, so a program started by another thread at the same
// moment cannot inherit the ends and hold back the end of file.
Pipe makePipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw Error::posix(errno);
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// poll() only promises room for some bytes. A blocking write of a large input would wait for all
// of it to fit, while the child may be waiting for us to drain its output.
void setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// With WNOHANG, waitid() also returns 0 when the child is still running, so the pid has to be
// compared as well. WNOWAIT leaves the zombie in place for reap().
bool hasExited(pid_t pid) {
    siginfo_t info{};
    info.si_pid = 0;
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Everything the child needs, made before the fork: after it, the child of a
// multi-threaded parent may only make async-signal-safe calls.
struct LaunchPlan {
    const char* path;
    char* const* argv;
    char* const* envp;
    const char* directory; // null: stay where we are
    int standardInput;
    int standardOutput;
    int standardError;
    int errorReport; // close-on-exec; gets errno when the launch fails
    pid_t parent;
};

[[noreturn]] void reportAndExit(int fd) {
    const int err = errno;
    (void)!::write(fd, &err, sizeof err);
    _exit(127);
}

// The child's side: what posix_spawn with POSIX_SPAWN_SETSID, a default
// signal for every signal and an empty mask did before, plus the tie to the
// parent's life, which posix_spawn cannot make.
[[noreturn]] void becomeProgram(const LaunchPlan& plan) {
    ProcessSupport::killWhenParentDies(plan.parent);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &defaults, nullptr);
    // A session of its own: no controlling terminal to prompt on, and a
    // process group that a cancel can stop as a whole.
    ::setsid();
    // Moved above the three standard numbers first, so that placing one end
    // cannot overwrite another that happened to have a standard number.
    const int report = ::fcntl(plan.errorReport, F_DUPFD_CLOEXEC, 3);
    const int sources[3] = {::fcntl(plan.standardInput, F_DUPFD_CLOEXEC, 3),
                            ::fcntl(plan.standardOutput, F_DUPFD_CLOEXEC, 3),
                            ::fcntl(plan.standardError, F_DUPFD_CLOEXEC, 3)};
    if (report < 0)
        _exit(127);
    for (int target = 0; target < 3; ++target) {
        // dup2 gives the copy without close-on-exec.
        if (sources[target] < 0 || ::dup2(sources[target], target) < 0)
            reportAndExit(report);
    }
    if (plan.directory && ::chdir(plan.directory) != 0)
        reportAndExit(report);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.path, plan.argv, plan.envp);
    reportAndExit(report);
}

struct Launch {
    pid_t pid = 0;
    int error = 0; // errno of a failed chdir or exec; the child is reaped then
};

// Forks and execs; returns once the program runs or its launch has failed.
Launch launch(LaunchPlan plan) {
    int reportFds[2];
    if (pipe2(reportFds, O_CLOEXEC) != 0)
        throw Error::posix(errno);
    UniqueFd reportRead(reportFds[0]);
    UniqueFd reportWrite(reportFds[1]);
    plan.errorReport = reportWrite.get();
    plan.parent = ::getpid();

    // Blocked across the fork, so that no handler of ours runs in the child
    // before it has reset them all.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeProgram(plan);
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        throw Error::posix(forkError);

    reportWrite.reset();
    int launchError = 0;
    ssize_t got;
    while ((got = ::read(reportRead.get(), &launchError, sizeof launchError)) < 0 &&
           errno == EINTR) {
    }
    if (got == ssize_t(sizeof launchError)) {
        ProcessSupport::reap(pid);
        return {0, launchError};
    }
    return {pid, 0};
}

} // namespace

ChildProcess::ChildProcess(TaskContext& context, const QByteArray& executable,
                           const QByteArrayList& arguments,
                           const TaskContext::Environment& environment, const QByteArray& directory)
    : m_context(context)
    , m_executable(executable)
    , m_arguments(arguments)
    , m_environment(environment)
    , m_directory(directory) {}

ChildProcess::Result ChildProcess::runToEnd(const std::optional<QByteArray>& input) {
    ProcessSupport::ignoreSigpipe();
    Pipe in = makePipe();
    Pipe out = makePipe();
    Pipe err = makePipe();

    ProcessSupport::CStringArray argv = ProcessSupport::argumentVector(m_executable, m_arguments);
    ProcessSupport::CStringArray envp = ProcessSupport::environmentVector(m_environment);
    LaunchPlan plan{};
    plan.path = m_executable.constData();
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.directory = m_directory.isEmpty() ? nullptr : m_directory.constData();
    plan.standardInput = in.read.get();
    plan.standardOutput = out.write.get();
    plan.standardError = err.write.get();

    const Launch launched = launch(plan);
    if (launched.error != 0)
        throw Error::posix(launched.error, QString::fromUtf8(m_executable));
    const pid_t pid = launched.pid;
    if (m_context.attachProcess(pid))
        ::kill(-pid, SIGTERM);

    // Only our ends stay open here, so end of file on them means the child
    // (and whatever inherited its streams) is done with them.
    in.read.reset();
    out.write.reset();
    err.write.reset();

    UniqueFd exitFd(int(syscall(SYS_pidfd_open, pid, 0)));

    const QByteArray pending = input.value_or(QByteArray());
    qsizetype written = 0;
    if (pending.isEmpty())
        in.write.reset();
    else
        setNonBlocking(in.write.get());
    setNonBlocking(out.read.get());
    setNonBlocking(err.read.get());

    Result result;
    bool exited = false;
    auto lastActivity = std::chrono::steady_clock::now();
    std::array<char, 65536> buffer;

    while (out.read.valid() || err.read.valid()) {
        std::array<pollfd, 4> fds{};
        int count = 0;
        const auto add = [&](int fd, short events) {
            if (fd >= 0)
                fds[count++] = pollfd{fd, events, 0};
        };
        add(out.read.get(), POLLIN);
        add(err.read.get(), POLLIN);
        add(in.write.get(), POLLOUT);
        if (!exited)
            add(exitFd.get(), POLLIN);

        int timeout = -1;
        if (exited)
            timeout = orphanedPipeQuietMs;
        else if (!exitFd.valid())
            timeout = exitPollMs;

        const int ready = poll(fds.data(), nfds_t(count), timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0 && exited &&
            std::chrono::steady_clock::now() - lastActivity >=
                std::chrono::milliseconds(orphanedPipeQuietMs))
            break;

        for (int i = 0; i < count; ++i) {
            const pollfd& p = fds[i];
            if (p.revents == 0)
                continue;
            if (p.fd == exitFd.get()) {
                exited = true;
                lastActivity = std::chrono::steady_clock::now();
            } else if (p.fd == in.write.get()) {
                const ssize_t n =
                    ::write(p.fd, pending.constData() + written, size_t(pending.size() - written));
                if (n > 0)
                    written += n;
                // A program that stops reading (or exits) ends the feeding;
                // any error here is the program's business, not ours.
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written >= pending.size() ||
                    (p.revents & (POLLERR | POLLHUP)))
                    in.write.reset();
            } else {
                UniqueFd& source = p.fd == out.read.get() ? out.read : err.read;
                QByteArray& sink =
                    p.fd == out.read.get() ? result.standardOutput : result.standardError;
                const ssize_t n = ::read(p.fd, buffer.data(), buffer.size());
                if (n > 0) {
                    sink.append(buffer.data(), n);
                    lastActivity = std::chrono::steady_clock::now();
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    source.reset();
                }
            }
        }
        if (!exited && !exitFd.valid() && hasExited(pid)) {
            exited = true;
            lastActivity = std::chrono::steady_clock::now();
        }
    }
    in.write.reset();

    ProcessSupport::waitUntilExited(pid);
    m_context.detachProcess();
    result.status = ProcessSupport::reap(pid);
    return result;
}

// With standard error "a\n\nb\nc\nd\n" the text is "b\nc\nd". With nothing there, "/usr/bin/tar"
// and status 2 give "tar failed (exit 2)"; a name without a slash is used whole, since
// lastIndexOf() returns -1 and mid() starts at 0.
QString ChildProcess::failureText(const QByteArray& executable, int status,
                                  const QByteArray& standardError) {
    QStringList lines =
        QString::fromUtf8(standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > 3)
        lines = lines.mid(lines.size() - 3);
    QString text = lines.join(QLatin1Char('\n'));
    if (text.isEmpty()) {
        const qsizetype slash = executable.lastIndexOf('/');
        text = QString::fromUtf8(executable.mid(slash + 1)) +
               QStringLiteral(" failed (exit %1)").arg(status);
    }
    return text;
}
