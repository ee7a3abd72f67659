/*
 * Unpacks password-protected zip and 7z archives and checks how a password is refused, asked for,
 * remembered and kept off command lines. The fixture packs both archives anew for each test, and
 * the tests extract them into folders of the same temporary tree. One form of unpack takes the
 * password as a value and throws PasswordError when it does not fit; the other takes a password
 * variable and a callback, and leaves the accepted answer in that variable. The last test runs a
 * second thread that polls /proc during the unpacks and reports through atomic counters.
 */
#include "ArchiveTestSupport.h"
#include "archives/Archiver.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <optional>
#include <thread>

namespace {

Location at(const QByteArray& path) {
    return Location::local(path);
}

const QByteArray secret = "s3cret-Pass phrase";

// An encrypted zip and 7z (names encrypted too) of one file.
class EncryptedArchives : public testing::Test {
protected:
    // tree is initialised before the body runs, so the input file and dest exist when the archives
    // are made. gtest constructs the fixture again for each test, so files one test leaves in dest
    // never reach another.
    EncryptedArchives()
        : tree({"in/private.txt=the content", "dest/"}) {
        makeEncrypted(tree.path("locked.zip"), tree.path("in"), {"private.txt"}, secret, "zip");
        makeEncrypted(tree.path("locked.7z"), tree.path("in"), {"private.txt"}, secret, "7z");
    }

    TempTree tree;
};

} // namespace

TEST_F(EncryptedArchives, NoWrongAndEmptyPasswordsFailWithTheirOwnTextsAndLeaveNothing) {
    struct Row {
        const char* name;
        // std::nullopt means no password was supplied and must give required. An empty QString
        // inside the optional counts as an attempt and must give wrong.
        std::optional<QString> password;
        Archiver::PasswordError::Kind kind;
        QString text;
    };
    const Row rows[] = {
        {"none", std::nullopt, Archiver::PasswordError::required,
         QStringLiteral("The archive is password-protected.")},
        {"wrong", QStringLiteral("guess"), Archiver::PasswordError::wrong,
         QStringLiteral("The password is wrong.")},
        {"empty", QString(), Archiver::PasswordError::wrong,
         QStringLiteral("The password is wrong.")},
    };
    for (const char* archive : {"locked.zip", "locked.7z"}) {
        for (const Row& row : rows) {
            TaskContext context;
            try {
                Archiver::unpack(at(tree.path(archive)), at(tree.path("dest")), row.password,
                                 context);
                ADD_FAILURE() << archive << " unpacked with " << row.name;
            } catch (const Archiver::PasswordError& e) {
                EXPECT_EQ(e.kind(), row.kind) << archive << " " << row.name;
                EXPECT_EQ(e.description(), row.text) << archive << " " << row.name;
            }
            // The tool leaves garbage behind on a wrong password; none of it reaches dest.
            EXPECT_TRUE(namesIn(tree.path("dest")).isEmpty()) << archive << " " << row.name;
        }
        TaskContext context;
        Archiver::unpack(at(tree.path(archive)), at(tree.path("dest")), QString::fromUtf8(secret),
                         context);
        EXPECT_EQ(tree.read("dest/private.txt"), "the content") << archive;
        // Both archives unpack into the same dest. The file has to go before the 7z turn, whose
        // failing rows expect dest to be empty.
        ASSERT_EQ(unlink(tree.path("dest/private.txt").constData()), 0);
    }
}

TEST_F(EncryptedArchives, AskingRetriesUntilAnAnswerFitsAndKeepsItForTheNextArchive) {
    std::vector<bool> asked;
    std::deque<std::optional<QString>> answers = {QStringLiteral("first guess"),
                                                  QString::fromUtf8(secret)};
    const Archiver::Ask ask = [&](bool previousWasWrong) {
        asked.push_back(previousWasWrong);
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    };
    std::optional<QString> password;
    TaskContext context;
    Archiver::unpack(at(tree.path("locked.zip")), at(tree.path("dest")), password, ask, context);
    // The first prompt gets false because nothing has been tried yet. "first guess" then fails, so
    // the second prompt gets true and its answer opens the zip.
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    EXPECT_EQ(password, QString::fromUtf8(secret));
    EXPECT_EQ(tree.read("dest/private.txt"), "the content");

    tree.create("dest2/");
    Archiver::unpack(at(tree.path("locked.7z")), at(tree.path("dest2")), password, ask, context);
    EXPECT_EQ(asked.size(), 2u) << "the remembered password fitted the second archive";
    EXPECT_EQ(tree.read("dest2/private.txt"), "the content");
}

