/*
 * Checks the archiver by packing small temporary trees, unpacking them elsewhere and comparing
 * names and contents. Other tests provoke failures and look at what is left on disk, since a
 * failed pack must leave no archive and unpacking junk must not change the destination. The rest
 * cover the choice of 7z tool, quarantine marks, temporary folders and status reports. Each test
 * builds its own tree, but the 7zz override and the archiver's temporary folder lie outside it and
 * are shared by the process.
 */
#include "archives/Archiver.h"
#include "ArchiveTestSupport.h"
#include "platform/Quarantine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

Location at(const QByteArray& path) {
    return Location::local(path);
}

// Looks only at the folder itself, not at its subfolders.
bool hasPartialFile(const QByteArray& folder) {
    for (const QByteArray& name : namesIn(folder))
        if (name.startsWith(".partial"))
            return true;
    return false;
}

// Always restores the real 7zz lookup.
struct SevenZipOverride {
    // An empty optional makes the archiver behave as if 7zz were absent, which differs from
    // setting no override.
    explicit SevenZipOverride(const std::optional<QByteArray>& tool) {
        Archiver::overrideSevenZipTool(tool);
    }
    ~SevenZipOverride() { Archiver::clearSevenZipOverride(); }
};

} // namespace

TEST(ArchiverNames, ArchivesAndWhatOpensLikeAFolder) {
    struct Row {
        const char* name;
        bool archive;
        bool browsable;
    };
    // Case does not matter, and the name must end in a known extension after a dot: "zip" alone
    // and "i.tar.gz.part" are no archives. An iso, pkg or jar counts as an archive but does not
    // open like a folder.
    const Row rows[] = {
        {"a.ZIP", true, true},           {"b.tar.gz", true, true},  {"c.iso", true, false},
        {"d.txt", false, false},         {"e.Tar.Zst", true, true}, {"f.pkg", true, false},
        {"g.jar", true, false},          {"h.7z", true, true},      {"zip", false, false},
        {"i.tar.gz.part", false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Archiver::isArchive(row.name), row.archive) << row.name;
        EXPECT_EQ(Archiver::isBrowsable(row.name), row.browsable) << row.name;
    }
    // Adding or removing an extension changes these sizes, so the numbers must be updated together
    // with the lists.
    EXPECT_EQ(Archiver::writableExtensions().size(), 7);
    EXPECT_EQ(Archiver::readableExtensions().size(), 17);
}

TEST(ArchiverRoundTrip, EveryWritableFormatKeepsFilesFoldersAndDashNames) {
    for (const QByteArray& extension : Archiver::writableExtensions()) {
        // "-dash.txt" would be read as an option if it reached the tool unguarded. "left-out" is
        // never named for packing, so it must not turn up in dest.
        TempTree tree({"in/file.txt=plain", "in/folder/inner.txt=inside", "in/-dash.txt=dash",
                       "in/left-out=not packed", "out/", "dest/"});
        TaskContext context;
        const QByteArray archive = tree.path("out/x" + extension);
        Archiver::pack({"file.txt", "folder", "-dash.txt"}, at(tree.path("in")), at(archive),
                       context);
        // The archive must be the only entry, so a temporary file left beside it fails the test
        // too.
        EXPECT_EQ(namesIn(tree.path("out")), QByteArrayList{"x" + extension}) << extension.data();

        Archiver::unpack(at(archive), at(tree.path("dest")), std::nullopt, context);
        EXPECT_EQ(namesIn(tree.path("dest")), (QByteArrayList{"-dash.txt", "file.txt", "folder"}))
            << extension.data();
        EXPECT_EQ(tree.read("dest/file.txt"), "plain") << extension.data();
        EXPECT_EQ(tree.read("dest/folder/inner.txt"), "inside") << extension.data();
        EXPECT_EQ(tree.read("dest/-dash.txt"), "dash") << extension.data();
    }
}

TEST(ArchiverRoundTrip, TarFormatsKeepNamesThatAreNotUtf8) {
    // The byte e9 starts a multi-byte sequence in UTF-8, but a newline follows it, so the name is
    // not valid UTF-8. The newline would also break any list of names split by lines.
    const QByteArray odd("caf\xe9\nname");
    for (const char* extension : {".tar", ".tar.gz"}) {
        TempTree tree({"in/", "dest/"});
        writeBytes(tree.path("in/" + odd), "odd");
        TaskContext context;
        const QByteArray archive = tree.path(QByteArray("x") + extension);
        Archiver::pack({odd}, at(tree.path("in")), at(archive), context);
        Archiver::unpack(at(archive), at(tree.path("dest")), std::nullopt, context);
        EXPECT_EQ(namesIn(tree.path("dest")), QByteArrayList{odd}) << extension;
    }
}

