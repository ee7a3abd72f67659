#include "PanelFixture.h"
#include "Printers.h"

#include "archives/ArchiveTestSupport.h"
#include "archives/Archiver.h"
#include "archives/TarBytes.h"
#include "base/PathNames.h"
#include "panels/PanelModel.h"
#include "tasks/TaskContext.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>

#include <chrono>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace {
// Private folders of opened archives that still exist.
QByteArrayList leftovers() {
    return namesIn(Archiver::temporaryFolder());
}

void pack(TempTree& tree, const QByteArray& folder, const QByteArrayList& names,
          const QByteArray& archive) {
    TaskContext context;
    Archiver::pack(names, Location::local(tree.path(folder)), Location::local(tree.path(archive)),
                   context);
}

class ArchiveBrowsingTest : public PanelTest {
protected:
    // Return on `name` in the current folder.
    void openRow(const char* name) {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name;
        panel->moveCursor(row);
        key(Qt::Key_Return);
    }
    // Return on an archive, waiting until its copy is shown.
    void enter(const char* name) {
        const qsizetype before = panel->openArchives().size();
        openRow(name);
        ASSERT_TRUE(waitFor([&] {
            return panel->openArchives().size() == before + 1 &&
                   panel->currentURL() == panel->openArchives().last().root;
        })) << name;
    }
    QString pathText() const { return panel->pathField()->text(); }
    QString top() const { return QFile::decodeName(tree.path()); }
    // The bar in which the panel announces that it moved by itself.
    QLabel* notice() const { return panel->findChild<QLabel*>(QStringLiteral("notice")); }
};

bool existsAt(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}
} // namespace

