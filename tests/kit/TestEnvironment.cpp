#include "kit/TestEnvironment.h"

#include "kit/TempTree.h"
#include "tasks/WorkPool.h"

#include <cstdlib>
#include <stdexcept>

#include <sys/stat.h>

namespace TestEnvironment {

namespace {
QByteArray g_root;

void setFolder(const char* variable, const QByteArray& path) {
    mkdir(path.constData(), 0700);
    setenv(variable, path.constData(), 1);
}
} // namespace

void isolate() {
    // The suites that walk trees run once more with the engine on one
    // thread, as the setting engineThreads=1 has it.
    if (const char* threads = std::getenv("QUORVANE_TEST_ENGINE_THREADS"))
        WorkPool::setThreadCap(std::atoi(threads));
    const char* tmp = std::getenv("TMPDIR");
    QByteArray templ = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/quorvane-test-XXXXXXXX";
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create the test environment");
    g_root = templ;
    setFolder("HOME", g_root + "/home");
    setFolder("XDG_CONFIG_HOME", g_root + "/home/.config");
    setFolder("XDG_CACHE_HOME", g_root + "/home/.cache");
    mkdir((g_root + "/home/.local").constData(), 0700);
    setFolder("XDG_DATA_HOME", g_root + "/home/.local/share");
    setFolder("TMPDIR", g_root + "/tmp");
    // Tests that need a runtime folder of their own (gvfs, keyring) set it up
    // themselves; the real one is left alone.
    setFolder("XDG_RUNTIME_DIR", g_root + "/run");
}

QByteArray root() {
    return g_root;
}

void cleanUp() {
    if (!g_root.isEmpty())
        removeTree(g_root);
}

} // namespace TestEnvironment
