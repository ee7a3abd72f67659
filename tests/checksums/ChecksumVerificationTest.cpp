/*
 * Checks checksum verification against the GNU tools and against fixed expectations. Each test
 * gets a new tree of oddly named files, writes a listing into it and verifies that listing, either
 * for a report or until a cancel. For the comparison, the tool and the verifier read the same
 * listing and their verdicts are brought into one form. The other tests cover changed and removed
 * files, a pipe, a listing with no usable line and a cancel during hashing.
 */
#include "ChecksumTools.h"

#include "base/Error.h"
#include "checksums/ChecksumVerification.h"
#include "kit/QtPrinters.h"
#include "kit/TempTree.h"
#include "tasks/TaskContext.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Verdict = ChecksumReport::Verdict;

// By the bytes of the path: a QString on the way would mangle non-UTF-8 names.
void write(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test goes on.
    ASSERT_GE(fd, 0) << path.toStdString();
    EXPECT_EQ(::write(fd, content.constData(), std::size_t(content.size())), content.size());
    ::close(fd);
}

QByteArray hex(const QByteArray& content,
               QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256) {
    // The digits come out in lower case; the listings add an upper-case variant themselves.
    return QCryptographicHash::hash(content, algorithm).toHex();
}

// Every call has its own context, so no progress or cancel carries over from one verification to
// the next.
ChecksumReport verify(const QByteArray& path, int threads = 4) {
    TaskContext context;
    return ChecksumVerification::perform(path, context, threads);
}

// Files with the names that break naive tools, and their contents.
class ChecksumVerificationTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder has to be there before "sub/d" is written, because open creates the file but
        // not its parent.
        tree.create({"sub/"});
        for (const auto& [name, content] : files)
            write(tree.path(name), content);
    }

    TempTree tree;
    // The order matters: the listing made from these names is expected back in the same order.
    const std::vector<std::pair<QByteArray, QByteArray>> files{
        {"a", "A"},
        {"b c", "B"},
        {"-x", "X"},
        {"back\\slash", "S"},
        {"new\nline", "N"},
        {"car\rriage", "R"},
        {"\xff\xfe latin", "L"},
        {" lead", "D"},
        {"sub/d", "sub"},
    };
};

struct ListingCase {
    const char* what;
    QByteArray extension;
    QByteArray tool;
    QByteArray content;
};