TEST(ArchiverPack, NoPartialFileSurvivesAFailure) {
    // "taken.zip" is created as a folder with a file in it, so an archive cannot be renamed onto
    // it.
    TempTree tree({"in/a=1", "out/", "out/taken.zip/occupied=1"});
    TaskContext context;
    // The tool fails: an item that does not exist.
    EXPECT_THROW(
        Archiver::pack({"a", "missing"}, at(tree.path("in")), at(tree.path("out/x.zip")), context),
        Error);
    // The rename fails: a folder holds the archive's name.
    try {
        // The error's domain tells that the system call failed here, not the packing tool.
        Archiver::pack({"a"}, at(tree.path("in")), at(tree.path("out/taken.zip")), context);
        ADD_FAILURE() << "packing over a folder succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.domain(), Error::posixDomain);
    }
    // Cancelled before the call, so packing has to notice it although the item and the target are
    // fine. A separate context keeps the cancellation out of the earlier cases.
    TaskContext cancelled;
    cancelled.cancel();
    EXPECT_THROW(Archiver::pack({"a"}, at(tree.path("in")), at(tree.path("out/y.zip")), cancelled),
                 Cancelled);
    // Neither x.zip nor y.zip may exist after the failures, and the folder that was in the way is
    // still there.
    EXPECT_EQ(namesIn(tree.path("out")), QByteArrayList{"taken.zip"});
    EXPECT_FALSE(hasPartialFile(tree.path("out")));
}

TEST(ArchiverPack, ReplacesAnExistingArchive) {
    // The old x.tar is plain text, so unpacking below can only succeed if packing replaced it
    // rather than adding to it.
    TempTree tree({"in/a=new", "x.tar=old", "dest/"});
    TaskContext context;
    Archiver::pack({"a"}, at(tree.path("in")), at(tree.path("x.tar")), context);
    Archiver::unpack(at(tree.path("x.tar")), at(tree.path("dest")), std::nullopt, context);
    EXPECT_EQ(tree.read("dest/a"), "new");
}

TEST(ArchiverUnpack, SevenZipArchivesUseSevenZipWhenPresentAndTarOtherwise) {
    TempTree tree({"in/a=7z content", "tool/"});
    TaskContext context;
    const QByteArray archive = tree.path("x.7z");
    Archiver::pack({"a"}, at(tree.path("in")), at(archive), context);

    // A stand-in that notes each call and hands over to the real tool.
    const QByteArray marker = tree.path("tool/called");
    const QByteArray wrapper = tree.path("tool/7zz");
    // The script adds a line to the marker, then exec replaces the shell with 7zz. The quoted "$@"
    // passes the arguments on unchanged, even those with spaces.
    writeBytes(wrapper, "#!/bin/sh\necho called >> '" + marker + "'\nexec /usr/bin/7zz \"$@\"\n");
    // The script needs execute permission before it can be started as a tool.
    ASSERT_EQ(chmod(wrapper.constData(), 0755), 0);
    {
        // The inner block ends the override before the next one is set, so the two do not overlap.
        SevenZipOverride use(wrapper);
        tree.create("viaSevenZip/");
        Archiver::unpack(at(archive), at(tree.path("viaSevenZip")), std::nullopt, context);
    }
    EXPECT_EQ(tree.read("viaSevenZip/a"), "7z content");
    EXPECT_TRUE(tree.exists("tool/called"));
    // Removed so that its absence after the second unpack proves that 7zz was not called.
    ASSERT_EQ(unlink(marker.constData()), 0);
    {
        SevenZipOverride missing(std::nullopt);
        tree.create("viaTar/");
        Archiver::unpack(at(archive), at(tree.path("viaTar")), std::nullopt, context);
    }
    EXPECT_EQ(tree.read("viaTar/a"), "7z content");
    EXPECT_FALSE(tree.exists("tool/called"));
}

TEST(ArchiverUnpack, MergesIntoAFolderThatAlreadyHasContent) {
    // "keep" exists on both sides with different files and must end up with both. "same" exists on
    // both sides as a file, and there the archive's content wins.
    TempTree tree({"in/keep/new=new", "in/same=from archive", "dest/keep/old=old",
                   "dest/same=before", "dest/other=untouched"});
    TaskContext context;
    const QByteArray archive = tree.path("x.tar.gz");
    Archiver::pack({"keep", "same"}, at(tree.path("in")), at(archive), context);
    Archiver::unpack(at(archive), at(tree.path("dest")), std::nullopt, context);
    EXPECT_EQ(namesIn(tree.path("dest")), (QByteArrayList{"keep", "other", "same"}));
    EXPECT_EQ(namesIn(tree.path("dest/keep")), (QByteArrayList{"new", "old"}));
    EXPECT_EQ(tree.read("dest/same"), "from archive");
    EXPECT_EQ(tree.read("dest/other"), "untouched");
}

