/*
 * Checks what FileItem::load reports for real folders: names, kinds, sizes, the hidden flag,
 * links, and the error for a path that cannot be listed. The tests build their trees with
 * TempTree, whose entries spell their kind: a slash at the end makes a folder, text after an
 * equals sign is content, an arrow makes a link and a bar a named pipe. Tests that look at single
 * items find them through byName, so the order of the list does not matter. One test also changes
 * the static thread cap of WorkPool and has to put it back.
 */
#include "base/Error.h"
#include "files/FileItem.h"
#include "kit/TempTree.h"
#include "tasks/WorkPool.h"

#include <QMap>

#include <gtest/gtest.h>

#include <cerrno>

namespace {
// Keys the items by the raw bytes of their names. A later item replaces an earlier one of the same
// name, so a map smaller than its list means that a name came twice.
QMap<QByteArray, FileItem> byName(const QList<FileItem>& items) {
    QMap<QByteArray, FileItem> map;
    for (const FileItem& item : items)
        map.insert(item.name, item);
    return map;
}
} // namespace

TEST(FileItemLoad, ListsEveryEntryWithItsAttributes) {
    TempTree tree{".hidden", "file.tar.gz=12345", "folder.d/"};
    const QList<FileItem> items = FileItem::load(tree.path());
    ASSERT_EQ(items.size(), 3);
    const auto map = byName(items);
    // QMap::value returns a copy, which the const reference keeps alive to the end of the test. A
    // missing name would give a default item here, not an error.
    const FileItem& hidden = map.value(".hidden");
    EXPECT_TRUE(hidden.isHidden);
    // A dot at the start of a name begins no extension. In file.tar.gz the last dot decides: gz is
    // split off and file.tar stays.
    EXPECT_EQ(hidden.ext(), QByteArray());
    const FileItem& archive = map.value("file.tar.gz");
    EXPECT_EQ(archive.ext(), QByteArray("gz"));
    EXPECT_EQ(archive.baseName(), QByteArray("file.tar"));
    EXPECT_EQ(archive.size, 5);
    EXPECT_FALSE(archive.isHidden);
    EXPECT_TRUE(archive.modified.has_value());
    EXPECT_EQ(archive.url.path(), tree.path("file.tar.gz"));
    const FileItem& folder = map.value("folder.d");
    EXPECT_TRUE(folder.isDirectory);
    // Folders have no extension, even with a dot in the name: folder.d does not give d.
    EXPECT_EQ(folder.ext(), QByteArray());
    for (const FileItem& item : items) {
        EXPECT_FALSE(item.isParent);
        EXPECT_FALSE(item.isPackage);
    }
}

TEST(FileItemLoad, NamesListedInDotHiddenAreHidden) {
    // The list names a file and a folder and ends with an empty line. secretive begins with the
    // listed secret, so it would be hidden if a prefix were enough to match.
    TempTree tree{".hidden=secret\nalso\n\n", "secret=x", "also/", "shown=y", "secretive=z"};
    const auto map = byName(FileItem::load(tree.path()));
    EXPECT_TRUE(map.value("secret").isHidden);
    EXPECT_TRUE(map.value("also").isHidden);
    EXPECT_FALSE(map.value("shown").isHidden);
    EXPECT_FALSE(map.value("secretive").isHidden);
}

TEST(FileItemLoad, OddNamesComeBackByteForByte) {
    const QByteArray names[] = {
        QByteArray("caf\xe9-latin1"), // not valid UTF-8
        QByteArray("two\nlines"),     // a line feed inside
        QByteArray("-rf"),            // looks like an option
        QByteArray(255, 'n'),         // the longest a name may be
        QByteArray("\xff\xfe\x01 ctrl"),
    };
    TempTree tree;
    for (const QByteArray& name : names)
        tree.create(name.toStdString() + "=data");
    const auto map = byName(FileItem::load(tree.path()));
    ASSERT_EQ(map.size(), int(std::size(names)));
    for (const QByteArray& name : names) {
        // The message is in hex because some names hold bytes that do not print, or a line feed.
        ASSERT_TRUE(map.contains(name)) << name.toHex().constData();
        EXPECT_EQ(map.value(name).size, 4);
        EXPECT_EQ(map.value(name).url.path(), tree.path(name));
    }
}