TEST_F(ArchiveBrowsingTest, NestedArchivesReadAsPathsAndGoingUpLeavesNothingBehind) {
    tree.create({"pack/inner/docs/readme=inside", "pack/outer/sub/note=hi", "elsewhere/"});
    pack(tree, "pack/inner", {"docs"}, "pack/outer/inner.tar");
    pack(tree, "pack/outer", {"sub", "inner.tar"}, "x.zip");
    open(tree.path());

    enter("x.zip");
    EXPECT_EQ(pathText(), top() + QStringLiteral("/x.zip:/"));
    EXPECT_EQ(rowNames(), (strs({"..", "sub", "inner.tar"})));
    const QByteArray outerRoot = panel->openArchives().first().root.path();
    EXPECT_EQ(PathNames::lastComponent(outerRoot), QByteArray("x.zip"));
    EXPECT_TRUE(outerRoot.startsWith(Archiver::temporaryFolder() + '/'));
    // The stored tab points at the folder holding the archive, never inside it.
    EXPECT_EQ(panel->tabs()[panel->tabIndex()].url.path(), tree.path());

    openRow("sub");
    EXPECT_EQ(pathText(), top() + QStringLiteral("/x.zip:/sub"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(cursorName(), QByteArray("sub"));

    enter("inner.tar");
    ASSERT_EQ(panel->openArchives().size(), 2);
    EXPECT_EQ(panel->openArchives()[1].source.path(), outerRoot + "/inner.tar");
    EXPECT_EQ(pathText(), top() + QStringLiteral("/x.zip:/inner.tar:/"));
    openRow("docs");
    EXPECT_EQ(pathText(), top() + QStringLiteral("/x.zip:/inner.tar:/docs"));
    EXPECT_EQ(rowNames(), (strs({"..", "readme"})));
    EXPECT_EQ(leftovers().size(), 2);

    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    EXPECT_EQ(panel->openArchives().size(), 1);
    EXPECT_EQ(cursorName(), QByteArray("inner.tar"));
    EXPECT_EQ(leftovers().size(), 1);
    key(Qt::Key_Backspace);
    EXPECT_TRUE(panel->openArchives().isEmpty());
    EXPECT_EQ(panel->currentURL().path(), tree.path());
    EXPECT_EQ(cursorName(), QByteArray("x.zip"));
    EXPECT_EQ(pathText(), top());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    // History that pointed into the copies went with them; the rest stays.
    for (const Location& entry : panel->backHistory())
        EXPECT_FALSE(entry.path().startsWith(Archiver::temporaryFolder())) << entry.path().data();
    EXPECT_TRUE(panel->backHistory().contains(Location::local(tree.path())));
}

TEST_F(ArchiveBrowsingTest, GoingElsewhereFromDeepInsideLeavesEveryArchive) {
    tree.create({"pack/inner/f=1", "pack/outer/", "elsewhere/"});
    pack(tree, "pack/inner", {"f"}, "pack/outer/inner.tar.gz");
    pack(tree, "pack/outer", {"inner.tar.gz"}, "x.tar.xz");
    open(tree.path());
    enter("x.tar.xz");
    enter("inner.tar.gz");
    panel->navigate(Location::local(tree.path("elsewhere")));
    EXPECT_TRUE(panel->openArchives().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(pathText(), QFile::decodeName(tree.path("elsewhere")));
    // Back lands on the folder that held the outer archive, not in a copy.
    panel->goBack();
    EXPECT_EQ(panel->currentURL().path(), tree.path());
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ArchiveBrowsingTest, OddArchiveNamesOpenAndLeaveCleanly) {
    tree.create({"pack/f=1", "at/"});
    const QByteArrayList names = {"caf\xe9.zip", "-dash.tar", "new\nline.tgz"};
    for (const QByteArray& name : names)
        pack(tree, "pack", {"f"}, "at/" + name);
    open(tree.path("at"));
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        enter(name.constData());
        EXPECT_EQ(panel->openArchives().last().root.lastComponent(), name);
        EXPECT_EQ(pathText(), QFile::decodeName(tree.path("at/" + name)) + QStringLiteral(":/"));
        EXPECT_EQ(rowNames(), (strs({"..", "f"})));
        key(Qt::Key_Backspace);
        EXPECT_EQ(cursorName(), name);
        EXPECT_TRUE(leftovers().isEmpty());
    }
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ArchiveBrowsingTest, EscapeWhileUnpackingKeepsThePanelAndRemovesTheCopy) {
    // Thousands of small files keep the tool busy for a while.
    TarBytes tar;
    for (int i = 0; i < 6000; ++i)
        tar.file("d" + QByteArray::number(i % 20) + "/file" + QByteArray::number(i),
                 QByteArray(700, 'x'));
    tree.create({"big/"});
    writeBytes(tree.path("big/large.tar"), tar.finish());
    open(tree.path("big"));
    const QStringList before = rowNames();

    openRow("large.tar");
    ASSERT_TRUE(panel->isLoading());
    // Wait for the unpacking to be under way without running the event loop,
    // so that even a finished unpack cannot be shown before Escape.
    for (int i = 0; i < 1000 && leftovers().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(leftovers().isEmpty());
    key(Qt::Key_Escape);
    EXPECT_FALSE(panel->isLoading());
    EXPECT_FALSE(panel->statusText().startsWith(QStringLiteral("Reading")));
    EXPECT_EQ(panel->currentURL().path(), tree.path("big"));
    EXPECT_EQ(rowNames(), before);
    // The worker may still be winding down; the copy goes when it has.
    EXPECT_TRUE(waitFor([] { return leftovers().isEmpty(); }, 20000))
        << leftovers().join(' ').toStdString();
    QTest::qWait(300);
    EXPECT_TRUE(panel->openArchives().isEmpty());
    EXPECT_EQ(panel->currentURL().path(), tree.path("big"));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(ArchiveBrowsingTest, PasswordPromptsRetryUntilRightOrDismissed) {
    struct Case {
        const char* name;
        QList<std::optional<QString>> answers;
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
        QList<std::optional<QString>> answers = c.answers;
        QList<bool> flags;
        QStringList names;
        panel->archivePassword = [&](const QString& name, bool wrong) {
            names.append(name);
            flags.append(wrong);
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        };
        openRow("locked.zip");
        ASSERT_TRUE(waitFor([&] { return !panel->isLoading(); }, 20000));
        EXPECT_EQ(flags, c.expectedWrongFlags);
        EXPECT_EQ(names.value(0), QStringLiteral("locked.zip"));
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
        if (c.opens) {
            EXPECT_EQ(panel->openArchives().size(), 1);
            EXPECT_EQ(rowNames(), (strs({"..", "secret.txt"})));
            key(Qt::Key_Backspace);
        }
        EXPECT_TRUE(panel->openArchives().isEmpty());
        EXPECT_EQ(panel->currentURL().path(), tree.path("here"));
        EXPECT_TRUE(waitFor([] { return leftovers().isEmpty(); }));
    }
}

TEST_F(ArchiveBrowsingTest, AWrongPasswordThatPassesTheZipCheckIsAskedAgain) {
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
    panel->archivePassword = [&](const QString&, bool wrong) {
        flags.append(wrong);
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    };
    enter("locked.zip");
    EXPECT_EQ(flags, (QList<bool>{false, true}));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
    QFile secret(QFile::decodeName(panel->currentURL().path() + "/secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), QByteArray("classified"));
}

TEST_F(ArchiveBrowsingTest, NonArchivesAndDiskImages) {
    tree.create({"fake.zip=this is plain text", "disc.iso=not opened here", "Mixed.TAR.GZ=junk"});
    open(tree.path());

    openRow("disc.iso");
    EXPECT_EQ(desktopOpened, QList<Location>{Location::local(tree.path("disc.iso"))});
    EXPECT_FALSE(panel->isLoading());

    for (const char* name : {"fake.zip", "Mixed.TAR.GZ"}) {
        SCOPED_TRACE(name);
        alerts.clear();
        openRow(name);
        ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); }, 20000));
        const QString prefix = QStringLiteral("Cannot open \u201C") + QString::fromUtf8(name) +
                               QStringLiteral("\u201D|");
        ASSERT_TRUE(alerts[0].startsWith(prefix)) << alerts[0].toStdString();
        // The tool's own complaint is the informative text.
        EXPECT_GT(alerts[0].size(), prefix.size());
        EXPECT_TRUE(panel->openArchives().isEmpty());
        EXPECT_EQ(panel->currentURL().path(), tree.path());
        EXPECT_TRUE(leftovers().isEmpty());
    }
    EXPECT_EQ(desktopOpened.size(), 1);
}

TEST_F(ArchiveBrowsingTest, ClosingThePanelDeletesEveryOpenCopy) {
    tree.create({"pack/f=1"});
    pack(tree, "pack", {"f"}, "one.7z");
    open(tree.path());
    enter("one.7z");
    ASSERT_EQ(leftovers().size(), 1);
    panel.reset();
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ArchiveBrowsingTest, TheStatusLineReadsTheArchiveWhileItIsOpened) {
    tree.create({"src/secret.txt=classified", "here/"});
    makeEncrypted(tree.path("here/locked.zip"), tree.path("src"), {"secret.txt"}, "pw", "zip");
    open(tree.path("here"));
    const QString idle = panel->statusText();
    QString whilePrompting;
    // The worker waits for the answer, so the loading indicator has all the
    // time it needs to appear.
    panel->archivePassword = [&](const QString&, bool) -> std::optional<QString> {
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
    EXPECT_EQ(panel->statusText().section(dash, 0, -2), idle.section(dash, 0, -2))
        << panel->statusText().toStdString();
}

TEST_F(ArchiveBrowsingTest, APanelRestartedInsideAnArchiveOpensItsFolder) {
    tree.create({"pack/f=1", "at/"});
    pack(tree, "pack", {"f"}, "at/a.tar.bz2");
    open(tree.path("at"));
    enter("a.tar.bz2");
    panel.reset();
    PanelViewController again(QStringLiteral("left"));
    EXPECT_EQ(again.currentURL().path(), tree.path("at"));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ArchiveBrowsingTest, AnotherInstanceLaunchingLeavesAnOpenArchiveAlone) {
    tree.create({"pack/sub/f=1"});
    pack(tree, "pack", {"sub"}, "x.zip");
    open(tree.path());
    enter("x.zip");
    openRow("sub");
    const QByteArray inside = panel->currentURL().path();
    ASSERT_TRUE(existsAt(inside + "/f"));

    // The real program, as a second instance: it cleans up at launch.
    QProcess second;
    second.start(QStringLiteral(QUORVANE_EXECUTABLE),
                 {QStringLiteral("--snapshot"), QFile::decodeName(tree.path("second.png"))});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_TRUE(tree.exists("second.png"));

    EXPECT_TRUE(existsAt(inside + "/f"));
    panel->reload();
    EXPECT_EQ(panel->currentURL().path(), inside);
    EXPECT_EQ(pathText(), top() + QStringLiteral("/x.zip:/sub"));
    EXPECT_EQ(rowNames(), (strs({"..", "f"})));
    ASSERT_NE(notice(), nullptr);
    EXPECT_FALSE(notice()->isVisible());
}

TEST_F(ArchiveBrowsingTest, ACopyDeletedUnderThePanelLandsOnTheArchivesFolderAndSaysSo) {
    struct Case {
        const char* name;
        bool nested;
    };
    const Case cases[] = {
        {"the copy of the archive the panel is in", false},
        {"every copy, from inside a nested archive", true},
    };
    tree.create({"pack/inner/docs/readme=inside", "pack/outer/sub/note=hi", "elsewhere/"});
    pack(tree, "pack/inner", {"docs"}, "pack/outer/inner.tar");
    pack(tree, "pack/outer", {"sub", "inner.tar"}, "x.zip");
    open(tree.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter("x.zip");
        if (c.nested) {
            enter("inner.tar");
            openRow("docs");
        } else {
            openRow("sub");
        }
        // Deleted by something outside the program (a cleaner of temporary
        // files, another program).
        const QByteArray root = panel->openArchives().first().root.path();
        removeTree(c.nested ? Archiver::temporaryFolder() : PathNames::standardized(root + "/.."));

        ASSERT_TRUE(waitFor([&] { return panel->currentURL().path() == tree.path(); }))
            << panel->currentURL().path().constData();
        EXPECT_EQ(cursorName(), QByteArray("x.zip"));
        EXPECT_EQ(pathText(), top());
        EXPECT_TRUE(panel->openArchives().isEmpty());
        const QString said = QStringLiteral("The unpacked copy of \u201C") + top() +
                             QStringLiteral("/x.zip\u201D went away; showing \u201C") + top() +
                             QStringLiteral("\u201D");
        ASSERT_NE(notice(), nullptr);
        EXPECT_TRUE(notice()->isVisible());
        EXPECT_EQ(notice()->text(), said);
        for (const Location& entry : panel->backHistory())
            EXPECT_FALSE(entry.path().startsWith(Archiver::temporaryFolder()))
                << entry.path().data();
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();

        // Reopening works, and going anywhere ends the notice.
        enter("x.zip");
        EXPECT_FALSE(notice()->isVisible());
        key(Qt::Key_Backspace);
        EXPECT_TRUE(leftovers().isEmpty());
    }
}
