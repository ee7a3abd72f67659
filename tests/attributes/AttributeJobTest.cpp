/*
 * Runs AttributeJob::perform on real temporary trees and compares the modes and owners on disk,
 * and the returned lines, with what is expected. An AttributeChange carries one mode pair for the
 * named items and separate pairs for the folders and files below them; in each pair the first
 * number holds bits to set and the second bits to clear. Refusals come back as lines of text,
 * while a cancellation is thrown. Tests that need files of several owners are skipped unless run
 * as root.
 */
#include "attributes/AttributeJob.h"

#include "base/Error.h"
#include "kit/TempTree.h"
#include "tasks/TaskContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link would report itself and not its target. The failure value cannot equal an
// expected mode, because real results are masked to 07777.
mode_t modeOf(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

// Sets the mode with chmod so that the umask has no say in it. A failed assertion here leaves only
// this helper; the test is marked failed but runs on.
void setMode(const TempTree& tree, const QByteArray& relative, mode_t mode) {
    ASSERT_EQ(::chmod(tree.path(relative).constData(), mode), 0) << relative.constData();
}

// One case of the recursion test: which kinds of entry below the top are changed, and the modes
// afterwards. A path left out of `expected` is not checked.
struct Recursion {
    const char* name;
    bool folders;
    bool files;
    std::map<std::string, mode_t> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Recursion& recursion, std::ostream* out) {
    *out << recursion.name;
}

class AttributeJobRecursion : public ::testing::TestWithParam<Recursion> {};

// The tree takes 755 as shown in the grid: folders all of it, files the
// execute bits only where they had one, and the link neither followed nor
// changed.
TEST_P(AttributeJobRecursion, GivesTheTreeTheShownModeWithExecuteOnlyWhereItWas) {
    const Recursion& recursion = GetParam();
    // The space after \xff also ends the hex escape; without it the d of "doc" would be read as
    // another hex digit. The byte makes the name invalid UTF-8, so the walk has to keep names as
    // bytes.
    TempTree tree({"top/sub/deeper/", "top/plain=x", "top/script=x", "top/sub/\xff doc=x",
                   "outside=x", "top/out->../outside"});
    // Starting modes are chosen so each rule shows: "plain" has no execute bit and "script" has
    // one, "deeper" carries set-group-ID, and "outside" would change if the link were followed.
    for (const auto& [path, mode] : std::map<std::string, mode_t>{{"top", 0700},
                                                                  {"top/sub", 0700},
                                                                  {"top/sub/deeper", 02750},
                                                                  {"top/plain", 0600},
                                                                  {"top/script", 0700},
                                                                  {"top/sub/\xff doc", 0600},
                                                                  {"outside", 0600}})
        setMode(tree, QByteArray::fromStdString(path), mode);

    AttributeChange change;
    // This pair is for "top" itself, whatever the two flags say: 0700 with 0055 added is 0755,
    // also in the files-only case, where "top/sub" keeps 0700.
    change.mode = {0055, 0};
    change.folders = recursion.folders;
    change.files = recursion.files;
    // For "deeper", 02750 loses the 07022 bits and becomes 0750, then 0755 is added, which gives
    // 0755 without set-group-ID.
    change.foldersMode = {0755, 07022};
    // The execute bits in 0755 reach a file only if it had one: "plain" goes from 0600 to 0644,
    // "script" from 0700 to 0755.
    change.filesMode = {0755, 0022};
    TaskContext context;
    const QStringList lines = AttributeJob::perform({tree.path("top")}, change, context);

    for (const auto& [path, mode] : recursion.expected)
        EXPECT_EQ(modeOf(tree.path(QByteArray::fromStdString(path))), mode)
            << recursion.name << ": " << path << " is 0" << std::oct
            << modeOf(tree.path(QByteArray::fromStdString(path)));
    // Only a walk that meets the link as a file says it left it.
    if (recursion.files) {
        // The link is the single entry reported; any second line would mean that an ordinary file
        // or folder was refused.
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("top/out\u201D is a symbolic link")))
            << lines[0].toStdString();
    } else {
        EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AttributeJobRecursion,
                         ::testing::Values(Recursion{"folders and files",
                                                     true,
                                                     true,
                                                     {{"top", 0755},
                                                      {"top/sub", 0755},
                                                      {"top/sub/deeper", 0755},
                                                      {"top/plain", 0644},
                                                      {"top/script", 0755},
                                                      {"top/sub/\xff doc", 0644},
                                                      {"outside", 0600}}},
                                           Recursion{"folders only",
                                                     true,
                                                     false,
                                                     {{"top", 0755},
                                                      {"top/sub", 0755},
                                                      {"top/sub/deeper", 0755},
                                                      {"top/plain", 0600},
                                                      {"top/script", 0700},
                                                      {"outside", 0600}}},
                                           Recursion{"files only",
                                                     false,
                                                     true,
                                                     {{"top", 0755},
                                                      {"top/sub", 0700},
                                                      {"top/sub/deeper", 02750},
                                                      {"top/plain", 0644},
                                                      {"top/sub/\xff doc", 0644},
                                                      {"outside", 0600}}}),
                         [](const ::testing::TestParamInfo<Recursion>& param) {
                             std::string name = param.param.name;
                             // Test names may not contain spaces, so "folders only" becomes
                             // "folders_only".
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// A file of another owner cannot be changed by this user: its line says so,
// and the items before and after it are changed all the same.
TEST(AttributeJob, ARefusedItemGetsItsLineAndTheOthersAreChanged) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "makes a file of another owner, which takes root";
    constexpr uid_t user = 65534; // the one the change runs as
    constexpr uid_t other = 4242; // owns the file it may not change
    TempTree tree({"dir/a=1", "dir/b=2", "dir/\xfe c=3"});
    // The folder goes to the user as well, so that only the owner of "b" stands in the way of a
    // change.
    for (const char* path : {"dir", "dir/a", "dir/\xfe c"})
        ASSERT_EQ(::chown(tree.path(path).constData(), user, user), 0);
    ASSERT_EQ(::chown(tree.path("dir/b").constData(), other, other), 0);
    for (const char* path : {"dir/a", "dir/b", "dir/\xfe c"})
        setMode(tree, path, 0600);
    // Lets the other user pass through the tree's top folder without being able to list it.
    ASSERT_EQ(::chmod(tree.path().constData(), 0711), 0);

    // The child has its own memory after the fork, so its lines come back through this pipe.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The temporary folders above the tree may be closed to other users: the
    // child reaches the tree through a descriptor opened while it was root.
    const int rootFd = ::open(tree.path().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(rootFd, 0);
    // The fork hands the descriptor to the child, and close-on-exec does not matter as nothing is
    // executed. /proc/self is resolved by whoever uses the path, here the child.
    const QByteArray base = "/proc/self/fd/" + QByteArray::number(rootFd) + "/dir/";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // Groups are dropped before the user, while root's rights still allow it. Changing the
        // user also makes the process non-dumpable, which leaves its /proc/self/fd to root; the
        // prctl afterwards opens it again, and the paths under `base` depend on that.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
            ::setresuid(user, user, user) != 0)
            ::_exit(2);
        ::prctl(PR_SET_DUMPABLE, 1);
        AttributeChange change;
        change.mode = {0044, 0};
        TaskContext context;
        const QStringList lines =
            AttributeJob::perform({base + "a", base + "b", base + "\xfe c"}, change, context);
        const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
        // A short or failed write ends the child with status 3, so lost output is not mistaken for
        // a wrong message.
        const bool written =
            ::write(pipeFds[1], text.constData(), size_t(text.size())) == ssize_t(text.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipeFds[1]);
    ::close(rootFd);
    QByteArray output;
    char buffer[4096];
    // Reads to the end of the pipe before waiting, so a child with much to say cannot block on a
    // full pipe. The end only comes because the parent has closed its own writing end.
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, got);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Splitting empty output still yields one empty string, so the size check alone would pass
    // with no message; the checks of the text catch that.
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1) << output.constData();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Could not change the permissions of \u201C")))
        << output.constData();
    // Only the two ends of the line are compared, because the path between them holds a descriptor
    // number that varies.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("/dir/b\u201D: Operation not permitted")))
        << output.constData();
    // 0600 with 0044 added is 0644; "c" comes after the refused "b" and shows that the job went
    // on.
    EXPECT_EQ(modeOf(tree.path("dir/a")), mode_t(0644));
    EXPECT_EQ(modeOf(tree.path("dir/b")), mode_t(0600));
    EXPECT_EQ(modeOf(tree.path("dir/\xfe c")), mode_t(0644));
}

} // namespace

