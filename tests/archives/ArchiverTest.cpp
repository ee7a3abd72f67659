/*
 * Drives Archiver on real files: which names count as archives, round trips through the writable
 * formats, errors and what they leave on disk, quarantine marks and status reports. Typically a
 * TempTree lays out the input, pack writes an archive from items named relative to a source
 * folder, unpack extracts it into a folder that must already exist, and the test lists and reads
 * the result. The TaskContext handed to each call carries cancellation, status and progress. The
 * choice of 7zz is state shared by all Archiver calls, so a test that changes it does so through a
 * scoped guard.
 */
#include "archives/Archiver.h"
#include "ArchiveTestSupport.h"
#include "platform/Quarantine.h"

#include <gtest/gtest.h>

#include <QMap>

#include <fstream>
#include <memory>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

Location at(const QByteArray& path) {
    return Location::local(path);
}

// Looks only at the names directly in the folder, and accepts the marker at either end of a name.
bool hasPartialFile(const QByteArray& folder) {
    for (const QByteArray& name : namesIn(folder))
        if (name.startsWith(".partial") || name.endsWith(".partial"))
            return true;
    return false;
}

// The general-purpose flags of each local entry of a zip, by name: bit 11
// says the name is UTF-8.
QMap<QByteArray, quint16> zipNameFlags(const QByteArray& zip) {
    // The iterator needs an lvalue stream, which dereferencing the unique_ptr provides. The stream
    // lives until the end of this statement, after the bytes are copied. A file that cannot be
    // opened yields no bytes and so an empty map.
    const QByteArray bytes = QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(
                        *std::make_unique<std::ifstream>(zip.toStdString(), std::ios::binary)),
                    {}));
    QMap<QByteArray, quint16> flags;
    // Zip stores numbers low byte first: the bytes 00 08 give 0x0800. The quint8 casts keep a byte
    // of 0x80 or more from being sign-extended and spoiling the upper bits.
    const auto u16 = [&](qsizetype at) {
        return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
    };
    // A local header has 30 fixed bytes: flags at offset 6, name length at 26, and the name right
    // after. The size check keeps those reads inside the file. Entries are found by searching for
    // the signature, not by following sizes, so the packed contents must not hold those four
    // bytes. A repeated name keeps its last flags.
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0 && at + 30 <= bytes.size();
         at = bytes.indexOf("PK\x03\x04", at + 4))
        flags.insert(bytes.mid(at + 30, u16(at + 26)), u16(at + 6));
    return flags;
}

// Always restores the real 7zz lookup.
struct SevenZipOverride {
    // A path makes Archiver run that program as 7zz, while std::nullopt makes it behave as if
    // there were none. The guards must not be nested, because the destructor clears the override
    // instead of putting an earlier one back.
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
    // The rows cover upper and mixed case, double extensions, a bare "zip" without a dot, and an
    // archive extension that is not at the end. The iso, pkg and jar rows show that an archive
    // need not be browsable.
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
    // These totals pin the lists, so adding or removing a format means changing them here too.
    EXPECT_EQ(Archiver::writableExtensions().size(), 7);
    EXPECT_EQ(Archiver::readableExtensions().size(), 17);
}

