/*
 * Exercises moving items to the Trash against real files: the home Trash, the Trash at the top of
 * another mounted volume, and the cases where no move is possible. Each successful move returns
 * the item's new path, and from that path the helpers derive the matching .trashinfo file and
 * decode it. The home Trash lies below XDG_DATA_HOME, which the last test redirects. The volume
 * tests mount small file systems and depend on the environment allowing that.
 */
#include "platform/Trash.h"
#include "../files/FsConditions.h"
#include "files/TransferEngine.h"
#include "kit/TempTree.h"
#include "tasks/Error.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray homeTrash() {
    return qgetenv("XDG_DATA_HOME") + "/Trash";
}

// The Path= and DeletionDate= values of a .trashinfo file.
struct Info {
    QByteArray path;
    QByteArray date;
};

// Splitting at line breaks is sound even for names that contain one, because the stored path is
// percent-encoded and holds it as %0A. The offsets 5 and 13 are the lengths of the two key
// prefixes. A key that does not occur leaves its field empty, so the caller's comparison fails.
Info readInfo(const QByteArray& file) {
    const QByteArray text = QByteArray::fromStdString(readFile(file));
    EXPECT_TRUE(text.startsWith("[Trash Info]\n")) << text.constData();
    Info info;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("Path="))
            info.path = QByteArray::fromPercentEncoding(line.mid(5));
        if (line.startsWith("DeletionDate="))
            info.date = line.mid(13);
    }
    return info;
}

// Maps /t/Trash/files/a to /t/Trash/info/a.trashinfo. The last "/files/" is the one that counts,
// as a folder further up may bear the same name.
QByteArray infoFor(const QByteArray& trashed) {
    const QByteArray name = trashed.mid(trashed.lastIndexOf('/') + 1);
    const QByteArray trash = trashed.left(trashed.lastIndexOf("/files/"));
    return trash + "/info/" + name + ".trashinfo";
}
} // namespace

TEST(Trash, HomeTrashTakesOddNamesAndRecordsWhereTheyWere) {
    // The literal %41 would come back as "A" if the percent sign were stored unencoded. The
    // 255-byte name leaves no room for the ten bytes of ".trashinfo" under the usual 255-byte
    // limit on file names, so the item needs a shorter name in the Trash.
    const QByteArray names[] = {QByteArray("plain"),       QByteArray("caf\xe9 %41"),
                                QByteArray("line\nbreak"), QByteArray("-f"),
                                QByteArray(255, 'x'),      QByteArray("folder")};
    TempTree tree{"folder/inside=deep"};
    // Each file holds its own name in hex, so a mix-up between two trashed items would show in the
    // contents.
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
        // The info file is found through the name the item got in the Trash, which can differ from
        // its original name; Path must still give the original.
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
    // The mask drops the file type bits. What remains must grant access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Trash, SameNameTwiceGetsTwoEntries) {
    TempTree one{"report=first"};
    TempTree two{"report=second"};
    const QByteArray a = Trash::moveToTrash(one.path("report"));
    const QByteArray b = Trash::moveToTrash(two.path("report"));
    // Both items are called "report", so one of them has to be renamed in the Trash. Each info
    // file must follow its own item and point back to the right folder.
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
    const Row rows[] = {
        {"no shared trash", "", ".Trash-" + uid},
        {"sticky shared trash", "sticky", ".Trash/" + uid},
        {"shared trash without the sticky bit", "plain", ".Trash-" + uid},
        {"shared trash that is a link", "link", ".Trash-" + uid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree{"mnt/", "elsewhere/"};
        // Every row gets a new volume, so no Trash folder carries over from the row before. The
        // mount is declared after the tree and is therefore destroyed before it.
        ScopedMount mount(tree.path("mnt"), "size=1m");
        REQUIRE_MOUNT(mount);
        const QByteArray top = tree.path("mnt");
        const std::string prepare = row.prepare;
        if (prepare == "sticky" || prepare == "plain") {
            ASSERT_EQ(::mkdir((top + "/.Trash").constData(), 0777), 0);
            // mkdir applies the umask to the mode it is given, so chmod sets the exact bits. The
            // two cases differ in the sticky bit alone.
            ASSERT_EQ(::chmod((top + "/.Trash").constData(), prepare == "sticky" ? 01777 : 0777),
                      0);
        } else if (prepare == "link") {
            // The link's target has the sticky bit too, which leaves being a link as the one
            // reason to turn this folder down.
            ASSERT_EQ(::chmod(tree.path("elsewhere").constData(), 01777), 0);
            ASSERT_EQ(::symlink(tree.path("elsewhere").constData(), (top + "/.Trash").constData()),
                      0);
        }
        ::mkdir((top + "/sub").constData(), 0755);
        writeFile(top + "/sub/file", "on the volume");
        const QByteArray trashed = Trash::moveToTrash(top + "/sub/file");
        EXPECT_EQ(trashed, top + "/" + row.expectedTrash + "/files/file");
        EXPECT_EQ(readFile(trashed), "on the volume");
        // On another volume the path is recorded relative to the volume's top, unlike the absolute
        // path in the home Trash.
        EXPECT_EQ(readInfo(infoFor(trashed)).path, QByteArray("sub/file"));
        EXPECT_FALSE(pathExists(top + "/sub/file"));
        // Nothing may have been created through the link in the folder it points to.
        EXPECT_FALSE(pathExists(tree.path("elsewhere/") + uid));
    }
}

TEST(Trash, NoTrashPossibleMeansNothingIsDeleted) {
    TempTree tree{"mnt/", "local=stays too"};
    ScopedMount mount(tree.path("mnt"), "size=1m");
    REQUIRE_MOUNT(mount);
    writeFile(tree.path("mnt/file"), "must stay");
    // The file has to be written first, as the volume takes no writes after this.
    ASSERT_TRUE(mount.remountReadOnly());
    TransferEngine engine;
    // The first item fails and the second lies on a writable file system. One error in total, with
    // the second item gone, shows that a failure does not end the whole run.
    engine.remove({Location::local(tree.path("mnt/file")), Location::local(tree.path("local"))},
                  true);
    ASSERT_EQ(engine.errors.size(), 1);
    EXPECT_TRUE(
        engine.errors[0].startsWith(QStringLiteral("file: no Trash can be used on this volume")))
        << engine.errors[0].toStdString();
    EXPECT_EQ(readFile(tree.path("mnt/file")), "must stay");
    EXPECT_FALSE(tree.exists("local"));
}

TEST(Trash, MissingItemIsAnError) {
    TempTree tree;
    EXPECT_THROW(Trash::moveToTrash(tree.path("missing")), Error);
}

TEST(Trash, PathIsPercentEncoded) {
    // Slashes, letters and the hyphen stay as they are. The space, the percent sign, the non-ASCII
    // byte and the line break each become a percent sign with two uppercase hex digits.
    EXPECT_EQ(Trash::encodePath("/a b/c%d/\xff\n-x"), QByteArray("/a%20b/c%25d/%FF%0A-x"));
}

TEST(Trash, MissingDataFolderIsCreated) {
    const QByteArray fresh = qgetenv("XDG_DATA_HOME") + "/new/account/share";
    // Set before the move, which has to create the nested data folder along with the Trash inside
    // it.
    qputenv("XDG_DATA_HOME", fresh);
    TempTree tree{"item=x"};
    const QByteArray trashed = Trash::moveToTrash(tree.path("item"));
    EXPECT_EQ(trashed, fresh + "/Trash/files/item");
    EXPECT_EQ(readFile(trashed), "x");
}
