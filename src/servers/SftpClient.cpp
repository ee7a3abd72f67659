#include "servers/SftpClient.h"

#include "base/Error.h"
#include "tasks/ChildProcess.h"
#include "tasks/ProcessSupport.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray executable = "/usr/bin/sftp";

// How often a waiting run looks at the cancel flag.
constexpr int cancelPollMs = 100;
// How long a client whose input has ended may take to exit by itself.
constexpr auto exitGrace = std::chrono::seconds(2);

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool hasExited(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// Reads what is there now without waiting; false at end of file.
bool readAvailable(int fd, QByteArray& sink) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            sink.append(buffer.data(), n);
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN;
    }
}

// The end of the marker's echo line in `output`, or -1.
qsizetype markerEnd(const QByteArray& output, const QByteArray& echo) {
    if (output.startsWith(echo))
        return echo.size();
    const qsizetype at = output.indexOf('\n' + echo);
    return at < 0 ? -1 : at + 1 + echo.size();
}

} // namespace

SftpClient::SftpClient(QByteArrayList arguments, TaskContext::Environment environment)
    : m_arguments(std::move(arguments))
    , m_environment(std::move(environment)) {}

SftpClient::~SftpClient() {
    if (m_pid > 0)
        stop(false);
}

void SftpClient::start(TaskContext& ctx) {
    ctx.checkCancelled();
    ProcessSupport::ignoreSigpipe();
    int in[2];
    int out[2];
    int err[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw Error::posix(errno);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(in[0]);
        ::close(in[1]);
        throw Error::posix(e);
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        const int e = errno;
        for (int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        throw Error::posix(e);
    }

    ProcessSupport::CStringArray argv = ProcessSupport::argumentVector(executable, m_arguments);
    ProcessSupport::CStringArray envp = ProcessSupport::environmentVector(m_environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves the copies without close-on-exec; every other descriptor
    // of ours has it.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A session of its own: no controlling terminal to ask a password on,
    // and a process group that a cancel stops as a whole.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, executable.constData(), &actions, &attributes,
                                      argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        for (int fd : {in[1], out[0], err[0]})
            ::close(fd);
        if (spawned == ENOENT)
            throw Error(Error::posixDomain, ENOENT,
                        QString::fromUtf8(executable) +
                            QStringLiteral(" is not installed (Debian package openssh-client)."));
        throw Error::posix(spawned, QString::fromUtf8(executable));
    }
    m_pid = pid;
    m_input = in[1];
    m_output = out[0];
    m_errors = err[0];
    for (int fd : {m_input, m_output, m_errors})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_pending.clear();
    m_used = false;
}

int SftpClient::stop(bool terminate) {
    closeFd(m_input);
    if (!terminate) {
        const auto until = std::chrono::steady_clock::now() + exitGrace;
        while (!hasExited(m_pid) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The zombie keeps the process group from being reused until the reap.
    if (!hasExited(m_pid))
        ::kill(-m_pid, SIGTERM);
    const int status = ProcessSupport::reap(m_pid);
    m_pid = 0;
    closeFd(m_output);
    closeFd(m_errors);
    return status;
}

SftpClient::Outcome
SftpClient::attempt(const QByteArrayList& scripts, TaskContext& ctx,
                    const std::function<void(qsizetype, const QByteArray&)>& completed) {
    if (m_pid <= 0)
        start(ctx);
    static std::atomic<quint64> serial = 0;
    // A comment: the client echoes it and does nothing else. The echo of a
    // name is escaped by the client and names never hold a line break, so
    // no output of a command can look like this line.
    const quint64 first = serial.fetch_add(quint64(scripts.size())) + 1;
    const auto echoOf = [first](qsizetype i) {
        return "sftp> # end of run " + QByteArray::number(first + quint64(i)) + '\n';
    };
    QByteArray pending;
    for (qsizetype i = 0; i < scripts.size(); ++i)
        pending += scripts[i] + echoOf(i).mid(6);
    qsizetype written = 0;
    Outcome outcome;
    QByteArray output = m_pending;
    m_pending.clear();
    QByteArray echo = echoOf(0);
    for (;;) {
        for (qsizetype end;
             outcome.completed < scripts.size() && (end = markerEnd(output, echo)) >= 0;) {
            outcome.output = output.left(end - echo.size());
            output.remove(0, end);
            // The client writes standard error before it reads its next
            // line, so whatever a command had to say is in the pipe now.
            if (m_errors >= 0)
                readAvailable(m_errors, outcome.errors);
            outcome.errors.clear();
            m_used = true;
            completed(outcome.completed, outcome.output);
            echo = echoOf(++outcome.completed);
        }
        if (outcome.completed == scripts.size()) {
            m_pending = output;
            return outcome;
        }
        std::array<pollfd, 3> fds{};
        nfds_t count = 0;
        fds[count++] = pollfd{m_output, POLLIN, 0};
        if (m_errors >= 0)
            fds[count++] = pollfd{m_errors, POLLIN, 0};
        if (m_input >= 0 && written < pending.size())
            fds[count++] = pollfd{m_input, POLLOUT, 0};
        const int ready = ::poll(fds.data(), count, cancelPollMs);
        if (ctx.isCancelled()) {
            stop(true);
            throw Cancelled();
        }
        if (ready < 0 && errno != EINTR)
            throw Error::posix(errno);
        if (ready == 0 && hasExited(m_pid)) {
            // Gone without closing its output (a helper holds it): the exit
            // is the answer, once what it wrote has been read.
            const qsizetype before = output.size();
            readAvailable(m_output, output);
            if (m_errors >= 0)
                readAvailable(m_errors, outcome.errors);
            if (output.size() != before)
                continue;
            outcome.status = stop(false);
            return outcome;
        }
        if (ready <= 0)
            continue;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == m_input) {
                const ssize_t n = ::write(m_input, pending.constData() + written,
                                          size_t(pending.size() - written));
                if (n > 0)
                    written += n;
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    closeFd(m_input); // the client has gone; its exit tells why
            } else if (fds[i].fd == m_errors) {
                if (!readAvailable(m_errors, outcome.errors))
                    closeFd(m_errors);
            } else if (!readAvailable(m_output, output)) {
                // End of its output: the client is ending, after a command
                // failed or the connection went. What it wrote before still
                // counts. (A shared connection's master may keep standard
                // error open long after; it is not waited for.)
                ProcessSupport::waitUntilExited(m_pid);
                if (m_errors >= 0)
                    readAvailable(m_errors, outcome.errors);
                for (qsizetype end;
                     outcome.completed < scripts.size() && (end = markerEnd(output, echo)) >= 0;) {
                    outcome.output = output.left(end - echo.size());
                    output.remove(0, end);
                    m_used = true;
                    completed(outcome.completed, outcome.output);
                    echo = echoOf(++outcome.completed);
                }
                outcome.status = stop(false);
                return outcome;
            }
        }
    }
}

Error SftpClient::failure(const Outcome& outcome) {
    return Error::wexlo(outcome.status,
                        ChildProcess::failureText(executable, outcome.status, outcome.errors));
}

bool SftpClient::isConnectionLost(int status) {
    return status == 255 || status == 128 + SIGPIPE;
}

QByteArray SftpClient::run(const QByteArray& script, TaskContext& ctx) {
    QByteArray output;
    runEach(
        {script}, ctx,
        [&](qsizetype, const Error* error) {
            if (error)
                throw *error;
        },
        &output);
    return output;
}

void SftpClient::runEach(const QByteArrayList& scripts, TaskContext& ctx,
                         const std::function<void(qsizetype, const Error*)>& done,
                         QByteArray* lastOutput) {
    ctx.checkCancelled();
    qsizetype next = 0;
    bool retried = false;
    while (next < scripts.size()) {
        const bool reused = m_pid > 0 && m_used;
        const QByteArrayList rest = scripts.mid(next);
        Outcome outcome;
        try {
            outcome = attempt(rest, ctx, [&](qsizetype i, const QByteArray& output) {
                if (lastOutput)
                    *lastOutput = output;
                done(next + i, nullptr);
            });
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
            // The scripts after this one are on their way already.
            if (m_pid > 0)
                stop(true);
            throw;
        }
        const qsizetype failed = next + outcome.completed;
        if (failed >= scripts.size())
            return;
        // A client that had carried out commands may have lost the shared
        // connection it went through: one more try on a new one makes it.
        if (!retried && (reused || outcome.completed > 0) && isConnectionLost(outcome.status)) {
            retried = true;
            next = failed;
            continue;
        }
        const Error error = failure(outcome);
        next = failed + 1;
        retried = false;
        done(failed, &error);
    }
}
