#include "tasks/PromptedProcess.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "tasks/ProcessSupport.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A canonical terminal without echo: whatever we type never reaches the
// transcript, even from a program that prompts before it turns echo off.
termios quietTerminal() {
    termios t{};
    t.c_iflag = ICRNL | IXON | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | HUPCL;
    // ICANON has to stay set: only in canonical mode does the VEOF character act as end of input.
    t.c_lflag = ICANON | ISIG | IEXTEN;
    t.c_cc[VINTR] = 0x03;
    t.c_cc[VQUIT] = 0x1c;
    t.c_cc[VERASE] = 0x7f;
    t.c_cc[VKILL] = 0x15;
    t.c_cc[VEOF] = 0x04;
    t.c_cc[VSUSP] = 0x1a;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    return t;
}

// Continues after short writes and gives up silently on an error; the reading loop then finds out
// how the program ended.
void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        done += n;
    }
}

} // namespace

PromptedProcess::PromptedProcess(TaskContext& context, const QByteArray& executable,
                                 const QByteArrayList& arguments)
    : m_context(context)
    , m_executable(executable)
    , m_arguments(arguments) {}

TaskContext::PromptedResult PromptedProcess::runToEnd(const QString& promptMarker,
                                                      const QString& answer) {
    ProcessSupport::ignoreSigpipe();
    // Everything the child needs is prepared before the fork: after it, a
    // multi-threaded parent's child may only make async-signal-safe calls.
    ProcessSupport::CStringArray argv = ProcessSupport::argumentVector(m_executable, m_arguments);
    ProcessSupport::CStringArray envp = ProcessSupport::environmentVector({});
    char* const* argvData = argv.data();
    char* const* envpData = envp.data();
    const std::string path = m_executable.toStdString();

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        throw Error::posix(errno);
    UniqueFd errorRead(errorPipe[0]);
    UniqueFd errorWrite(errorPipe[1]);

    termios terminal = quietTerminal();
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 200;
    int master = -1;
    const pid_t parent = ::getpid();
    // Blocked across the fork, so that no handler of ours runs in the child
    // before it has reset them all.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = forkpty(&master, nullptr, &terminal, &size);
    if (pid == 0) {
        ProcessSupport::killWhenParentDies(parent);
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            sigaction(sig, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(path.c_str(), argvData, envpData);
        const int launchError = errno;
        (void)!::write(errorPipe[1], &launchError, sizeof launchError);
        _exit(127);
    }
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        throw Error::posix(forkError);
    UniqueFd terminalFd(master);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    if (m_context.attachProcess(pid))
        ::kill(-pid, SIGTERM);

    errorWrite.reset();
    int launchError = 0;
    ssize_t got;
    while ((got = ::read(errorRead.get(), &launchError, sizeof launchError)) < 0 &&
           errno == EINTR) {
    }
    if (got == ssize_t(sizeof launchError)) {
        ProcessSupport::waitUntilExited(pid);
        m_context.detachProcess();
        ProcessSupport::reap(pid);
        throw Error::posix(launchError, QString::fromUtf8(m_executable));
    }

    QString transcript;
    qsizetype answeredAt = -1;
    bool inputClosed = false;
    std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        // Linux reports EIO once the last holder of the terminal's other side is gone.
        if (n <= 0)
            break;
        transcript += QString::fromUtf8(buffer.data(), n);
        if (answeredAt < 0) {
            const qsizetype at = transcript.indexOf(promptMarker);
            if (at >= 0) {
                writeAll(master, answer.toUtf8() + '\n');
                answeredAt = at + promptMarker.size();
            }
        } else if (!inputClosed && transcript.indexOf(promptMarker, answeredAt) >= 0) {
            // Asked again (the answer was refused): a pipe would now be at its
            // end, so give the terminal's end-of-input instead of a second answer.
            const char endOfInput = char(terminal.c_cc[VEOF]);
            writeAll(master, QByteArray(1, endOfInput));
            inputClosed = true;
        }
    }

    ProcessSupport::waitUntilExited(pid);
    m_context.detachProcess();
    TaskContext::PromptedResult result;
    result.status = ProcessSupport::reap(pid);
    result.output = transcript.remove(QLatin1Char('\r'));
    return result;
}