namespace {

// A new owner clears set-user-ID, as the kernel does on chown; the mode
// asked for beside it must not bring the bit back from the old mode.
TEST(AttributeJob, AnOwnerChangeKeepsTheKernelsClearedSetUserID) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "gives a file to another owner, which takes root";
    TempTree tree({"tool=x"});
    // The kernel turns 04755 into 0755 on the owner change, and adding 0020 gives 0775. A mode
    // worked out from the old value would end as 04775.
    setMode(tree, "tool", 04755);
    AttributeChange change;
    change.owner = 4242;
    change.group = 4243;
    change.mode = {0020, 0};
    TaskContext context;
    EXPECT_EQ(AttributeJob::perform({tree.path("tool")}, change, context), QStringList());
    struct stat st;
    ASSERT_EQ(::lstat(tree.path("tool").constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(4242));
    EXPECT_EQ(st.st_gid, gid_t(4243));
    EXPECT_EQ(st.st_mode & 07777, mode_t(0775));
}

// Cancel stops the walk at the next entry: what was changed stays changed,
// the rest is left as it was.
TEST(AttributeJob, CancelStopsTheWalkBetweenEntries) {
    TempTree tree({"top/a=1", "top/b=2"});
    for (const char* path : {"top/a", "top/b"})
        setMode(tree, path, 0600);
    AttributeChange change;
    change.files = true;
    // `folders` is left unset, so only "a" and "b" can change, each from 0600 to 0644.
    change.filesMode = {0044, 0};
    TaskContext context;
    QByteArray first;
    context.onStatus = [&](const QString& current) {
        // The order in which a folder lists its entries is not fixed, so the test notes which file
        // came first. Status texts for other paths, such as the top folder, must not cancel.
        if (current.endsWith(QStringLiteral("/a")) || current.endsWith(QStringLiteral("/b"))) {
            first = current.toUtf8();
            context.cancel();
        }
    };
    EXPECT_THROW(AttributeJob::perform({tree.path("top")}, change, context), Cancelled);
    ASSERT_FALSE(first.isEmpty());
    const QByteArray other = first.endsWith("/a") ? "top/b" : "top/a";
    // The entry already announced when cancel was called is still finished; the other one keeps
    // its mode.
    EXPECT_EQ(modeOf(first), mode_t(0644)) << first.constData();
    EXPECT_EQ(modeOf(tree.path(other)), mode_t(0600)) << other.constData();
}

} // namespace
