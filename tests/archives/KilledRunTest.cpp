#include "ArchiveTestSupport.h"
#include "TarBytes.h"
#include "archives/Archiver.h"
#include "archives/StagingFolder.h"
#include "files/StaleTemporaries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

Location at(const QByteArray& path) {
    return Location::local(path);
}

bool waitFor(const std::function<bool()>& condition, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The file manager, reduced to one pack or unpack in a process of its own.
pid_t startHost(const std::vector<QByteArray>& arguments) {
    std::vector<std::string> args = {HELPER_archiver_host};
    for (const QByteArray& a : arguments)
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, HELPER_archiver_host, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

void killWithSigkill(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// A running process whose command line starts with `tool` and mentions `text`.
std::optional<pid_t> findProcess(const QByteArray& tool, const QByteArray& text) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = pid_t(entry.toInt(&isPid));
        QFile file(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (!isPid || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray cmdline = file.readAll();
        if (cmdline.startsWith(tool + '\0') && cmdline.contains(text))
            return pid;
    }
    return std::nullopt;
}

bool endsWithin(int pidfd, int seconds) {
    pollfd p{pidfd, POLLIN, 0};
    return poll(&p, 1, seconds * 1000) == 1;
}

void age(const QByteArray& path, int seconds) {
    timespec when{};
    clock_gettime(CLOCK_REALTIME, &when);
    when.tv_sec += seconds;
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QByteArrayList stagingFoldersIn(const QByteArray& folder) {
    QByteArrayList found;
    for (const QByteArray& name : namesIn(folder))
        if (name.startsWith(".unpack-"))
            found.append(name);
    return found;
}

} // namespace

// The file manager killed with SIGKILL in the middle of an unpack: the tool
// goes with it, and what it had written is removed before the next unpack
// into that folder.
TEST(KilledRun, AnUnpackToolEndsWithTheProgramAndItsLeftoverGoesBeforeTheNextUnpack) {
    TempTree tree({"dest/"});
    const QByteArray stream = tree.path("stream.tar");
    ASSERT_EQ(mkfifo(stream.constData(), 0600), 0);
    const pid_t host = startHost({"unpack", stream, tree.path("dest")});
    ASSERT_GT(host, 0);

    // The tool reads the archive from a pipe: one entry arrives, then
    // nothing, so it is still at work whenever the program is killed.
    int writer = -1;
    ASSERT_TRUE(waitFor([&] {
        writer = open(stream.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    })) << "the tool never opened the archive";
    const QByteArray entry = TarBytes().file("first", "written before the kill").finish();
    ASSERT_EQ(write(writer, entry.constData(), size_t(entry.size() - 1024)), entry.size() - 1024);
    QByteArray staging;
    ASSERT_TRUE(waitFor([&] {
        const QByteArrayList found = stagingFoldersIn(tree.path("dest"));
        staging = found.isEmpty() ? QByteArray() : tree.path("dest/") + found.first();
        return !staging.isEmpty() && QFile::exists(QString::fromUtf8(staging + "/first"));
    })) << "the tool never wrote the first entry";

    killWithSigkill(host);
    // Once the tool is gone the pipe has no reader left.
    pollfd p{writer, 0, 0};
    const bool toolEnded = poll(&p, 1, 20000) == 1 && (p.revents & POLLERR);
    EXPECT_TRUE(toolEnded) << "the tool outlived the program";
    close(writer);

    // What the killed run left: its staging folder, unlocked now, and old
    // by the time a later run of the program looks.
    ASSERT_EQ(stagingFoldersIn(tree.path("dest")).size(), 1);
    age(staging, -3600);
    writeBytes(tree.path("next.tar"), TarBytes().file("next", "the next unpack").finish());
    TaskContext context;
    Archiver::unpack(at(tree.path("next.tar")), at(tree.path("dest")), std::nullopt, context);
    EXPECT_EQ(namesIn(tree.path("dest")), QByteArrayList{"next"});
}

// The same for a pack: the tool ends with the program, and what it leaves
// is a temporary name that the stale cleaning recognises and removes.
TEST(KilledRun, APackToolEndsWithTheProgramAndLeavesARecognisableLeftover) {
    TempTree tree({"in/", "out/"});
    // Sparse, so it costs no space, and large enough that compressing it
    // lasts minutes.
    const int big = open(tree.path("in/big").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(big, 0);
    ASSERT_EQ(ftruncate(big, off_t(64) << 30), 0);
    close(big);
    const pid_t host = startHost({"pack", tree.path("in"), "big", tree.path("out/x.zip")});
    ASSERT_GT(host, 0);

    std::optional<pid_t> tool;
    ASSERT_TRUE(waitFor([&] {
        tool = findProcess("/usr/bin/bsdtar", tree.path("out/"));
        return tool.has_value();
    })) << "the tool never started";
    const int pidfd = int(syscall(SYS_pidfd_open, *tool, 0));
    ASSERT_GE(pidfd, 0);
    ASSERT_FALSE(endsWithin(pidfd, 0)) << "the tool ended before the program was killed";

    killWithSigkill(host);
    const bool toolEnded = endsWithin(pidfd, 20);
    EXPECT_TRUE(toolEnded) << "the tool outlived the program";
    if (!toolEnded)
        kill(*tool, SIGKILL);
    close(pidfd);

    const QByteArrayList left = namesIn(tree.path("out"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().startsWith(".x.zip.")) << left.first().constData();
    EXPECT_TRUE(StaleTemporaries::isPartialName(left.first())) << left.first().constData();
    age(tree.path("out/") + left.first(), -3600);
    EXPECT_EQ(StaleTemporaries::removeIn(tree.path("out")), 1);
    EXPECT_TRUE(namesIn(tree.path("out")).isEmpty());
}

TEST(KilledRun, ALiveStagingFolderIsNeverTakenForALeftover) {
    TempTree tree({"dest/"});
    {
        StagingFolder staging(tree.path("dest"));
        writeBytes(staging.path() + "/file", "being unpacked");
        // As if this unpack had run since before the cleaning process started.
        age(staging.path(), -3600);
        EXPECT_EQ(StaleTemporaries::removeIn(tree.path("dest")), 0);
        EXPECT_TRUE(QFile::exists(QString::fromUtf8(staging.path() + "/file")));
    }
    EXPECT_TRUE(namesIn(tree.path("dest")).isEmpty());
}
