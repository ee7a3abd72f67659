#pragma once

#include <sys/resource.h>

// Lowers the limit of open files of this process (the soft RLIMIT_NOFILE)
// while the object lives, so a test can show that a walk stays within a few
// descriptors or meets "Too many open files" where it means to.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t limit);
    ~OpenFileLimit();
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

    bool ok() const { return m_ok; }

    // The lowest descriptor number free now: a limit of one more than this
    // leaves the process room for exactly one more open file. The run-time
    // checks of a sanitizer build read /proc/self/maps the first time they
    // meet a type, so code about to run with no room left should have
    // handled its types once before.
    static int lowestFree();

private:
    rlimit m_saved{};
    bool m_ok = false;
};