TEST_F(EncryptedArchives, DismissingThePromptFailsWithNotGiven) {
    std::optional<QString> password;
    TaskContext context;
    try {
        Archiver::unpack(
            at(tree.path("locked.7z")), at(tree.path("dest")), password,
            [](bool) { return std::optional<QString>(); }, context);
        ADD_FAILURE() << "unpacked without a password";
    } catch (const Archiver::PasswordError& e) {
        EXPECT_EQ(e.kind(), Archiver::PasswordError::notGiven);
        EXPECT_EQ(e.description(), QStringLiteral("No password was given."));
    }
    // A dismissed prompt leaves the variable unset, so no answer is carried over to a later
    // archive.
    EXPECT_FALSE(password.has_value());
}

TEST_F(EncryptedArchives, APlainArchiveNeverAsks) {
    TaskContext context;
    Archiver::pack({"private.txt"}, at(tree.path("in")), at(tree.path("plain.zip")), context);
    std::optional<QString> password;
    bool asked = false;
    Archiver::unpack(
        at(tree.path("plain.zip")), at(tree.path("dest")), password,
        [&](bool) {
            asked = true;
            return std::optional<QString>();
        },
        context);
    EXPECT_FALSE(asked);
    EXPECT_EQ(tree.read("dest/private.txt"), "the content");
}

// What `ps` shows: while unpacks with the password run, no command line of
// any process holds it. The scan keeps going until it has seen each tool's
// own command line (bsdtar's for the zip, 7zz's for the 7z archive) at least
// once, so it is known to look at the right processes.
TEST_F(EncryptedArchives, ThePasswordNeverAppearsOnACommandLine) {
    // A larger member so that each tool run lasts long enough to be seen.
    writeBytes(tree.path("in/big.bin"), QByteArray(8 << 20, 'z'));
    makeEncrypted(tree.path("big.zip"), tree.path("in"), {"big.bin"}, secret, "zip");
    makeEncrypted(tree.path("big.7z"), tree.path("in"), {"big.bin"}, secret, "7z");
    // Looked up before the thread starts: the scanner dereferences this optional, and a failed
    // ASSERT returns from the test, which must not happen while an unjoined std::thread exists.
    const std::optional<QByteArray> sevenZip = Archiver::sevenZipTool();
    ASSERT_TRUE(sevenZip.has_value());

    std::atomic<bool> done = false;
    std::atomic<int> toolsSeen = 0;
    std::atomic<int> tarSeen = 0;
    std::atomic<int> sevenZipSeen = 0;
    std::atomic<int> leaks = 0;
    std::thread scanner([&] {
        while (!done) {
            const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
            for (const QString& pid : pids) {
                // A process can end between the listing and this open, and some folders in /proc
                // have no cmdline, so a failed open is just skipped.
                QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray cmdline = file.readAll();
                if (cmdline.contains(secret))
                    ++leaks;
                if (cmdline.contains("big.zip") || cmdline.contains("big.7z"))
                    ++toolsSeen;
                // The kernel separates arguments with NUL bytes. Including the NUL in the prefix
                // matches the whole first argument, not merely a path that begins like the tool's.
                // The counters count sightings, so one process seen in two passes adds two.
                if (cmdline.startsWith(Archiver::tarTool() + '\0') && cmdline.contains("big.zip"))
                    ++tarSeen;
                if (cmdline.startsWith(*sevenZip + '\0') && cmdline.contains("big.7z"))
                    ++sevenZipSeen;
            }
        }
    });
    // Stops the scan however the unpacks end.
    struct StopScan {
        std::atomic<bool>& done;
        std::thread& scanner;
        void now() {
            done = true;
            if (scanner.joinable())
                scanner.join();
        }
        // stop is declared after the thread and the counters, so it is destroyed before them, even
        // when unpack throws. Destroying a joinable std::thread would end the program. After an
        // explicit now() the joinable() check makes this second call harmless.
        ~StopScan() { now(); }
    } stop{done, scanner};
    for (int round = 0; round < 50 && (tarSeen == 0 || sevenZipSeen == 0); ++round) {
        for (const char* archive : {"big.zip", "big.7z"}) {
            const QByteArray dest = tree.path("out-" + QByteArray::number(round) + archive);
            // create() takes a path relative to the tree, so the root and its slash are cut off:
            // with root "/tmp/t", mid(7) turns "/tmp/t/out-0big.zip" into "out-0big.zip". The
            // final slash asks for a folder.
            tree.create(dest.mid(tree.path().size() + 1).toStdString() + "/");
            TaskContext context;
            Archiver::unpack(at(tree.path(archive)), at(dest), QString::fromUtf8(secret), context);
        }
    }
    stop.now();
    EXPECT_GE(toolsSeen, 2) << "the scan never saw a tool running";
    EXPECT_GE(tarSeen, 1) << "the scan never saw bsdtar unpack the zip";
    EXPECT_GE(sevenZipSeen, 1) << "the scan never saw 7zz unpack the 7z archive";
    EXPECT_EQ(leaks, 0);
}
