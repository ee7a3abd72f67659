#include "tasks/ProcessSupport.h"

#include <cerrno>
#include <csignal>
#include <mutex>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ProcessSupport {

void CStringArray::append(std::string value) {
    m_storage.push_back(std::move(value));
}

// The pointers are rebuilt on each call and end with the null that exec expects. A later append()
// or data() can invalidate them.
char* const* CStringArray::data() {
    m_pointers.clear();
    for (std::string& s : m_storage)
        m_pointers.push_back(s.data());
    m_pointers.push_back(nullptr);
    return m_pointers.data();
}

CStringArray argumentVector(const QByteArray& executable, const QByteArrayList& arguments) {
    CStringArray argv;
    argv.append(executable.toStdString());
    for (const QByteArray& argument : arguments)
        argv.append(argument.toStdString());
    return argv;
}

CStringArray environmentVector(const TaskContext::Environment& extra) {
    TaskContext::Environment merged;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray line(*entry);
        const qsizetype equals = line.indexOf('=');
        // Splits at the first '=', so "A=b=c" gives A the value "b=c"; entries without a name are
        // dropped.
        if (equals > 0)
            merged.insert(line.left(equals), line.mid(equals + 1));
    }
    // Tools are parsed by their English, unlocalised output.
    merged.insert("LC_ALL", "C");
    for (auto it = extra.begin(); it != extra.end(); ++it)
        merged.insert(it.key(), it.value());

    CStringArray envp;
    for (auto it = merged.begin(); it != merged.end(); ++it)
        envp.append((it.key() + '=' + it.value()).toStdString());
    return envp;
}

void ignoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        // A handler installed by someone else is left alone.
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGPIPE, SIG_IGN);
    });
}

void killWhenParentDies(pid_t parent) noexcept {
    // The request is tied to the forking thread, not the process; the runners
    // block on that thread until the child has exited, so only a death of the
    // whole program sets it off. SIGKILL: nobody is left to wait for a tool
    // that chooses to linger on SIGTERM.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        _exit(127);
}

void waitUntilExited(pid_t pid) {
    siginfo_t info{};
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

// Exit code 2 gives 2 and death by SIGTERM (15) gives 143. If waiting fails, the result is 255.
int reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 255;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 255;
}

} // namespace ProcessSupport
