/*
 * Sets up real mounts and permission limits for tests and takes them back when the owning object
 * goes. The three mount classes first enter one private mount namespace shared by the process's
 * tests, then mount, and report the outcome through ok() and why(), so a caller has to check ok()
 * before it relies on the folder. PermissionsBind works on the calling thread's capabilities
 * instead. The free functions write, read and look for files.
 */
#include "FsConditions.h"

#include "base/Error.h"
#include "tasks/TaskContext.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Tries to enter the namespace once per process and keeps the outcome in statics: later calls
// reuse the namespace, or repeat the first failure's reason without trying again.
bool enterPrivateNamespace(std::string& why) {
    static int state = 0; // 0 untried, 1 done, -1 failed
    static std::string reason;
    if (state == 0) {
        // A new namespace copies the propagation settings of the old one. Where "/" is shared,
        // later mounts would still spread outside, so the whole tree is made private before this
        // counts as done.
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

// Whether the running kernel has a driver for file systems of `type`.
bool kernelHas(const QByteArray& type) {
    // A line reads "nodev", a tab and "tmpfs", or just a tab and "ext4", so the type is what
    // follows the last tab.
    for (const QByteArray& line :
         QByteArray::fromStdString(readFile("/proc/filesystems")).split('\n'))
        if (line.mid(line.lastIndexOf('\t') + 1) == type)
            return true;
    return false;
}

// These capabilities have the numbers 1, 2 and 3, so the mask is 2 + 4 + 8 = 14 and lies wholly in
// the first 32-bit word of the set.
constexpr unsigned bypassBits =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
} // namespace

ScopedMount::ScopedMount(const QByteArray& dir, const std::string& options, const char* type)
    : m_dir(dir) {
    if (!enterPrivateNamespace(m_why))
        return;
    // A tmpfs has no device behind it, so the source argument is only a label and the type name
    // serves for it.
    if (::mount(type, dir.constData(), type, 0, options.c_str()) != 0) {
        m_why = std::string("mount: ") + std::strerror(errno);
        return;
    }
    m_ok = true;
}

// MNT_DETACH takes the mount off the folder at once, even with files on it still open. Nothing is
// unmounted if the constructor failed, since a mount found there would not be this object's.
ScopedMount::~ScopedMount() {
    if (m_ok)
        ::umount2(m_dir.constData(), MNT_DETACH);
}

// The kernel refuses this while a file on the mount is open for writing, and the result is then
// false.
bool ScopedMount::remountReadOnly() {
    return m_ok &&
           ::mount(nullptr, m_dir.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

ScopedBindMount::ScopedBindMount(const QByteArray& source, const QByteArray& dir)
    : m_dir(dir) {
    if (!enterPrivateNamespace(m_why))
        return;
    if (::mount(source.constData(), dir.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_why = std::string("bind mount: ") + std::strerror(errno);
        return;
    }
    m_ok = true;
}

ScopedBindMount::~ScopedBindMount() {
    if (m_ok)
        ::umount2(m_dir.constData(), MNT_DETACH);
}

LoopMount::LoopMount(const QByteArray& image, const QByteArray& dir, const QByteArray& type)
    : m_dir(dir) {
    if (!enterPrivateNamespace(m_why))
        return;
    // An Error or standard exception from any step becomes the reason in m_why; m_ok is set only
    // after the last step.
    try {
        TaskContext context;
        if (::truncate(image.constData(), 0) != 0 && errno != ENOENT)
            throw std::runtime_error("cannot reset the image");
        writeFile(image, {});
        // 128 << 20 is 134217728 bytes. Growing an empty file this way leaves a hole that reads as
        // zeros, so nothing of an earlier image remains for mkfs to find.
        if (::truncate(image.constData(), 128 << 20) != 0)
            throw std::runtime_error("cannot size the image");
        // mkfs.fat has no quiet switch (and says little anyway).
        QByteArrayList mkfs{image};
        if (type != "vfat")
            mkfs.prepend("-q");
        context.run("/usr/sbin/mkfs." + type, mkfs);
        // The child shares this thread's private mount namespace.
        if (type == "vfat" && !kernelHas(type))
            // A kernel built without FAT reads the same image through FUSE.
            context.run("/usr/bin/fusefat", {"-o", "rw+", image, dir});
        else
            context.run("/usr/bin/mount", {"-o", "loop", "-t", type, image, dir});
        m_ok = true;
    } catch (const Error& e) {
        m_why = e.description().toStdString();
    } catch (const std::exception& e) {
        m_why = e.what();
    }
}

LoopMount::~LoopMount() {
    if (m_ok)
        ::umount2(m_dir.constData(), MNT_DETACH);
}

bool ciRequiresEverything() {
    const char* ci = std::getenv("CI");
    // Only the exact text "true" counts; an unset variable or "1" gives false.
    return ci && std::strcmp(ci, "true") == 0;
}

PermissionsBind::PermissionsBind() {
    if (::geteuid() != 0)
        return;
    // Version 3 passes 64 capability bits as two 32-bit words, hence the two data entries. Process
    // id 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    m_saved[0] = data[0].effective;
    m_saved[1] = data[1].effective;
    // The permitted set keeps these bits, and that is what allows the destructor to raise them
    // again.
    data[0].effective &= ~bypassBits;
    m_changed = ::syscall(SYS_capset, &header, data) == 0;
}

PermissionsBind::~PermissionsBind() {
    if (!m_changed)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // capset writes the permitted and inheritable sets as well, so the present ones are read first
    // and only the effective words are replaced.
    __user_cap_data_struct data[2]{};
    ::syscall(SYS_capget, &header, data);
    data[0].effective = m_saved[0];
    data[1].effective = m_saved[1];
    ::syscall(SYS_capset, &header, data);
}

void writeFile(const QByteArray& path, const std::string& bytes) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A file that cannot be opened gives an empty string, which a caller cannot tell from an empty
// file.
std::string readFile(const QByteArray& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool pathExists(const QByteArray& path) {
    struct stat st;
    // lstat looks at a link itself, so a dangling link counts as existing.
    return ::lstat(path.constData(), &st) == 0;
}

std::vector<std::string> partialsBelow(const QByteArray& root) {
    std::vector<std::string> found;
    std::error_code ec;
    // With the error code, a root that cannot be opened gives an empty result, and an error
    // further on ends the search with what was found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(root.toStdString(), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The suffix has 8 characters and the name must be longer: "a.partial" with 9 is found, a
        // bare ".partial" is not.
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0)
            found.push_back(it->path().string());
    }
    return found;
}