// The same file read by the GNU tool and by us gives the same verdict for
// every line and calls the same lines improperly formatted.
TEST_F(ChecksumVerificationTest, GivesTheVerdictsOfTheToolsOnTheSameFile) {
    const QByteArray a = hex("A");
    const QByteArray b2 = hex("A", QCryptographicHash::Blake2b_512);
    // The same algorithm at 256 bits gives 64 digits instead of 128, which lets one b2 listing mix
    // both lengths.
    const QByteArray b2short = hex("A", QCryptographicHash::Blake2b_256);
    const QByteArray md5 = hex("A", QCryptographicHash::Md5);
    const QByteArray sha1 = hex("A", QCryptographicHash::Sha1);
    // No verdicts are written here, since the tool supplies them. Each row is a complete listing
    // because an earlier line can decide how the tool reads later ones. Among the improper lines,
    // left(63) is one digit short of SHA-256's 64, the added "0" makes 65, and "zz" with mid(2)
    // keeps the length but is not hexadecimal.
    const ListingCase cases[] = {
        {"text, binary, missing, wrong, comments, blanks, carriage return", "sha256", "sha256sum",
         a + "  a\n" + a + " *a\n" + a + "  gone\n" + hex("x") + "  b c\n# note\n\n" + a +
             "  a\r\n  " + a + "  a\n" + a.toUpper() + "  a\n" + a + "\t a\n"},
        {"odd names, escaped where needed", "sha256", "sha256sum",
         hex("X") + "  -x\n\\" + hex("S") + "  back\\\\slash\n\\" + hex("N") + "  new\\nline\n\\" +
             hex("R") + "  car\\rriage\n" + hex("L") + "  \xff\xfe latin\n" + hex("D") +
             "   lead\n" + hex("sub") + "  sub/d\n" + hex("B") + "  b c\n"},
        {"improper lines among good ones", "sha256", "sha256sum",
         a + "  a\n" + a + "\n" + a + " a\n" + a.left(63) + "  a\n" + a + "0  a\n" + "zz" +
             a.mid(2) + "  a\n\\" + a + "  a\\q\n\\" + a + "  a\\\n" + a + "a\n" + a + "  a\n" + a +
             "  a  \n"},
        {"tagged lines", "sha256", "sha256sum",
         "SHA256 (a) = " + a + "\nSHA256(a) = " + a + "\nSHA256 (a)=" + a + "\nSHA256  (a) = " + a +
             "\nSHA256 (a) = " + a + "0\nSHA256 (b c) = " + a + "\n\\SHA256 (new\\nline) = " +
             hex("N") + "\nMD5 (a) = " + md5 + "\nSHA256 (a = " + a + "\n"},
        {"a hash and a blank, first", "sha256", "sha256sum", a + " \n" + a + "  a\n"},
        {"reversed lines settle the file", "sha256", "sha256sum",
         a + " a\n" + a + "  a\n" + a + " *a\n" + a + " b c\n"},
        {"b2sum's own lengths", "b2", "b2sum",
         b2 + "  a\n" + b2short + "  a\nBLAKE2b (a) = " + b2 + "\nBLAKE2b-512 (a) = " + b2 +
             "\nBLAKE2b-256 (a) = " + b2short + "\n" + b2 + " \n" + b2.left(127) + "  a\n" + b2 +
             "  gone\n" + hex("x", QCryptographicHash::Blake2b_512) + "  a\n"},
        {"md5", "md5", "md5sum", md5 + "  a\n" + md5.left(30) + "  a\n" + md5 + "  b c\n"},
        {"sha1", "sha1", "sha1sum", sha1 + "  a\nSHA1 (a) = " + sha1 + "\n" + sha1 + "  -x\n"},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows with the same extension reuse one file, which write() empties first.
        const QByteArray name = "list." + c.extension;
        write(tree.path(name), c.content);
        const ChecksumTools::Verdicts theirs = ChecksumTools::check(c.tool, tree.path(), name);
        const ChecksumTools::Verdicts ours = ChecksumTools::ofReport(verify(tree.path(name)));
        EXPECT_EQ(ours.lines, theirs.lines);
        EXPECT_EQ(ours.improper, theirs.improper);
        // If the tool could not run, both sides might be empty and equal; this makes sure that
        // something was compared.
        EXPECT_FALSE(theirs.lines.isEmpty());
    }
}

// A file that sha256sum wrote over every odd name verifies OK here; then a
// changed file fails, a removed one is missing, an added bad line is counted.
TEST_F(ChecksumVerificationTest, ReadsWhatTheToolWroteAndTellsChangedAndRemovedFiles) {
    QByteArrayList names;
    for (const auto& file : files)
        names << file.first;
    // "--" is needed for the file named "-x", which would otherwise be read as an option.
    const ChecksumTools::Run made =
        ChecksumTools::run("sha256sum", QByteArrayList{"--"} + names, tree.path());
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    write(tree.path("SHA256SUMS"), made.out);

    ChecksumReport report = verify(tree.path("SHA256SUMS"));
    EXPECT_EQ(report.count(Verdict::ok), int(files.size()));
    QByteArrayList seen;
    for (const ChecksumReport::Result& result : report.results)
        seen << result.name;
    // Names must come back unescaped and in listing order, not in the order in which the hashing
    // threads finish.
    EXPECT_EQ(seen, names);

    write(tree.path("new\nline"), "changed");
    ASSERT_EQ(::unlink(tree.path("\xff\xfe latin").constData()), 0);
    // The tool's lines stay as they were, with the hashes of the old contents, and the bad line
    // follows them.
    write(tree.path("SHA256SUMS"), made.out + "not a checksum line\n");
    report = verify(tree.path("SHA256SUMS"));
    // Of nine files one is changed and one removed, which leaves seven.
    EXPECT_EQ(report.count(Verdict::ok), int(files.size()) - 2);
    EXPECT_EQ(report.count(Verdict::failed), 1);
    EXPECT_EQ(report.count(Verdict::missing), 1);
    EXPECT_EQ(report.improperLines, QList<int>{int(files.size()) + 1});
    // The counts alone would also fit if the two verdicts had been swapped between the files.
    for (const ChecksumReport::Result& result : report.results) {
        if (result.name == "new\nline") {
            EXPECT_EQ(result.verdict, Verdict::failed);
        }
        if (result.name == "\xff\xfe latin") {
            EXPECT_EQ(result.verdict, Verdict::missing);
        }
    }
    EXPECT_EQ(report.summary(), QStringLiteral("7 OK, 1 FAILED, 1 MISSING; 1 line is improperly "
                                               "formatted"));
}

