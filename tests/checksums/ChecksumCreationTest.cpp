#include "ChecksumTools.h"

#include "base/Error.h"
#include "checksums/ChecksumCreation.h"
#include "checksums/ChecksumReplaceAsker.h"
#include "kit/QtPrinters.h"
#include "kit/TempTree.h"
#include "tasks/TaskContext.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// By the bytes of the path: a QString on the way would mangle non-UTF-8 names.
void write(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    EXPECT_EQ(::write(fd, content.constData(), std::size_t(content.size())), content.size());
    ::close(fd);
}

QByteArray read(const QByteArray& path) {
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// Every name in a folder, hidden ones too: a leftover temporary file shows.
QStringList namesIn(const QByteArray& folder) {
    return QDir(QString::fromLocal8Bit(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

struct ScriptedPrompter : Prompter {
    QList<int> answers;
    QStringList seen;
    std::optional<int> present(const Alert& alert) override {
        seen << alert.message;
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    }
};

enum Answer { replace, replaceAll, skip, skipAll, cancel };

class ChecksumCreationTest : public testing::Test {
protected:
    QStringList create(const ChecksumRequest& request, QList<QByteArray>* written = nullptr) {
        TaskContext context;
        ChecksumReplaceAsker asker(&prompter);
        return ChecksumCreation::perform(request, context, asker, 4, written);
    }

    ChecksumRequest request(const QList<QByteArray>& items, const QByteArray& fileName,
                            ChecksumAlgorithm algorithm = ChecksumAlgorithm::sha256) const {
        ChecksumRequest r;
        r.folder = tree.path();
        r.items = items;
        r.algorithm = algorithm;
        r.fileName = fileName;
        return r;
    }

    TempTree tree{"dir/inner/deep/", "dir/inner/deep/z=Z", "dir/inner/y=Y",
                  "dir/x=X",         "dir/-lead=L",        "plain=P",
                  "with space=S"};
    ScriptedPrompter prompter;
};

struct ToolCase {
    ChecksumAlgorithm algorithm;
    const char* tool;
};

// The file made for odd names and a folder walked to its depth is, byte for
// byte, what the tool writes for the same paths, and the tool verifies it.
TEST_F(ChecksumCreationTest, WritesWhatTheToolsWriteAndTheyVerifyIt) {
    write(tree.path("new\nline"), "N");
    write(tree.path("back\\slash"), "B");
    write(tree.path("dir/\xff\xfe"), "F");
    const QList<QByteArray> items{"plain", "new\nline", "back\\slash", "with space", "dir"};
    // Names inside a folder in byte order, depth first.
    const QByteArrayList paths{"plain",       "new\nline", "back\\slash",
                               "with space",  "dir/-lead", "dir/inner/deep/z",
                               "dir/inner/y", "dir/x",     "dir/\xff\xfe"};
    const ToolCase cases[] = {{ChecksumAlgorithm::sha256, "sha256sum"},
                              {ChecksumAlgorithm::sha1, "sha1sum"},
                              {ChecksumAlgorithm::md5, "md5sum"},
                              {ChecksumAlgorithm::blake2b, "b2sum"}};
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.tool);
        const QByteArray name = "all." + ChecksumAlgorithms::extension(c.algorithm);
        QList<QByteArray> written;
        EXPECT_EQ(create(request(items, name, c.algorithm), &written), QStringList());
        EXPECT_EQ(written, QList<QByteArray>{name});
        const ChecksumTools::Run theirs =
            ChecksumTools::run(c.tool, QByteArrayList{"--"} + paths, tree.path());
        EXPECT_EQ(read(tree.path(name)), theirs.out);
        const ChecksumTools::Run check =
            ChecksumTools::run(c.tool, {"-c", "--", name}, tree.path());
        EXPECT_EQ(check.status, 0) << check.out.toStdString() << check.err.toStdString();
        EXPECT_EQ(check.out.count(": OK\n"), paths.size());
    }
}

// One file beside every file, each naming only its file; checksum files
// a previous run left in the folders are not listed again.
TEST_F(ChecksumCreationTest, OnePerFileGoesBesideEachFile) {
    tree.create({"dir/old.sha256=stale"});
    ChecksumRequest each = request({"plain", "dir"}, {});
    each.onePerFile = true;
    QList<QByteArray> written;
    EXPECT_EQ(create(each, &written), QStringList());
    EXPECT_EQ(written,
              (QList<QByteArray>{"plain.sha256", "dir/-lead.sha256", "dir/inner/deep/z.sha256",
                                 "dir/inner/y.sha256", "dir/x.sha256"}));
    EXPECT_EQ(read(tree.path("dir/old.sha256")), "stale");
    for (const QByteArray& path : written) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? tree.path() : tree.path(path.left(slash));
        const ChecksumTools::Run check =
            ChecksumTools::run("sha256sum", {"-c", "--", path.mid(slash + 1)}, folder);
        EXPECT_EQ(check.status, 0) << path.toStdString() << check.out.toStdString();
        EXPECT_EQ(check.out.count(": OK\n"), 1) << path.toStdString();
    }
}

// An existing checksum file is replaced only when the user agrees; Skip and
// Cancel keep it as it was, and no temporary file is ever left behind.
TEST_F(ChecksumCreationTest, ReplacesAnExistingFileOnlyWhenTheUserAgrees) {
    struct Case {
        const char* what;
        QList<int> answers;
        bool replaced;
        bool cancelled;
    };
    const Case cases[] = {{"skip", {skip}, false, false},
                          {"closed without an answer", {}, false, true},
                          {"cancel", {cancel}, false, true},
                          {"replace", {replace}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(tree.path("sums.sha256"), "old");
        const QStringList before = namesIn(tree.path());
        prompter.answers = c.answers;
        prompter.seen.clear();
        if (c.cancelled)
            EXPECT_THROW(create(request({"plain"}, "sums.sha256")), Cancelled);
        else
            EXPECT_EQ(create(request({"plain"}, "sums.sha256")), QStringList());
        EXPECT_EQ(prompter.seen,
                  QStringList{QStringLiteral("\u201Csums.sha256\u201D already exists")});
        EXPECT_EQ(read(tree.path("sums.sha256")) != "old", c.replaced);
        EXPECT_EQ(namesIn(tree.path()), before);
    }
}

// Links are never followed: one inside a folder is left out, a marked one
// is reported; a file that cannot be read is reported and the rest written.
TEST_F(ChecksumCreationTest, LeavesLinksOutAndReportsWhatItCouldNotRead) {
    TempTree outside{"secret=S"};
    tree.create({"dir/away->" + outside.path("secret").toStdString(),
                 "dir/out->" + outside.path().toStdString(), "link->plain", "locked=L"});
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0), 0);
    const bool asRoot = ::geteuid() == 0;
    const QStringList errors = create(request({"dir", "link", "locked"}, "sums.sha256"));
    QByteArray expected;
    for (const char* path : {"dir/-lead", "dir/inner/deep/z", "dir/inner/y", "dir/x"})
        expected += path;
    QByteArray listed;
    for (const QByteArray& line : read(tree.path("sums.sha256")).split('\n'))
        listed += line.mid(66);
    // Root reads a file without rights; everyone else is refused.
    QStringList expectedErrors{QStringLiteral("\u201Clink\u201D is a symbolic link: not listed")};
    if (asRoot)
        expected += "locked";
    else
        expectedErrors << QStringLiteral("\u201Clocked\u201D: Permission denied");
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(errors, expectedErrors);
    EXPECT_FALSE(listed.contains("away") || listed.contains("out/"));
}

