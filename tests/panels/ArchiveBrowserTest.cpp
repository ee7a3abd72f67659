// Opening archives in a panel without widgets: password prompts answered
// by the delegate, failures alerted, copies deleted when the panel goes.
#include "ArchiveBrowsingFixture.h"
#include "PanelControllerFixture.h"
#include "Printers.h"

#include "archives/ArchiveTestSupport.h"
#include "archives/Archiver.h"

#include <QFile>

#include <optional>

namespace {
using ArchiveBrowserTest = ArchiveBrowsingFixture<PanelControllerTest>;
} // namespace

// The three cases run in one panel on the same archive, so each has to end back in "here" with no
// archive open and no copy left before the next begins.
TEST_F(ArchiveBrowserTest, PasswordPromptsRetryUntilRightOrDismissed) {
    struct Case {
        const char* name;
        QList<std::optional<QString>> answers;
        // One flag for each expected prompt: false for the first, true once a password has been
        // rejected. The answers "nope", then none, give {false, true}, so the length also pins the
        // number of prompts.
        QList<bool> expectedWrongFlags;
        bool opens;
    };
    const QList<Case> cases = {
        {"dismissed", {std::nullopt}, {false}, false},
        {"wrong then dismissed", {QStringLiteral("nope"), std::nullopt}, {false, true}, false},
        {"wrong then right",
         {QStringLiteral("nope"), QStringLiteral("s3cret")},
         {false, true},
         true},
    };
    tree.create({"src/secret.txt=classified", "here/"});
    makeEncrypted(tree.path("here/locked.zip"), tree.path("src"), {"secret.txt"}, "s3cret", "zip");
    open(tree.path("here"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy, because the delegate consumes the answers with takeFirst() and the case is
        // const.
        QList<std::optional<QString>> answers = c.answers;
        QList<bool> flags;
        QStringList names;
        delegate.passwordAnswer = [&](const QString& name, bool wrong) {
            names.append(name);
            flags.append(wrong);
            // A used-up script counts as a dismissal. takeFirst() must not run on an empty list,
            // and a prompt too many then shows up as an extra flag below.
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        };
        openRow("locked.zip");
        // Waiting for the loading to end covers both outcomes; enter() would insist on one more
        // open archive, which the dismissed cases never get.
        ASSERT_TRUE(waitFor([&] { return !panel->isLoading(); }, 20000));
        EXPECT_EQ(flags, c.expectedWrongFlags);
        EXPECT_EQ(names.value(0), QStringLiteral("locked.zip"));
        // Dismissing the prompt is no failure: even after a wrong password nothing is alerted.
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
        if (c.opens) {
            EXPECT_EQ(panel->openArchives().size(), 1);
            EXPECT_EQ(rowNames(), (strs({"..", "secret.txt"})));
            // Leaves the archive from its root, so that the checks below hold for opened and
            // dismissed cases alike.
            panel->goUp();
        }
        EXPECT_TRUE(panel->openArchives().isEmpty());
        EXPECT_EQ(panel->currentURL().path(), tree.path("here"));
        EXPECT_TRUE(waitFor([] { return leftovers().isEmpty(); }));
    }
}

TEST_F(ArchiveBrowserTest, AWrongPasswordThatPassesTheZipCheckIsAskedAgain) {
    // A zip with the classic encryption whose password is "s3cret"; "w557"
    // passes its one-byte password check and decrypts to garbage.
    const QByteArray zip = QByteArray::fromBase64(
        "UEsDBBQAAQAAAE9gkl2mx0awFgAAAAoAAAAKAAAAc2VjcmV0LnR4dBALOq1PNGQywBkdoewf5T8nMvBm0uVQSwEC"
        "PwMUAAEAAABPYJJdpsdGsBYAAAAKAAAACgAkAAAAAAAAACCApIEAAAAAc2VjcmV0LnR4dAoAIAAAAAAAAQAYAOOY"
        "PKfnjt0BAAAAAAAAAAAAAAAAAAAAAFBLBQYAAAAAAQABAFwAAAA+AAAAAAA=");
    tree.create({"here/"});
    writeBytes(tree.path("here/locked.zip"), zip);
    open(tree.path("here"));
    QList<std::optional<QString>> answers = {QStringLiteral("w557"), QStringLiteral("s3cret")};
    QList<bool> flags;
    delegate.passwordAnswer = [&](const QString&, bool wrong) {
        flags.append(wrong);
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    };
    enter("locked.zip");
    // The first answer passes the check and still counts as wrong: the second prompt carries true,
    // and no alert comes in between.
    EXPECT_EQ(flags, (QList<bool>{false, true}));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
    // Reads the unpacked file from disk, which shows that the garbage of the first attempt did not
    // stay in the copy.
    QFile secret(QFile::decodeName(panel->currentURL().path() + "/secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), QByteArray("classified"));
}

TEST_F(ArchiveBrowserTest, NonArchivesAndDiskImages) {
    tree.create({"fake.zip=this is plain text", "disc.iso=not opened here", "Mixed.TAR.GZ=junk"});
    open(tree.path());

    openRow("disc.iso");
    // The disk image is handed to the desktop at once; no loading begins in the panel.
    EXPECT_EQ(desktopOpened, QList<Location>{Location::local(tree.path("disc.iso"))});
    EXPECT_FALSE(panel->isLoading());

    for (const char* name : {"fake.zip", "Mixed.TAR.GZ"}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so that alerts[0] below belongs to the archive just opened.
        alerts.clear();
        openRow(name);
        ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); }, 20000));
        // The fixture's alerts hold the message and the informative text with a bar between them.
        // The prefix ends at the bar, so anything longer means the second text is not empty.
        const QString prefix = QStringLiteral("Cannot open \u201C") + QString::fromUtf8(name) +
                               QStringLiteral("\u201D|");
        ASSERT_TRUE(alerts[0].startsWith(prefix)) << alerts[0].toStdString();
        // The tool's own complaint is the informative text.
        EXPECT_GT(alerts[0].size(), prefix.size());
        EXPECT_TRUE(panel->openArchives().isEmpty());
        EXPECT_EQ(panel->currentURL().path(), tree.path());
        // Not waited for: by the time the alert is seen, the copy has to be gone already.
        EXPECT_TRUE(leftovers().isEmpty());
    }
    // Still only the disk image: a file that fails to open as an archive is not passed on to the
    // desktop.
    EXPECT_EQ(desktopOpened.size(), 1);
}

