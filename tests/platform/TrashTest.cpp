/*
 * Checks that moving an item to the trash puts it into files/ and records its origin in a matching
 * file under info/. Much of it is about which trash is chosen: the one in the home, one at the top
 * of the item's own volume, or none, in which case an error is raised and the item stays where it
 * was. Real mounts are set up for this, each followed by REQUIRE_MOUNT. The helpers work out the
 * info file from the returned path, so a test can compare the content and the recorded origin
 * together.
 */
#include "platform/Trash.h"
#include "../files/FsConditions.h"
#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/TransferEngine.h"
#include "kit/TempTree.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/btrfs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reads the variable at each call, because a test below points it to another folder.
QByteArray homeTrash() {
    return qgetenv("XDG_DATA_HOME") + "/Trash";
}

// The Path= and DeletionDate= values of a .trashinfo file.
struct Info {
    // Already percent-decoded. It is absolute in the home trash and relative to the top of the
    // volume in a trash there.
    QByteArray path;
    QByteArray date;
};

Info readInfo(const QByteArray& file) {
    const QByteArray text = QByteArray::fromStdString(readFile(file));
    // An EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(text.startsWith("[Trash Info]\n")) << text.constData();
    Info info;
    // Splitting at line ends works even for names with a newline, because the stored path has it
    // as %0A and is decoded only after the split.
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("Path="))
            info.path = QByteArray::fromPercentEncoding(line.mid(5));
        if (line.startsWith("DeletionDate="))
            info.date = line.mid(13);
    }
    return info;
}

// Turns T/files/a into T/info/a.trashinfo. The last "/files/" is the one that counts, as the trash
// may itself lie below a folder of that name. Works for the trashed item itself, not for something
// inside it.
QByteArray infoFor(const QByteArray& trashed) {
    const QByteArray name = trashed.mid(trashed.lastIndexOf('/') + 1);
    const QByteArray trash = trashed.left(trashed.lastIndexOf("/files/"));
    return trash + "/info/" + name + ".trashinfo";
}
} // namespace

TEST(Trash, HomeTrashTakesOddNamesAndRecordsWhereTheyWere) {
    // Each odd name has its own trap: a byte that is not UTF-8, a "%41" that would come back as
    // "A" if the percent sign were not encoded, a newline that would split the Path line, and a
    // leading dash. The name of 255 bytes is as long as Linux file systems usually allow, so
    // adding the 10 of ".trashinfo" would not fit: the trash has to shorten it while the record
    // keeps it whole.
    const QByteArray names[] = {QByteArray("plain"),       QByteArray("caf\xe9 %41"),
                                QByteArray("line\nbreak"), QByteArray("-f"),
                                QByteArray(255, 'x'),      QByteArray("folder")};
    TempTree tree{"folder/inside=deep"};
    // Each file holds its own name in hex, so the content shows which item arrived. Hex also keeps
    // odd bytes out of the content part.
    for (const QByteArray& name : names)
        if (name != "folder")
            tree.create(name.toStdString() + "=" + name.toHex().toStdString());
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toHex().constData());
        const QByteArray trashed = Trash::moveToTrash(tree.path(name));
        EXPECT_TRUE(trashed.startsWith(homeTrash() + "/files/")) << trashed.constData();
        EXPECT_FALSE(tree.exists(name));
        if (name == "folder")
            EXPECT_EQ(readFile(trashed + "/inside"), "deep");
        else
            EXPECT_EQ(readFile(trashed), name.toHex().toStdString());
        const Info info = readInfo(infoFor(trashed));
        EXPECT_EQ(info.path, tree.path(name));
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                .match(QString::fromLatin1(info.date))
                .hasMatch())
            << info.date.constData();
    }
    struct stat st;
    ASSERT_EQ(::stat(homeTrash().constData(), &st), 0);
    // Only the owner may look into the trash.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Trash, SameNameTwiceGetsTwoEntries) {
    TempTree one{"report=first"};
    TempTree two{"report=second"};
    // Both items are called "report", so the second must get a name of its own and must not
    // replace the first or its record.
    const QByteArray a = Trash::moveToTrash(one.path("report"));
    const QByteArray b = Trash::moveToTrash(two.path("report"));
    EXPECT_NE(a, b);
    EXPECT_EQ(readFile(a), "first");
    EXPECT_EQ(readFile(b), "second");
    EXPECT_EQ(readInfo(infoFor(a)).path, one.path("report"));
    EXPECT_EQ(readInfo(infoFor(b)).path, two.path("report"));
}

