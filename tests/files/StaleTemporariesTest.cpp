/*
 * Checks, on real files in a fresh temporary tree per test, which names count as leftover
 * temporaries and which leftovers get deleted. The main test is a table: a row builds one entry,
 * gives it an owner and an age, may lock it, and then compares the number of removals and what is
 * left on disk. The order matters: the age is set after the entry is filled, as adding children
 * renews a folder's modification time, and the lock is held across the removal. A file outside the
 * searched folder shows whether a link was followed.
 */
#include "files/StaleTemporaries.h"
#include "kit/TempTree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Giving an item away takes CAP_CHOWN on Linux, so the rows that are not `ours` need a privileged
// run.
constexpr uid_t otherUser = 65534;

// Sets an item's times (not following a link) to `seconds` from now.
void age(const QByteArray& path, int seconds) {
    // A negative offset lies in the past: -3600 dates the item one hour ago, and 0 dates it now,
    // after this process started.
    timespec when{};
    clock_gettime(CLOCK_REALTIME, &when);
    when.tv_sec += seconds;
    const timespec times[2] = {when, when};
    // Without AT_SYMLINK_NOFOLLOW the row with a stale link would age the folder it points to and
    // leave the link young.
    ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.data();
}

// Uses lstat so that a link counts by itself, whatever has become of its target.
bool present(const QByteArray& path) {
    struct stat st;
    return lstat(path.constData(), &st) == 0;
}

// Holds an flock as a live job does, through a descriptor of its own.
class HeldLock {
public:
    // An flock belongs to the open file description, so it conflicts with a lock tried through
    // another open() even in this same process. O_RDONLY is enough for flock and also opens a
    // folder.
    explicit HeldLock(const QByteArray& path)
        : m_fd(open(path.constData(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(flock(m_fd, LOCK_EX), 0);
    }
    // Closing the only descriptor of this open drops the lock; no explicit unlock is needed.
    ~HeldLock() { close(m_fd); }
    // A copy would close the same descriptor a second time.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int m_fd;
};

} // namespace

TEST(StaleTemporaries, NamesOfExactlyOurPatterns) {
    struct Row {
        const char* name;
        bool partial;
        bool staging;
    };
    // A partial name splits as dot, NAME, dot, eight digits from 0-9 and A-F, ".partial"; a
    // staging name is ".unpack-" and eight such digits with nothing after them.
    const Row rows[] = {
        {".a.txt.0123ABCD.partial", true, false},
        {".x.FFFFFFFF.partial", true, false},
        {".\xff\n.00000000.partial", true, false}, // NAME is any bytes
        {"..0123ABCD.partial", false, false},      // NAME empty
        {".a.0123abcd.partial", false, false},     // the tag is upper case
        {".a.0123ABC.partial", false, false},      // 7 characters
        {".a.0123ABCDE.partial", false, false},    // 9 characters
        {".a.0123ABCG.partial", false, false},     // not hexadecimal
        {".a-0123ABCD.partial", false, false},     // no dot before the tag
        {"a.0123ABCD.partial", false, false},      // no leading dot
        {".a.0123ABCD.partial~", false, false},
        {".a.0123ABCD.Partial", false, false},
        {".unpack-0123ABCD", false, true},
        {".unpack-0123abcd", false, false},
        {".unpack-0123ABC", false, false},
        {".unpack-0123ABCDE", false, false},
        {".unpack-0123ABCG", false, false},
        {"unpack-0123ABCD", false, false},
        {".unpack_0123ABCD", false, false},
        {".unpack-0123ABCD.0123ABCD.partial", true, false}, // a copy of "unpack-0123ABCD"
    };
    // Both checks run on every row, so a name of one kind is also shown not to pass for the other.
    for (const Row& row : rows) {
        EXPECT_EQ(StaleTemporaries::isPartialName(row.name), row.partial) << row.name;
        EXPECT_EQ(StaleTemporaries::isStagingName(row.name), row.staging) << row.name;
    }
}

TEST(StaleTemporaries, ProcessStartIsOurOwn) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec start = StaleTemporaries::processStart();
    // Equal seconds are allowed, for a process that started within the current one. The lower
    // bound below is those five minutes plus ten seconds.
    EXPECT_LE(start.tv_sec, now.tv_sec);
    // CTest gives a test five minutes; this process cannot be older.
    EXPECT_GT(start.tv_sec, now.tv_sec - 310);
}

