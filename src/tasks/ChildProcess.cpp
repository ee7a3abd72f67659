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
#include <spawn.h>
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

Pipe makePipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw Error::posix(errno);
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool hasExited(pid_t pid) {
    siginfo_t info{};
    info.si_pid = 0;
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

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

    SpawnSetup setup;
    // The pipe ends are close-on-exec; dup2 gives the child copies without it.
    posix_spawn_file_actions_adddup2(&setup.actions, in.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), STDERR_FILENO);
    if (!m_directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, m_directory.constData());

    // A session of its own: no controlling terminal to prompt on, and a process
    // group that a cancel can stop as a whole. Signals start at their defaults
    // and unblocked whatever our threads have set.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
    posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    ProcessSupport::CStringArray argv = ProcessSupport::argumentVector(m_executable, m_arguments);
    ProcessSupport::CStringArray envp = ProcessSupport::environmentVector(m_environment);

    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, m_executable.constData(), &setup.actions,
                                       &setup.attributes, argv.data(), envp.data());
    if (spawnError != 0)
        throw Error::posix(spawnError, QString::fromUtf8(m_executable));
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