TEST(ArchiverRoundTrip, EveryWritableFormatKeepsFilesFoldersAndDashNames) {
    for (const QByteArray& extension : Archiver::writableExtensions()) {
        // A new tree for each format keeps out and dest empty at the start. A tool could take
        // "-dash.txt" for an option, and "left-out" is there to show that only the named items are
        // packed.
        TempTree tree({"in/file.txt=plain", "in/folder/inner.txt=inside", "in/-dash.txt=dash",
                       "in/left-out=not packed", "out/", "dest/"});
        TaskContext context;
        const QByteArray archive = tree.path("out/x" + extension);
        Archiver::pack({"file.txt", "folder", "-dash.txt"}, at(tree.path("in")), at(archive),
                       context);
        // The exact list proves two things at once: the archive has its final name, and no
        // temporary file is left beside it.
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
    // 0xE9 starts a three-byte UTF-8 sequence, but a newline cannot continue one, so the name is
    // invalid. The newline would also split the name in any list of files that has one name per
    // line.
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

TEST(ArchiverRoundTrip, ZipKeepsNamesThatAreNotUtf8ByteForByte) {
    // Not UTF-8 at the top and two levels down, beside a UTF-8 name.
    const QByteArray odd("caf\xe9");
    // The same letter as in odd, but in UTF-8. Reading odd as Latin-1 and converting it would
    // produce this very name, so two files would become one; keeping both proves the bytes were
    // left alone.
    const QByteArray utf8("caf\xc3\xa9");
    TempTree tree({"in/", "dest/"});
    writeBytes(tree.path("in/" + odd), "top");
    writeBytes(tree.path("in/" + utf8), "utf8");
    tree.create("in/folder/" + odd.toStdString() + "/");
    writeBytes(tree.path("in/folder/" + odd + "/inner\xff"), "deep");
    TaskContext context;
    Archiver::pack({odd, utf8, "folder"}, at(tree.path("in")), at(tree.path("x.zip")), context);
    Archiver::unpack(at(tree.path("x.zip")), at(tree.path("dest")), std::nullopt, context);
    // The order matters in this comparison: after "caf", byte C3 sorts before E9.
    EXPECT_EQ(namesIn(tree.path("dest")), (QByteArrayList{utf8, odd, "folder"}));
    EXPECT_EQ(tree.read("dest/" + odd), "top");
    EXPECT_EQ(tree.read("dest/" + utf8), "utf8");
    EXPECT_EQ(tree.read("dest/folder/" + odd + "/inner\xff"), "deep");
}

TEST(ArchiverRoundTrip, AZipOfUtf8NamesMarksThemAsUtf8) {
    // Other tools read unmarked names in an old DOS code page.
    TempTree tree({"in/caf\xc3\xa9=x"});
    TaskContext context;
    Archiver::pack({"caf\xc3\xa9"}, at(tree.path("in")), at(tree.path("x.zip")), context);
    const QMap<QByteArray, quint16> flags = zipNameFlags(tree.path("x.zip"));
    // pack stores top-level names with a leading "./", so the key has it too. The ASSERT comes
    // first because value() returns 0 for an absent name, which would look like a missing flag.
    // Bit 11 is 1 << 11, or 0x0800.
    ASSERT_TRUE(flags.contains("./caf\xc3\xa9")) << flags.keys().join(' ').toStdString();
    EXPECT_TRUE(flags.value("./caf\xc3\xa9") & 0x0800);
}

TEST(ArchiverPack, SevenZipRefusesANameThatIsNotUtf8BeforeWritingAnything) {
    struct Row {
        const char* name;
        QByteArray item; // what is packed
        QByteArray odd;  // the path the message names, below "in"
    };
    // In the nested row the packed item itself has a valid name and the bad one lies two levels
    // below it, so checking only the given items would not be enough.
    const Row rows[] = {
        {"top", "caf\xe9", "caf\xe9"},
        {"nested", "folder", "folder/sub/caf\xe9"},
    };
    for (const Row& row : rows) {
        TempTree tree({"in/folder/sub/", "in/folder/fine=1", "out/"});
        writeBytes(tree.path("in/" + row.odd), "odd");
        TaskContext context;
        try {
            Archiver::pack({row.item}, at(tree.path("in")), at(tree.path("out/x.7z")), context);
            ADD_FAILURE() << row.name << ": packed";
        } catch (const Error& e) {
            EXPECT_TRUE(e.isWexlo(Error::nameNotStorable)) << row.name;
            // fromUtf8 replaces the invalid byte with U+FFFD, so the message shows that character
            // in place of E9. The expected text is built by the same conversion.
            EXPECT_EQ(e.description(),
                      QStringLiteral("\u201C") + QString::fromUtf8(tree.path("in/" + row.odd)) +
                          QStringLiteral("\u201D cannot be packed into a 7z archive: its name "
                                         "is not valid UTF-8."))
                << row.name;
        }
        EXPECT_TRUE(namesIn(tree.path("out")).isEmpty()) << row.name;
    }
}

TEST(ArchiverPack, NoPartialFileSurvivesAFailure) {
    // taken.zip is a folder with something in it, so a finished archive cannot be renamed onto it.
    TempTree tree({"in/a=1", "out/", "out/taken.zip/occupied=1"});
    TaskContext context;
    // The tool fails: an item that does not exist.
    EXPECT_THROW(
        Archiver::pack({"a", "missing"}, at(tree.path("in")), at(tree.path("out/x.zip")), context),
        Error);
    // The rename fails: a folder holds the archive's name.
    try {
        Archiver::pack({"a"}, at(tree.path("in")), at(tree.path("out/taken.zip")), context);
        ADD_FAILURE() << "packing over a folder succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.domain(), Error::posixDomain);
    }
    // Cancelling before the call makes the outcome independent of timing, and a separate context
    // leaves the other one usable.
    TaskContext cancelled;
    cancelled.cancel();
    EXPECT_THROW(Archiver::pack({"a"}, at(tree.path("in")), at(tree.path("out/y.zip")), cancelled),
                 Cancelled);
    // Checked once for all three failures: only the folder that was there from the start may
    // remain.
    EXPECT_EQ(namesIn(tree.path("out")), QByteArrayList{"taken.zip"});
    EXPECT_FALSE(hasPartialFile(tree.path("out")));
}

TEST(ArchiverPack, ReplacesAnExistingArchive) {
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
    // Packed before any override is in place, so the marker below can only come from an unpack.
    Archiver::pack({"a"}, at(tree.path("in")), at(archive), context);

    // A stand-in that notes each call and hands over to the real tool.
    const QByteArray marker = tree.path("tool/called");
    const QByteArray wrapper = tree.path("tool/7zz");
    // exec replaces the shell with 7zz, so the caller gets the tool's own exit status. The quoted
    // "$@" passes arguments with spaces on unchanged.
    writeBytes(wrapper, "#!/bin/sh\necho called >> '" + marker + "'\nexec /usr/bin/7zz \"$@\"\n");
    ASSERT_EQ(chmod(wrapper.constData(), 0755), 0);
    {
        SevenZipOverride use(wrapper);
        tree.create("viaSevenZip/");
        Archiver::unpack(at(archive), at(tree.path("viaSevenZip")), std::nullopt, context);
    }
    EXPECT_EQ(tree.read("viaSevenZip/a"), "7z content");
    EXPECT_TRUE(tree.exists("tool/called"));
    // Without this the marker from the first unpack would still be there, and the last check could
    // not tell whether the script ran again.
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
    // "keep" is a folder on both sides and must be merged, "same" is a file on both sides and is
    // overwritten, and "old" and "other" exist only in the destination and must survive.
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
        try {
            // Handlers are tried in order, so PasswordError is caught ahead of the general Error;
            // damaged data must not lead to a password prompt.
            Archiver::unpack(at(tree.path(name)), at(tree.path("dest")), std::nullopt, context);
            ADD_FAILURE() << name << " unpacked";
        } catch (const Archiver::PasswordError&) {
            ADD_FAILURE() << name << " taken for a password problem";
        } catch (const Error& e) {
            EXPECT_EQ(e.domain(), Error::wexloDomain) << name;
            EXPECT_FALSE(e.description().isEmpty());
        }
        EXPECT_EQ(namesIn(tree.path("dest")), QByteArrayList{"existing"}) << name;
    }
}

TEST(ArchiverQuarantine, UnpackedItemsCarryTheArchivesMarkAndNothingElseDoes) {
    TempTree tree({"in/f=1", "in/d/g=2", "in/link->f", "dest/before=0", "plain/"});
    TaskContext context;
    const QByteArray archive = tree.path("x.zip");
    Archiver::pack({"f", "d", "link"}, at(tree.path("in")), at(archive), context);
    Archiver::unpack(at(archive), at(tree.path("plain")), std::nullopt, context);
    EXPECT_TRUE(Quarantine::read(tree.path("plain/f")).isEmpty());

    const QByteArray mark = "sftp://ann@example.org/downloads/x.zip";
    // The mark is set only after the first unpack, which serves as the control: the same archive
    // without a mark gives unmarked files.
    ASSERT_TRUE(Quarantine::write(archive, mark));
    Archiver::unpack(at(archive), at(tree.path("dest")), std::nullopt, context);
    for (const char* item : {"dest/f", "dest/d", "dest/d/g"})
        EXPECT_EQ(Quarantine::read(tree.path(item)), mark) << item;
    // An item that was there before and the destination folder itself did not come from the
    // archive, so they stay unmarked.
    EXPECT_TRUE(Quarantine::read(tree.path("dest/before")).isEmpty());
    EXPECT_TRUE(Quarantine::read(tree.path("dest")).isEmpty());
}

TEST(ArchiverTemporaryFolders, CleaningIsQuietWhenThereIsNothingAndRemovesWhatThereIs) {
    // Must not throw when there is nothing to remove. It also clears leftovers of an earlier run,
    // which would make the mkdir below fail.
    Archiver::cleanTemporaryFolders();
    const QByteArray folder = Archiver::temporaryFolder();
    // mkdir succeeds only if the path is free, so this also shows that temporaryFolder() names the
    // folder without creating it.
    ASSERT_EQ(mkdir(folder.constData(), 0700), 0);
    writeBytes(folder + "/leftover", "x");
    Archiver::cleanTemporaryFolders();
    struct stat st;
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
    // QStringList(2, x) holds x twice: one report from pack and one from unpack, both with the
    // archive's full path.
    EXPECT_EQ(statuses, QStringList(2, QString::fromUtf8(archive)));
    EXPECT_EQ(context.progress.snapshot().current, QString::fromUtf8(archive));
}

TEST(ArchiverUnpack, AMissingDestinationIsAClearError) {
    TempTree tree({"in/a=1"});
    TaskContext context;
    const QByteArray archive = tree.path("x.zip");
    Archiver::pack({"a"}, at(tree.path("in")), at(archive), context);
    try {
        // "nowhere" is never created: unpack has to report ENOENT and not make the folder itself.
        Archiver::unpack(at(archive), at(tree.path("nowhere")), std::nullopt, context);
        ADD_FAILURE() << "unpacked into a folder that does not exist";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isPosix(ENOENT)) << e.description().toStdString();
    }
}