// Cancelled in the middle of a large file: no checksum file, no temporary.
TEST_F(ChecksumCreationTest, CancelWritesNothing) {
    constexpr qint64 size = qint64(64) << 30;
    tree.create({"big"});
    ASSERT_EQ(::truncate(tree.path("big").constData(), size), 0);
    const QStringList before = namesIn(tree.path());
    TaskContext context;
    std::thread canceller([&context] {
        while (context.progress.snapshot().bytesDone == 0)
            std::this_thread::yield();
        context.cancel();
    });
    ChecksumReplaceAsker asker(&prompter);
    EXPECT_THROW(
        ChecksumCreation::perform(request({"big", "plain"}, "sums.sha256"), context, asker, 2),
        Cancelled);
    canceller.join();
    EXPECT_EQ(namesIn(tree.path()), before);
}

TEST(ChecksumRequestTest, DefaultNamesAndRefusedNames) {
    EXPECT_EQ(ChecksumRequest::defaultFileName("/data/photos", {"a.jpg"}, ChecksumAlgorithm::md5),
              "a.jpg.md5");
    EXPECT_EQ(
        ChecksumRequest::defaultFileName("/data/photos", {"a", "b"}, ChecksumAlgorithm::blake2b),
        "photos.b2");
    EXPECT_EQ(ChecksumRequest::defaultFileName("/", {"a", "b"}, ChecksumAlgorithm::sha256),
              "checksums.sha256");
    for (const char* bad : {"", ".", "..", "a/b"})
        EXPECT_FALSE(ChecksumRequest::nameProblem(bad).isEmpty()) << bad;
    EXPECT_TRUE(ChecksumRequest::nameProblem("-odd name\n.sha256").isEmpty());
}

} // namespace