// Each row is one entry in a folder of its own, aged and owned as the row
// says; only the stale ones go.
TEST(StaleTemporaries, OnlyOldUnlockedLeftoversOfOursAreRemoved) {
    // The kind on disk has to fit the name: a folder with a partial name or a file with a staging
    // name stays.
    enum Kind { file, folder, link };
    struct Row {
        const char* why;
        const char* name;
        Kind kind;
        int ageSeconds;
        bool ours;
        bool locked;
        bool removed;
    };
    // The first three rows meet every condition; the others each break one, so a wrong removal
    // points at the condition that was missed.
    const Row rows[] = {
        {"stale copy", ".a.txt.0123ABCD.partial", file, -3600, true, false, true},
        {"stale link copy", ".l.0123ABCD.partial", link, -3600, true, false, true},
        {"stale unpack", ".unpack-0123ABCD", folder, -3600, true, false, true},
        {"live copy", ".a.txt.0123ABCD.partial", file, -3600, true, true, false},
        {"live unpack", ".unpack-0123ABCD", folder, -3600, true, true, false},
        {"young copy", ".a.txt.0123ABCD.partial", file, 0, true, false, false},
        {"young unpack", ".unpack-0123ABCD", folder, 0, true, false, false},
        {"another user's copy", ".a.txt.0123ABCD.partial", file, -3600, false, false, false},
        {"another user's unpack", ".unpack-0123ABCD", folder, -3600, false, false, false},
        {"near miss", ".a.txt.0123abcd.partial", file, -3600, true, false, false},
        {"near miss", ".unpack-0123ABC", folder, -3600, true, false, false},
        {"near miss", ".unpack-0123ABCDE", folder, -3600, true, false, false},
        {"a folder with a copy's name", ".d.0123ABCD.partial", folder, -3600, true, false, false},
        {"a file with an unpack's name", ".unpack-0123ABCD", file, -3600, true, false, false},
        {"a link with an unpack's name", ".unpack-0123ABCD", link, -3600, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.why) + " " + row.name);
        // A new tree per row keeps the entry alone in "in", which is why the expected count can
        // only be 0 or 1.
        TempTree tree({"in/", "elsewhere/keep=precious"});
        const QByteArray item = tree.path("in/") + row.name;
        switch (row.kind) {
        case file:
            tree.create(std::string("in/") + row.name + "=partial data");
            break;
        case folder:
            // What a killed unpack leaves: files, a link out, a read-only folder.
            tree.create({std::string("in/") + row.name + "/sub/f=1",
                         std::string("in/") + row.name + "/out->" + tree.path("elsewhere").data()});
            // The mode is taken away only after "sub/f" exists. Without write permission on "sub",
            // an unprivileged remover cannot unlink "f" until it changes the mode.
            ASSERT_EQ(chmod((item + "/sub").constData(), 0555), 0);
            break;
        case link:
            tree.create(std::string("in/") + row.name + "->" + tree.path("elsewhere").data());
            break;
        }
        if (!row.ours) {
            // lchown changes the link itself and not what it points to.
            ASSERT_EQ(lchown(item.constData(), otherUser, otherUser), 0);
        }
        age(item, row.ageSeconds);
        // Being optional, the lock exists only for rows that ask for it, and it lives until the
        // end of the row, past the removal and the checks.
        std::optional<HeldLock> lock;
        if (row.locked)
            lock.emplace(item);

        // Checks the returned count as well as the disk, so a removal that is reported but not
        // done, or done but not reported, fails.
        EXPECT_EQ(StaleTemporaries::removeIn(tree.path("in")), row.removed ? 1 : 0);
        EXPECT_EQ(present(item), !row.removed);
        EXPECT_EQ(tree.read("elsewhere/keep"), "precious") << "a link was followed";
    }
}

TEST(StaleTemporaries, RemovingBesideItemsLooksInEachOfTheirFoldersOnce) {
    TempTree tree({"a/.x.0123ABCD.partial=1", "b/.unpack-0123ABCD/f=1", "c/.y.0123ABCD.partial=1"});
    // All three are aged alike, so only the kind of location can explain why the one in "c" stays.
    for (const char* item :
         {"a/.x.0123ABCD.partial", "b/.unpack-0123ABCD", "c/.y.0123ABCD.partial"})
        age(tree.path(item), -3600);
    // The items named here do not exist; what counts is the folder each would be in. "a" is named
    // twice, by "a/one" and "a/two".
    StaleTemporaries::removeBeside(
        {Location::local(tree.path("a/one")), Location::local(tree.path("a/two")),
         Location::local(tree.path("b/three")),
         Location::server(QStringLiteral("sftp"), {}, QStringLiteral("example.org"), 0,
                          tree.path("c/four"))});
    EXPECT_FALSE(tree.exists("a/.x.0123ABCD.partial"));
    EXPECT_FALSE(tree.exists("b/.unpack-0123ABCD"));
    EXPECT_TRUE(tree.exists("c/.y.0123ABCD.partial")) << "a server path is no local folder";
}

TEST(StaleTemporaries, AFolderThatCannotBeReadIsQuietlyLeftAlone) {
    // A folder that cannot be opened gives a count of 0, the same as one with nothing to remove,
    // and no exception.
    EXPECT_EQ(StaleTemporaries::removeIn("/nonexistent/folder"), 0);
}