TEST(Trash, OtherFileSystemsGetATrashAtTheirTop) {
    struct Row {
        const char* name;
        const char* prepare; // what sits at $topdir/.Trash beforehand
        QByteArray expectedTrash;
    };
    const QByteArray uid = QByteArray::number(::geteuid());
    // A shared .Trash is used only if it is a real folder with the sticky bit, which keeps users
    // from renaming or deleting each other's entries. Otherwise the user's own .Trash-UID is made
    // at the top of the volume.
    const Row rows[] = {
        {"no shared trash", "", ".Trash-" + uid},
        {"sticky shared trash", "sticky", ".Trash/" + uid},
        {"shared trash without the sticky bit", "plain", ".Trash-" + uid},
        {"shared trash that is a link", "link", ".Trash-" + uid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree{"mnt/", "elsewhere/"};
        ScopedMount mount(tree.path("mnt"), "size=1m");
        REQUIRE_MOUNT(mount);
        const QByteArray top = tree.path("mnt");
        const std::string prepare = row.prepare;
        if (prepare == "sticky" || prepare == "plain") {
            ASSERT_EQ(::mkdir((top + "/.Trash").constData(), 0777), 0);
            // The umask may have taken bits away from the mode given to mkdir, so it is set again
            // exactly.
            ASSERT_EQ(::chmod((top + "/.Trash").constData(), prepare == "sticky" ? 01777 : 0777),
                      0);
        } else if (prepare == "link") {
            // The target has the sticky bit, so being a link is the only reason left to turn it
            // down.
            ASSERT_EQ(::chmod(tree.path("elsewhere").constData(), 01777), 0);
            ASSERT_EQ(::symlink(tree.path("elsewhere").constData(), (top + "/.Trash").constData()),
                      0);
        }
        ::mkdir((top + "/sub").constData(), 0755);
        writeFile(top + "/sub/file", "on the volume");
        const QByteArray trashed = Trash::moveToTrash(top + "/sub/file");
        EXPECT_EQ(trashed, top + "/" + row.expectedTrash + "/files/file");
        EXPECT_EQ(readFile(trashed), "on the volume");
        // Relative to the top of the volume, so the record still holds when the volume is mounted
        // elsewhere.
        EXPECT_EQ(readInfo(infoFor(trashed)).path, QByteArray("sub/file"));
        EXPECT_FALSE(pathExists(top + "/sub/file"));
        // Nothing may have been created through the link.
        EXPECT_FALSE(pathExists(tree.path("elsewhere/") + uid));
    }
}

TEST(Trash, NoTrashPossibleMeansNothingIsDeleted) {
    TempTree tree{"mnt/", "local=stays too"};
    ScopedMount mount(tree.path("mnt"), "size=1m");
    REQUIRE_MOUNT(mount);
    writeFile(tree.path("mnt/file"), "must stay");
    // Has to follow the write above, which would fail on a read-only mount.
    ASSERT_TRUE(mount.remountReadOnly());
    TransferEngine engine;
    // The first item cannot be trashed and the second can, so this also shows that one failure
    // does not end the run.
    engine.remove({Location::local(tree.path("mnt/file")), Location::local(tree.path("local"))},
                  true);
    ASSERT_EQ(engine.errors.size(), 1);
    EXPECT_TRUE(
        engine.errors[0].startsWith(QStringLiteral("file: no Trash can be used on this volume")))
        << engine.errors[0].toStdString();
    // An item that cannot go to the trash is not deleted for good instead.
    EXPECT_EQ(readFile(tree.path("mnt/file")), "must stay");
    EXPECT_FALSE(tree.exists("local"));
}

TEST(Trash, MissingItemIsAnError) {
    TempTree tree;
    EXPECT_THROW(Trash::moveToTrash(tree.path("missing")), Error);
}

TEST(Trash, PathIsPercentEncoded) {
    // The slashes stay, as they separate the parts of the path. The space becomes %20, the percent
    // sign %25, the byte 0xff %FF and the newline %0A.
    EXPECT_EQ(Trash::encodePath("/a b/c%d/\xff\n-x"), QByteArray("/a%20b/c%25d/%FF%0A-x"));
}

TEST(Trash, MissingDataFolderIsCreated) {
    // Several levels are missing, so creating just the last folder would not be enough.
    const QByteArray fresh = qgetenv("XDG_DATA_HOME") + "/new/account/share";
    qputenv("XDG_DATA_HOME", fresh);
    TempTree tree{"item=x"};
    const QByteArray trashed = Trash::moveToTrash(tree.path("item"));
    EXPECT_EQ(trashed, fresh + "/Trash/files/item");
    EXPECT_EQ(readFile(trashed), "x");
}

namespace {
// Runs the test from another working folder, back to the old one at the end.
class WorkingFolder {
public:
    // Keeps the old folder as an open descriptor and not as a path, so the way back works even if
    // that folder is renamed meanwhile.
    explicit WorkingFolder(const QByteArray& folder)
        : m_old(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // The folder is changed only if there is a way back.
        m_ok = m_old.valid() && ::chdir(folder.constData()) == 0;
    }
    // A destructor cannot fail the test, and going on in the wrong folder would make relative
    // paths in later tests mean something else, so the program ends instead.
    ~WorkingFolder() {
        if (m_old.valid() && ::fchdir(m_old.get()) != 0)
            std::abort();
    }
    // A copy would change the folder back a second time.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    // To be asserted before any relative path is used, because the constructor does not report a
    // failure by itself.
    bool ok() const { return m_ok; }

private:
    UniqueFd m_old;
    bool m_ok = false;
};

// Sorted, since readdir promises no order. A folder that cannot be opened gives an empty list,
// just like an empty one.
QByteArrayList namesIn(const QByteArray& folder) {
    QByteArrayList names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names.append(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// mkdir is subject to the umask, so chmod sets the mode exactly; the 01777 used below depends on
// it. An existing folder is a failure.
void makeFolder(const QByteArray& path, mode_t mode = 0700) {
    ASSERT_EQ(::mkdir(path.constData(), mode), 0) << path.constData();
    ASSERT_EQ(::chmod(path.constData(), mode), 0);
}
} // namespace

TEST(Trash, DotDotAfterALinkClimbsFromWhereTheLinkLeads) {
    // In "w/l/../file" with w/l -> ../o/deep the kernel means o/file, and so
    // does a permanent delete; the Trash must take that item, not w/file.
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative to the working folder" : "absolute");
        TempTree tree{"o/deep/", "o/file=the kernel's", "w/file=textual", "w/l->../o/deep"};
        QByteArray trashed;
        if (relative) {
            // Lives only in this block, so the old working folder is back before the checks below
            // and before the tree goes away.
            WorkingFolder here(tree.path("w"));
            ASSERT_TRUE(here.ok());
            trashed = Trash::moveToTrash("l/../file");
        } else {
            trashed = Trash::moveToTrash(tree.path("w/l/../file"));
        }
        EXPECT_EQ(readFile(trashed), "the kernel's");
        EXPECT_FALSE(tree.exists("o/file"));
        // Shortening the path as text, by dropping "l/..", would have taken this file instead.
        EXPECT_EQ(tree.read("w/file"), "textual");
        // The record holds the resolved place, without the link or the "..".
        EXPECT_EQ(readInfo(infoFor(trashed)).path, tree.path("o/file"));
    }
}

TEST(Trash, DotAndDotDotThemselvesAreRefused) {
    TempTree tree{"a/b/file=stays"};
    // Shortened as text, "a/b/.." would be "a", and the whole folder would go to the trash. The
    // forms with a slash at the end must not slip through either.
    for (const char* name : {"a/b/..", "a/b/.", "a/b/./", "a/b/../"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Trash::moveToTrash(tree.path(name)), Error);
        EXPECT_EQ(tree.read("a/b/file"), "stays");
    }
}

TEST(Trash, BindMountOfTheHomeFileSystemUsesATrashAtTheBindMount) {
    // A bind mount shares the home trash's device, yet a rename between the
    // two mounts fails, so the item's mount decides, not its device.
    TempTree tree{"x/sub/", "bx/"};
    ScopedBindMount bind(tree.path("x"), tree.path("bx"));
    REQUIRE_MOUNT(bind);
    struct stat home;
    struct stat bound;
    ASSERT_EQ(::stat(qgetenv("XDG_DATA_HOME").constData(), &home), 0);
    ASSERT_EQ(::stat(tree.path("bx").constData(), &bound), 0);
    // On different devices, the choice by device would give the same result as the choice by
    // mount, and the test would prove nothing.
    ASSERT_EQ(home.st_dev, bound.st_dev) << "the test needs the home's file system";
    const QByteArray uid = QByteArray::number(::geteuid());

    writeFile(tree.path("x/sub/file"), "bound");
    const QByteArray trashed = Trash::moveToTrash(tree.path("bx/sub/file"));
    // The item was named through the bind mount, so the trash is made at the top of that mount.
    EXPECT_EQ(trashed, tree.path("bx/.Trash-" + uid + "/files/file"));
    EXPECT_EQ(readFile(trashed), "bound");
    EXPECT_EQ(readInfo(infoFor(trashed)).path, QByteArray("sub/file"));
    // Both paths lead to the same folder, so the file has to be gone here too.
    EXPECT_FALSE(tree.exists("x/sub/file"));

    tree.create("x/sub/folder/inside=deep");
    // A folder goes the same way as a file, with all it contains.
    const QByteArray folder = Trash::moveToTrash(tree.path("bx/sub/folder"));
    EXPECT_EQ(folder, tree.path("bx/.Trash-" + uid + "/files/folder"));
    EXPECT_EQ(readFile(folder + "/inside"), "deep");
    EXPECT_EQ(readInfo(infoFor(folder)).path, QByteArray("sub/folder"));

    // The same file system reached through the home's own mount keeps using
    // the home trash.
    tree.create("x/sub/home=on the home mount");
    // This is the same folder as bx/sub above. Only the path by which it is reached differs, and
    // with it the mount.
    const QByteArray homeItem = Trash::moveToTrash(tree.path("x/sub/home"));
    EXPECT_EQ(homeItem, homeTrash() + "/files/home");
    EXPECT_EQ(readFile(homeItem), "on the home mount");
}

TEST(Trash, InfoThatCannotBeWrittenLeavesTheItemUntouched) {
    // The info file is written before the item moves: a trash whose info
    // folder is full must leave the item where it was, not strand it in
    // files/ with no record of where it came from.
    struct Row {
        const char* name;
        const char* options;
        bool fill;
    };
    // In the first row the filler takes up the 4k, so the info file can be created but its text
    // does not fit. In the second the mount's top folder uses the only inode, so not even the
    // empty file can be made.
    const Row rows[] = {
        {"no room for the text", "size=4k,mode=0700", true},
        {"no inode for the file", "nr_inodes=1,mode=0700", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree{"item=keep me"};
        // Needed first, because the small mount is placed over the info folder of this trash.
        const QByteArray trash = Trash::trashFor(tree.path("item"));
        ScopedMount full(trash + "/info", row.options);
        REQUIRE_MOUNT(full);
        if (row.fill)
            writeFile(trash + "/info/filler", std::string(4096, 'f'));
        // Remembers the inode and the change time, to tell an untouched item from one that was
        // moved or copied back.
        struct stat before;
        ASSERT_EQ(::lstat(tree.path("item").constData(), &before), 0);

        EXPECT_THROW(Trash::moveToTrash(tree.path("item")), Error);

        struct stat after;
        ASSERT_EQ(::lstat(tree.path("item").constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        // A rename there and back would show in the change time.
        EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
        EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
        EXPECT_EQ(tree.read("item"), "keep me");
        // Nothing stranded in files/, and below, no half-written record in info/.
        EXPECT_EQ(namesIn(trash + "/files"), QByteArrayList());
        EXPECT_EQ(namesIn(trash + "/info"), row.fill ? QByteArrayList{"filler"} : QByteArrayList());
    }
}

TEST(Trash, TrashFoldersSomeoneElseCouldRedirectAreNotUsed) {
    const QByteArray ourUid = QByteArray::number(::geteuid());
    // Any user other than ourselves will do. Giving a folder away with chown takes root's
    // privileges.
    const uid_t otherUid = ::geteuid() + 4242;
    using Prepare = void (*)(const QByteArray& top, const QByteArray& uid, uid_t other);
    // The callback sets up the top of a fresh volume before anything is trashed there. The lambdas
    // capture nothing, so a plain function pointer is enough.
    struct Row {
        const char* name;
        Prepare prepare;
        QByteArray expectedTrash; // empty: no trash may be used at all
    };
    // A .Trash-UID that is a link, a file or someone else's leaves no trash at all, and the same
    // goes for its files and info folders. An unsuitable .Trash/UID only means falling back to
    // .Trash-UID.
    const Row rows[] = {
        {".Trash-UID is a link to a folder of ours",
         [](const QByteArray& top, const QByteArray& uid, uid_t) {
             // The target is relative to the link's own folder, so this leads to the "elsewhere"
             // at the top of the volume.
             ASSERT_EQ(::symlink("elsewhere", (top + "/.Trash-" + uid).constData()), 0);
         },
         {}},
        {".Trash-UID belongs to another user",
         [](const QByteArray& top, const QByteArray& uid, uid_t other) {
             makeFolder(top + "/.Trash-" + uid);
             ASSERT_EQ(::chown((top + "/.Trash-" + uid).constData(), other, other), 0);
         },
         {}},
        {".Trash-UID is a file",
         [](const QByteArray& top, const QByteArray& uid, uid_t) {
             writeFile(top + "/.Trash-" + uid, "");
         },
         {}},
        {".Trash-UID/files is a link",
         [](const QByteArray& top, const QByteArray& uid, uid_t) {
             makeFolder(top + "/.Trash-" + uid);
             // One level deeper than the link above, hence the "..".
             ASSERT_EQ(::symlink("../elsewhere", (top + "/.Trash-" + uid + "/files").constData()),
                       0);
         },
         {}},
        {".Trash-UID/info belongs to another user",
         [](const QByteArray& top, const QByteArray& uid, uid_t other) {
             makeFolder(top + "/.Trash-" + uid);
             makeFolder(top + "/.Trash-" + uid + "/info");
             ASSERT_EQ(::chown((top + "/.Trash-" + uid + "/info").constData(), other, other), 0);
         },
         {}},
        {".Trash/UID of ours in a sticky .Trash",
         [](const QByteArray& top, const QByteArray& uid, uid_t) {
             // The good case: with it, a refusal in the two rows below can only come from the link
             // or the owner and not from the shared folder.
             makeFolder(top + "/.Trash", 01777);
             makeFolder(top + "/.Trash/" + uid);
         },
         ".Trash/" + ourUid},
        {".Trash/UID is a link",
         [](const QByteArray& top, const QByteArray& uid, uid_t) {
             makeFolder(top + "/.Trash", 01777);
             ASSERT_EQ(::symlink("../elsewhere", (top + "/.Trash/" + uid).constData()), 0);
         },
         ".Trash-" + ourUid},
        {".Trash/UID belongs to another user",
         [](const QByteArray& top, const QByteArray& uid, uid_t other) {
             makeFolder(top + "/.Trash", 01777);
             makeFolder(top + "/.Trash/" + uid);
             ASSERT_EQ(::chown((top + "/.Trash/" + uid).constData(), other, other), 0);
         },
         ".Trash-" + ourUid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree{"mnt/"};
        ScopedMount mount(tree.path("mnt"), "size=1m");
        REQUIRE_MOUNT(mount);
        const QByteArray top = tree.path("mnt");
        // A folder of ours on the same volume, so that a trash led here
        // through a link would work and show.
        makeFolder(top + "/elsewhere", 0700);
        row.prepare(top, ourUid, otherUid);
        writeFile(top + "/file", "precious");
        if (row.expectedTrash.isEmpty()) {
            // Written out instead of EXPECT_THROW because the text of the error is checked too.
            try {
                Trash::moveToTrash(top + "/file");
                ADD_FAILURE() << "trashed into " << row.name;
            } catch (const Error& e) {
                EXPECT_TRUE(e.description().startsWith(
                    QStringLiteral("no Trash can be used on this volume")))
                    << e.description().toStdString();
            }
            EXPECT_EQ(readFile(top + "/file"), "precious");
        } else {
            EXPECT_EQ(Trash::moveToTrash(top + "/file"),
                      top + "/" + row.expectedTrash + "/files/file");
            EXPECT_FALSE(pathExists(top + "/file"));
        }
        // Holds for all the rows: nothing was put or created in the folder that the links lead to.
        EXPECT_EQ(namesIn(top + "/elsewhere"), QByteArrayList());
    }
}

TEST(Trash, NestedSubvolumeGetsATrashAtItsOwnTop) {
    // A btrfs subvolume shares its parent's mount but has a device of its
    // own, and nothing renames out of it: its trash must lie inside it.
    TempTree tree{"vol/"};
    LoopMount volume(tree.path("vol.img"), tree.path("vol"), "btrfs");
    REQUIRE_MOUNT(volume);
    // The subvolume is created by an ioctl on its parent folder, which needs an open descriptor of
    // it.
    const UniqueFd top(::open(tree.path("vol").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(top.valid());
    // Zeroed, so that the fields not set here hold nothing random.
    btrfs_ioctl_vol_args args{};
    std::strcpy(args.name, "sub");
    ASSERT_EQ(::ioctl(top.get(), BTRFS_IOC_SUBVOL_CREATE, &args), 0) << std::strerror(errno);
    // One more level, so that the top of the subvolume and the item's own folder are different
    // places.
    ASSERT_EQ(::mkdir(tree.path("vol/sub/inner").constData(), 0755), 0);
    writeFile(tree.path("vol/sub/inner/file"), "in the subvolume");

    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray trashed = Trash::moveToTrash(tree.path("vol/sub/inner/file"));
    // Not at the top of the mount, vol, although that is the only mount point here.
    EXPECT_EQ(trashed, tree.path("vol/sub/.Trash-" + uid + "/files/file"));
    EXPECT_EQ(readFile(trashed), "in the subvolume");
    // Counted from the top of the subvolume: from the top of the mount it would be sub/inner/file.
    EXPECT_EQ(readInfo(infoFor(trashed)).path, QByteArray("inner/file"));
    EXPECT_FALSE(tree.exists("vol/sub/inner/file"));
}
