#include "kit/BindMount.h"

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

namespace {
bool privateNamespace(std::string& why) {
    thread_local int state = 0; // 0 untried, 1 done, -1 failed
    thread_local std::string reason;
    if (state == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            reason = std::string("unshare: ") + std::strerror(errno);
            state = -1;
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            reason = std::string("making mounts private: ") + std::strerror(errno);
            state = -1;
        } else {
            state = 1;
        }
    }
    why = reason;
    return state == 1;
}
} // namespace

BindMount::BindMount(const QByteArray& source, const QByteArray& target)
    : m_target(target) {
    if (!privateNamespace(m_why))
        return;
    if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_why = std::string("mount --bind: ") + std::strerror(errno);
        return;
    }
    m_ok = true;
}

BindMount::~BindMount() {
    if (m_ok)
        ::umount2(m_target.constData(), MNT_DETACH);
}