TEST(ArchiverUnpack, NotAnArchiveFailsWithTheToolsErrorAndChangesNothing) {
    TempTree tree({"junk.zip=this is not a zip", "dest/existing=1"});
    TaskContext context;
    tree.create("junk.7z=this is not a 7z archive either");
    for (const char* name : {"junk.zip", "junk.7z"}) {
        // Handlers are tried in order, so the one for password errors stands before the general
        // one. Junk must not lead to a password prompt.
        try {
            Archiver::unpack(at(tree.path(name)), at(tree.path("dest")), std::nullopt, context);
            ADD_FAILURE() << name << " unpacked";
        } catch (const Archiver::PasswordError&) {
            ADD_FAILURE() << name << " taken for a password problem";
        } catch (const Error& e) {
            EXPECT_EQ(e.domain(), Error::wexloDomain) << name;
            EXPECT_FALSE(e.description().isEmpty());
        }
        // What was in the destination before must still be there, with nothing added.
        EXPECT_EQ(namesIn(tree.path("dest")), QByteArrayList{"existing"}) << name;
    }
}

TEST(ArchiverQuarantine, UnpackedItemsCarryTheArchivesMarkAndNothingElseDoes) {
    TempTree tree({"in/f=1", "in/d/g=2", "in/link->f", "dest/before=0", "plain/"});
    TaskContext context;
    const QByteArray archive = tree.path("x.zip");
    Archiver::pack({"f", "d", "link"}, at(tree.path("in")), at(archive), context);
    // Unpacking before the archive is marked gives the comparison: without a mark on the archive,
    // the item gets none.
    Archiver::unpack(at(archive), at(tree.path("plain")), std::nullopt, context);
    EXPECT_TRUE(Quarantine::read(tree.path("plain/f")).isEmpty());

    const QByteArray mark = "sftp://ann@example.org/downloads/x.zip";
    ASSERT_TRUE(Quarantine::write(archive, mark));
    Archiver::unpack(at(archive), at(tree.path("dest")), std::nullopt, context);
    // The file inside "d" is checked too, since marking just the top-level items would miss it.
    for (const char* item : {"dest/f", "dest/d", "dest/d/g"})
        EXPECT_EQ(Quarantine::read(tree.path(item)), mark) << item;
    // The mark belongs to what came out of the archive, so neither the older file nor the
    // destination folder itself may get it.
    EXPECT_TRUE(Quarantine::read(tree.path("dest/before")).isEmpty());
    EXPECT_TRUE(Quarantine::read(tree.path("dest")).isEmpty());
}

TEST(ArchiverTemporaryFolders, CleaningIsQuietWhenThereIsNothingAndRemovesWhatThereIs) {
    // Covers the case with nothing to clean, and also clears what an earlier run may have left.
    Archiver::cleanTemporaryFolders();
    const QByteArray folder = Archiver::temporaryFolder();
    // mkdir fails if the folder already exists, so this also confirms that the first cleaning left
    // none.
    ASSERT_EQ(mkdir(folder.constData(), 0700), 0);
    writeBytes(folder + "/leftover", "x");
    Archiver::cleanTemporaryFolders();
    struct stat st;
    // A non-zero result means that the path is gone, and the file inside it with it.
    EXPECT_NE(lstat(folder.constData(), &st), 0);
}

TEST(ArchiverStatus, PackAndUnpackReportTheArchiveTheyWorkOn) {
    TempTree tree({"in/a=1", "dest/"});
    TaskContext context;
    QStringList statuses;
    context.onStatus = [&statuses](const QString& text) { statuses.append(text); };
    const QByteArray archive = tree.path("x.tar.bz2");
    Archiver::pack({"a"}, at(tree.path("in")), at(archive), context);
    Archiver::unpack(at(archive), at(tree.path("dest")), std::nullopt, context);
    // Exactly two equal entries are expected, one from packing and one from unpacking, because
    // both use the same context.
    EXPECT_EQ(statuses, QStringList(2, QString::fromUtf8(archive)));
    // The progress still names the archive after the work has ended.
    EXPECT_EQ(context.progress.snapshot().current, QString::fromUtf8(archive));
}

TEST(ArchiverUnpack, AMissingDestinationIsAClearError) {
    TempTree tree({"in/a=1"});
    TaskContext context;
    const QByteArray archive = tree.path("x.zip");
    // The archive itself is valid, so the missing folder is the only reason left for the unpack to
    // fail.
    Archiver::pack({"a"}, at(tree.path("in")), at(archive), context);
    try {
        Archiver::unpack(at(archive), at(tree.path("nowhere")), std::nullopt, context);
        ADD_FAILURE() << "unpacked into a folder that does not exist";
    } catch (const Error& e) {
        // The error must carry the system's own code for a missing path, not just some failure
        // text from the tool.
        EXPECT_TRUE(e.isPosix(ENOENT)) << e.description().toStdString();
    }
}
