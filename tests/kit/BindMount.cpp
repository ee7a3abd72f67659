/*
 * Bind-mounts a source over a target for the lifetime of an object, in a mount namespace private
 * to the calling thread. The first mount on a thread enters that namespace, nested ones share it,
 * and the last destructor goes back to the saved namespace and folder. The state is thread-local,
 * so an object must be destroyed on the thread that made it.
 */
#include "kit/BindMount.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
// The namespace and working folder to go back to, while this thread is in
// one of its own.
thread_local int g_mounts = 0;
thread_local int g_previousNamespace = -1;
thread_local int g_previousFolder = -1;

// A new namespace can still propagate mounts to the old one; making them all private keeps the
// bind mount from appearing outside. On failure why is built from errno before the cleanup calls
// can change it.
bool enter(std::string& why) {
    g_previousNamespace = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    g_previousFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_previousNamespace < 0 || g_previousFolder < 0) {
        why = std::string("saving the namespace: ") + std::strerror(errno);
    } else if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("unshare: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("making mounts private: ") + std::strerror(errno);
        ::setns(g_previousNamespace, CLONE_NEWNS);
    } else {
        return true;
    }
    ::close(g_previousNamespace);
    ::close(g_previousFolder);
    g_previousNamespace = g_previousFolder = -1;
    return false;
}

void leave() {
    // setns puts the thread at the root of the namespace it enters.
    ::setns(g_previousNamespace, CLONE_NEWNS);
    if (::fchdir(g_previousFolder) != 0)
        ::chdir("/");
    ::close(g_previousNamespace);
    ::close(g_previousFolder);
    g_previousNamespace = g_previousFolder = -1;
}
} // namespace

BindMount::BindMount(const QByteArray& source, const QByteArray& target)
    : m_target(target) {
    if (g_mounts == 0) {
        if (!enter(m_why))
            return;
        m_entered = true;
    }
    if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_why = std::string("mount --bind: ") + std::strerror(errno);
        // Only the object that entered goes back; a failed nested one leaves the outer mounts in
        // place.
        if (m_entered)
            leave();
        return;
    }
    m_ok = true;
    ++g_mounts;
}

BindMount::~BindMount() {
    if (!m_ok)
        return;
    ::umount2(m_target.constData(), MNT_DETACH);
    if (--g_mounts == 0)
        leave();
}
