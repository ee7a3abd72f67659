#pragma once

#include <QByteArray>

#include <string>
#include <vector>

// Real file-system conditions for fault tests: small or read-only file
// systems mounted in a private mount namespace, and permissions that bind
// even a test running as root.

// A tmpfs mounted on `dir` until the object goes. The first mount moves the
// test process into a mount namespace of its own, so nothing outside sees it
// and nothing outlives the process.
class ScopedMount {
public:
    ScopedMount(const QByteArray& dir, const std::string& options, const char* type = "tmpfs");
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool ok() const { return m_ok; }
    const std::string& why() const { return m_why; }
    bool remountReadOnly();

private:
    QByteArray m_dir;
    bool m_ok = false;
    std::string m_why;
};

// `source` bound onto `dir` (mount --bind) until the object goes, in the same
// private mount namespace: two mounts, one file system.
class ScopedBindMount {
public:
    ScopedBindMount(const QByteArray& source, const QByteArray& dir);
    ~ScopedBindMount();
    ScopedBindMount(const ScopedBindMount&) = delete;
    ScopedBindMount& operator=(const ScopedBindMount&) = delete;

    bool ok() const { return m_ok; }
    const std::string& why() const { return m_why; }

private:
    QByteArray m_dir;
    bool m_ok = false;
    std::string m_why;
};

// Where mounting is impossible (an unprivileged developer machine) the test
// is skipped with the reason; under CI it must work, so it fails instead.
#define REQUIRE_MOUNT(mount)                                                                       \
    do {                                                                                           \
        if (!(mount).ok()) {                                                                       \
            if (ciRequiresEverything())                                                            \
                FAIL() << "cannot mount: " << (mount).why();                                       \
            GTEST_SKIP() << "cannot mount a test file system here: " << (mount).why();             \
        }                                                                                          \
    } while (false)

// The same for a BindMount.
#define REQUIRE_BIND(bind)                                                                         \
    do {                                                                                           \
        if (!(bind).ok()) {                                                                        \
            if (ciRequiresEverything())                                                            \
                FAIL() << "cannot bind: " << (bind).why();                                         \
            GTEST_SKIP() << "cannot bind-mount here: " << (bind).why();                            \
        }                                                                                          \
    } while (false)

bool ciRequiresEverything();

// A fresh file system of `type` ("btrfs", "ext4", "vfat", ...) in a 128 MiB
// image file, made with its mkfs tool and loop-mounted on `dir` until the
// object goes (a FAT image goes through fusefat where the kernel has no FAT
// driver).
class LoopMount {
public:
    LoopMount(const QByteArray& image, const QByteArray& dir, const QByteArray& type);
    ~LoopMount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    bool ok() const { return m_ok; }
    const std::string& why() const { return m_why; }

private:
    QByteArray m_dir;
    bool m_ok = false;
    std::string m_why;
};

// While it lives, permission bits bind this thread even when it runs as root
// (the capabilities that bypass them are dropped from the effective set and
// restored afterwards). For a non-root user it does nothing.
class PermissionsBind {
public:
    PermissionsBind();
    ~PermissionsBind();
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

private:
    bool m_changed = false;
    unsigned m_saved[2] = {0, 0};
};

// Every name ending in ".partial" anywhere below `root`.
std::vector<std::string> partialsBelow(const QByteArray& root);

// Writes `bytes` to a new file at `path`; throws on failure.
void writeFile(const QByteArray& path, const std::string& bytes);
std::string readFile(const QByteArray& path);
bool pathExists(const QByteArray& path);