// Without an extension the hash length tells the algorithm; a pipe named in
// a hostile file is refused instead of read, so it cannot hold the job.
TEST_F(ChecksumVerificationTest, TellsTheAlgorithmByLengthAndNeverWaitsOnAPipe) {
    tree.create({"pipe|"});
    // Both hashes have 32 digits, the length of MD5, and the name "list" has no extension to go
    // by.
    write(tree.path("list"), hex("A", QCryptographicHash::Md5) + "  a\n" +
                                 hex("A", QCryptographicHash::Md5) + "  pipe\n");
    const ChecksumReport report = verify(tree.path("list"));
    EXPECT_EQ(report.algorithm, ChecksumAlgorithm::md5);
    // Fatal, because the lines below index into the results.
    ASSERT_EQ(report.results.size(), 2);
    EXPECT_EQ(report.results[0].verdict, Verdict::ok);
    // Nothing ever writes to this pipe, so a blocking open would hang the test rather than fail
    // it.
    EXPECT_EQ(report.results[1].verdict, Verdict::unreadable);
}

TEST_F(ChecksumVerificationTest, AFileWithoutOneProperLineSaysSo) {
    write(tree.path("list.sha256"), "hello\nworld\n");
    const ChecksumReport report = verify(tree.path("list.sha256"));
    EXPECT_TRUE(report.hasNoProperLine());
    // The line feed at the end does not count as a third, empty line.
    EXPECT_EQ(report.improperLines, (QList<int>{1, 2}));
    EXPECT_EQ(report.summary(), QStringLiteral("No properly formatted checksum lines found"));
}

// A cancel stops the hashing within one read, not at the end of a large
// file (a sparse one of 64 GiB, which takes minutes to hash).
TEST_F(ChecksumVerificationTest, CancelStopsInTheMiddleOfALargeFile) {
    // The cast comes before the shift, as 64 << 30 does not fit in a 32-bit int.
    constexpr qint64 size = qint64(64) << 30;
    tree.create({"big"});
    // Growing the file this way sets its size without writing any data.
    ASSERT_EQ(::truncate(tree.path("big").constData(), size), 0);
    // The hash only has to be well formed: the cancel comes before it could be compared.
    write(tree.path("list.sha256"), hex("") + "  big\n");
    TaskContext context;
    std::thread canceller([&context] {
        // Waiting for the first counted bytes puts the cancel in the middle of the hashing and not
        // before its start.
        while (context.progress.snapshot().bytesDone == 0)
            std::this_thread::yield();
        context.cancel();
    });
    EXPECT_THROW(ChecksumVerification::perform(tree.path("list.sha256"), context, 2), Cancelled);
    // The thread holds a reference to the context and must end before it goes out of scope.
    // EXPECT_THROW catches an exception of another type too, so the join is still reached.
    canceller.join();
    // Fewer bytes than the file's size shows that the hashing really stopped early, and did not
    // just throw after reading to the end.
    EXPECT_LT(context.progress.snapshot().bytesDone, size);
}

} // namespace
