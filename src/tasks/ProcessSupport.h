#pragma once

#include "tasks/TaskContext.h"

#include <string>
#include <vector>

#include <sys/types.h>

// Pieces shared by the two ways of starting a program.
namespace ProcessSupport {

// NUL-terminated strings with a char* array over them, built before a fork or
// spawn so that the child needs no allocation.
class CStringArray {
public:
    void append(std::string value);
    char* const* data();

private:
    std::vector<std::string> m_storage;
    std::vector<char*> m_pointers;
};

// argv: the executable, then the arguments.
CStringArray argumentVector(const QByteArray& executable, const QByteArrayList& arguments);
// Our own environment with LC_ALL=C, then `extra`, which wins over both.
CStringArray environmentVector(const TaskContext::Environment& extra);

// Writing to a pipe whose reader has gone must be an EPIPE error, not a signal
// that kills the whole file manager.
void ignoreSigpipe();

// Called in a freshly forked child, before exec, with the pid the parent had
// before the fork: the child is killed (SIGKILL) when the thread that forked
// it ends, so a tool never runs on after the file manager is killed. A parent
// that died before the request was made is noticed by the changed parent pid,
// and the child exits at once. Async-signal-safe.
void killWhenParentDies(pid_t parent) noexcept;

// Blocks until the child has exited, leaving it unreaped: while the zombie
// exists its pid and process group cannot be reused, so a concurrent cancel
// never signals a stranger.
void waitUntilExited(pid_t pid);
// Reaps an exited child and returns its exit status; death by signal N is 128 + N.
int reap(pid_t pid);

} // namespace ProcessSupport
