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

// Blocks until the child has exited, leaving it unreaped: while the zombie
// exists its pid and process group cannot be reused, so a concurrent cancel
// never signals a stranger.
void waitUntilExited(pid_t pid);
// Reaps an exited child and returns its exit status; death by signal N is 128 + N.
int reap(pid_t pid);

} // namespace ProcessSupport