TEST_F(ArchiveBrowserTest, ClosingThePanelDeletesEveryOpenCopy) {
    tree.create({"pack/f=1"});
    pack(tree, "pack", {"f"}, "one.7z");
    open(tree.path());
    enter("one.7z");
    // Without a copy here the check after close() would pass for nothing.
    ASSERT_EQ(leftovers().size(), 1);
    close();
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ArchiveBrowserTest, TheStatusLineReadsTheArchiveWhileItIsOpened) {
    tree.create({"src/secret.txt=classified", "here/"});
    makeEncrypted(tree.path("here/locked.zip"), tree.path("src"), {"secret.txt"}, "pw", "zip");
    open(tree.path("here"));
    const QString idle = panel->statusText();
    QString whilePrompting;
    // The worker waits for the answer, so the loading indicator has all the
    // time it needs to appear.
    delegate.passwordAnswer = [&](const QString&, bool) -> std::optional<QString> {
        // The result is not checked here; after a timeout whilePrompting holds some other text and
        // the comparison below fails.
        waitFor([&] { return panel->statusText().startsWith(QStringLiteral("Reading ")); });
        whilePrompting = panel->statusText();
        return std::nullopt;
    };
    openRow("locked.zip");
    ASSERT_TRUE(waitFor([&] { return !panel->isLoading(); }));
    EXPECT_TRUE(whilePrompting.startsWith(QStringLiteral("Reading ") +
                                          QFile::decodeName(tree.path("here/locked.zip")) +
                                          QStringLiteral("\u2026")))
        << whilePrompting.toStdString();
    // Back to the folder's own status line (its free space may have moved).
    const QString dash = QStringLiteral(" \u2014 ");
    // Sections 0 to -2 drop the last part after a dash: "a — b — c" is compared as "a — b".
    EXPECT_EQ(panel->statusText().section(dash, 0, -2), idle.section(dash, 0, -2))
        << panel->statusText().toStdString();
}

TEST_F(ArchiveBrowserTest, APanelRestartedInsideAnArchiveOpensItsFolder) {
    tree.create({"pack/f=1", "at/"});
    pack(tree, "pack", {"f"}, "at/a.tar.bz2");
    open(tree.path("at"));
    enter("a.tar.bz2");
    // Closed while still inside the archive, so the copy is deleted and its path could not be
    // opened again.
    close();
    // A second controller under the name "left" starts from the stored place, which is the folder
    // holding the archive.
    PanelController again(QStringLiteral("left"));
    EXPECT_EQ(again.currentURL().path(), tree.path("at"));
    EXPECT_TRUE(leftovers().isEmpty());
}