TEST(FileItemLoad, SymbolicLinksReportWhereTheyLead) {
    TempTree tree{"target/", "file=abc", "toFolder->target", "toFile->file", "dangling->nowhere"};
    const auto map = byName(FileItem::load(tree.path()));
    struct Row {
        const char* name;
        bool isDirectory;
    };
    // isSymlink describes the entry itself, isDirectory what it leads to. A link that leads
    // nowhere is still listed, as no directory, and does not make the load fail.
    for (const Row& row : {Row{"toFolder", true}, Row{"toFile", false}, Row{"dangling", false}}) {
        SCOPED_TRACE(row.name);
        const FileItem item = map.value(row.name);
        EXPECT_TRUE(item.isSymlink);
        EXPECT_EQ(item.isDirectory, row.isDirectory);
    }
    EXPECT_FALSE(map.value("target").isSymlink);
}

TEST(FileItemLoad, UnreadableFoldersFailWithTheSystemError) {
    TempTree tree{"file=abc"};
    struct Row {
        QByteArray path;
        int err;
    };
    for (const Row& row : {Row{tree.path("file"), ENOTDIR}, Row{tree.path("missing"), ENOENT}}) {
        try {
            FileItem::load(row.path);
            // Reached only when load returns normally. It records the failure without leaving the
            // loop, so the other row is still tried.
            ADD_FAILURE() << "no error for " << row.path.constData();
        } catch (const Error& e) {
            EXPECT_TRUE(e.isPosix(row.err)) << e.description().toStdString();
        }
    }
}

TEST(FileItemLoad, LargeFolderListsEveryEntryOnce) {
    // More entries than one bulk read holds, so the reader must refill.
    TempTree tree;
    const int count = 6000;
    for (int i = 0; i < count; ++i)
        tree.create("entry-with-a-longish-name-" + std::to_string(i));
    const QList<FileItem> items = FileItem::load(tree.path());
    EXPECT_EQ(items.size(), count);
    // The length of the list alone would miss one entry read twice while another was lost.
    EXPECT_EQ(byName(items).size(), count);
}

TEST(FileItemLoad, AttributesReadAcrossThreadsEqualThoseReadOnOne) {
    // Enough entries that the attributes are read on several threads: every
    // item must still carry its own name's attributes.
    TempTree tree;
    std::string hidden;
    for (int i = 0; i < 5000; ++i) {
        const std::string name = "e" + std::to_string(i);
        // The kind follows from i, so the expected values can be worked out again below: e5 is a
        // folder, e6 a link to it, e7 a link to nothing, e8 and e9 files of 8 and 9 bytes.
        switch (i % 5) {
        case 0:
            tree.create(name + "/");
            break;
        case 1:
            tree.create(name + "->e" + std::to_string(i - 1));
            break;
        case 2:
            tree.create(name + "->missing");
            break;
        default:
            tree.create(name + "=" + std::string(std::size_t(i % 97), 'x'));
        }
        if (i % 7 == 0)
            hidden += name + "\n";
    }
    // Written last, once the names are complete. This file is itself the 5001st entry.
    tree.create(".hidden=" + hidden);
    const int cap = WorkPool::threadCap();
    WorkPool::setThreadCap(1);
    const auto alone = byName(FileItem::load(tree.path()));
    WorkPool::setThreadCap(4);
    const auto spread = byName(FileItem::load(tree.path()));
    // Restored before the assertions: a failed ASSERT leaves the test at once, and later tests in
    // the process would run with a cap of 4.
    WorkPool::setThreadCap(cap);
    ASSERT_EQ(spread.size(), 5001);
    ASSERT_EQ(alone.size(), 5001);
    for (int i = 0; i < 5000; ++i) {
        const QByteArray name = "e" + QByteArray::number(i);
        SCOPED_TRACE(name.constData());
        const FileItem& item = spread.value(name);
        const FileItem& one = alone.value(name);
        EXPECT_EQ(item.url.path(), tree.path(name));
        EXPECT_EQ(item.isDirectory, i % 5 <= 1);
        EXPECT_EQ(item.isSymlink, i % 5 == 1 || i % 5 == 2);
        // Files have a size known from i, such as 103 % 97 = 6 bytes for e103. For folders and
        // links none is set here, so the load on one thread is the measure.
        EXPECT_EQ(item.size, i % 5 >= 3 ? i % 97 : one.size);
        EXPECT_EQ(item.isHidden, i % 7 == 0);
        EXPECT_EQ(item.modified, one.modified);
        EXPECT_EQ(item.size, one.size);
    }
}

TEST(FileItemLoad, DotHiddenThatIsNotAFileHidesNothingAndDoesNotBlock) {
    // A named pipe would block a plain open for reading until a writer came.
    TempTree tree{".hidden|", "visible=x"};
    const auto map = byName(FileItem::load(tree.path()));
    // The pipe is listed like any other entry, which makes two.
    EXPECT_EQ(map.size(), 2);
    EXPECT_FALSE(map.value("visible").isHidden);
}
