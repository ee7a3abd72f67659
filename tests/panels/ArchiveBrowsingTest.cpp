// Browsing archives through a panel's widgets: the path field and the notice
// bar, the keys, and a second instance of the program.
#include "ArchiveBrowsingFixture.h"
#include "PanelFixture.h"
#include "Printers.h"

#include "archives/ArchiveTestSupport.h"
#include "archives/Archiver.h"
#include "archives/TarBytes.h"
#include "base/PathNames.h"
#include "panels/PanelModel.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>

#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace {
// Adds readings of the real widgets to the shared fixture, so that a test can compare the
// controller's state with what is on screen.
class ArchiveBrowsingTest : public ArchiveBrowsingFixture<PanelTest> {
protected:
    QString pathText() const { return view->pathField()->text(); }
    // The bar in which the panel announces that it moved by itself.
    QLabel* notice() const { return view->findChild<QLabel*>(QStringLiteral("notice")); }
};

// Takes the raw bytes of the name, and with lstat a symbolic link counts as existing even when its
// target is gone. Any error reads as "not there".
bool existsAt(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}
} // namespace

TEST_F(ArchiveBrowsingTest, NestedArchivesReadAsPathsAndGoingUpLeavesNothingBehind) {
    tree.create({"pack/inner/docs/readme=inside", "pack/outer/sub/note=hi", "elsewhere/"});
    // The inner archive has to be packed first, because the next call takes it in as a member of
    // x.zip.
    pack(tree, "pack/inner", {"docs"}, "pack/outer/inner.tar");
    pack(tree, "pack/outer", {"sub", "inner.tar"}, "x.zip");
    open(tree.path());

    enter("x.zip");
    EXPECT_EQ(pathText(), top() + QStringLiteral("/x.zip:/"));
    EXPECT_EQ(rowNames(), (strs({"..", "sub", "inner.tar"})));
    // Kept as a value, since it is compared again after the panel has moved on into the nested
    // archive.
    const QByteArray outerRoot = panel->openArchives().first().root.path();
    EXPECT_EQ(PathNames::lastComponent(outerRoot), QByteArray("x.zip"));
    EXPECT_TRUE(outerRoot.startsWith(Archiver::temporaryFolder() + '/'));
    // The stored tab points at the folder holding the archive, never inside it.
    EXPECT_EQ(panel->tabs()[panel->tabIndex()].url.path(), tree.path());

    openRow("sub");
    EXPECT_EQ(pathText(), top() + QStringLiteral("/x.zip:/sub"));
    key(Qt::Key_Backspace);
    // Going up puts the cursor on the folder just left, inside an archive as anywhere else.
    EXPECT_EQ(cursorName(), QByteArray("sub"));

    enter("inner.tar");
    ASSERT_EQ(panel->openArchives().size(), 2);
    // The nested archive's source is a file within the outer copy, so the outer copy has to stay
    // for as long as the inner one is open.
    EXPECT_EQ(panel->openArchives()[1].source.path(), outerRoot + "/inner.tar");
    EXPECT_EQ(pathText(), top() + QStringLiteral("/x.zip:/inner.tar:/"));
    openRow("docs");
    EXPECT_EQ(pathText(), top() + QStringLiteral("/x.zip:/inner.tar:/docs"));
    EXPECT_EQ(rowNames(), (strs({"..", "readme"})));
    // One private folder for each open archive: x.zip and inner.tar.
    EXPECT_EQ(leftovers().size(), 2);

    // The first Backspace goes from docs to the root of inner.tar, the second leaves that archive
    // for the root of x.zip. Only the inner copy is deleted.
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
    // The loop above would also pass on an empty history; this shows that entries outside the
    // copies were kept.
    EXPECT_TRUE(panel->backHistory().contains(Location::local(tree.path())));
}

TEST_F(ArchiveBrowsingTest, GoingElsewhereFromDeepInsideLeavesEveryArchive) {
    tree.create({"pack/inner/f=1", "pack/outer/", "elsewhere/"});
    pack(tree, "pack/inner", {"f"}, "pack/outer/inner.tar.gz");
    pack(tree, "pack/outer", {"inner.tar.gz"}, "x.tar.xz");
    open(tree.path());
    enter("x.tar.xz");
    enter("inner.tar.gz");
    // One jump out of two levels: both archives have to be closed, not just the innermost, and
    // their copies are gone when the call returns.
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
    // A byte that is not valid UTF-8, a leading dash that a command-line tool could take for an
    // option, and a line break.
    const QByteArrayList names = {"caf\xe9.zip", "-dash.tar", "new\nline.tgz"};
    for (const QByteArray& name : names)
        pack(tree, "pack", {"f"}, "at/" + name);
    open(tree.path("at"));
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        enter(name.constData());
        // Compared as bytes: the root of the copy keeps the archive's exact name, even where it
        // cannot be decoded.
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
    // The files are spread over 20 folders: i = 25 becomes d5/file25. Together they hold 4.2
    // million bytes.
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
    // Something must have been unpacked by now, or the removal checked below would prove nothing.
    ASSERT_FALSE(leftovers().isEmpty());
    key(Qt::Key_Escape);
    EXPECT_FALSE(panel->isLoading());
    EXPECT_FALSE(panel->statusText().startsWith(QStringLiteral("Reading")));
    EXPECT_EQ(panel->currentURL().path(), tree.path("big"));
    EXPECT_EQ(rowNames(), before);
    // The worker may still be winding down; the copy goes when it has.
    EXPECT_TRUE(waitFor([] { return leftovers().isEmpty(); }, 20000))
        << leftovers().join(' ').toStdString();
    // Runs the event loop a little longer, so that a late result of the cancelled unpacking would
    // have its chance to move the panel or raise an alert.
    QTest::qWait(300);
    EXPECT_TRUE(panel->openArchives().isEmpty());
    EXPECT_EQ(panel->currentURL().path(), tree.path("big"));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(ArchiveBrowsingTest, AnotherInstanceLaunchingLeavesAnOpenArchiveAlone) {
    tree.create({"pack/sub/f=1"});
    pack(tree, "pack", {"sub"}, "x.zip");
    open(tree.path());
    enter("x.zip");
    openRow("sub");
    const QByteArray inside = panel->currentURL().path();
    // Makes sure that the file is there before the second instance runs; the same check afterwards
    // is then meaningful.
    ASSERT_TRUE(existsAt(inside + "/f"));

    // The real program, as a second instance: it cleans up at launch.
    QProcess second;
    second.start(QStringLiteral(QUORVANE_EXECUTABLE),
                 {QStringLiteral("--snapshot"), QFile::decodeName(tree.path("second.png"))});
    // This blocks until the second program has ended, so its cleaning is over when the checks on
    // the copy begin.
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_TRUE(tree.exists("second.png"));

    EXPECT_TRUE(existsAt(inside + "/f"));
    // Makes the panel read the folder again; without it the rows could still be those from before
    // the launch.
    panel->reload();
    EXPECT_EQ(panel->currentURL().path(), inside);
    EXPECT_EQ(pathText(), top() + QStringLiteral("/x.zip:/sub"));
    EXPECT_EQ(rowNames(), (strs({"..", "f"})));
    ASSERT_NE(notice(), nullptr);
    // A visible notice would mean that the panel had moved by itself.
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
    // Both cases share the panel and the tree, so each has to end in the folder that holds x.zip.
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
        // The root is the private folder plus the archive's name, so "/.." names the private
        // folder of x.zip. The nested case deletes the whole temporary folder with both copies,
        // and reopening below has to work without it.
        removeTree(c.nested ? Archiver::temporaryFolder() : PathNames::standardized(root + "/.."));

        // No key is pressed and nothing is reloaded: the panel has to notice the loss by itself.
        ASSERT_TRUE(waitFor([&] { return panel->currentURL().path() == tree.path(); }))
            << panel->currentURL().path().constData();
        // In the nested case too the cursor is on x.zip, not inner.tar: the outer copy is gone as
        // well, so the panel falls back to the first real folder.
        EXPECT_EQ(cursorName(), QByteArray("x.zip"));
        EXPECT_EQ(pathText(), top());
        EXPECT_TRUE(panel->openArchives().isEmpty());
        // The notice names the outermost archive by its own path, never by that of the copy, and
        // reads the same in both cases.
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

TEST_F(ArchiveBrowsingTest, TheQuickFilterWorksInsideAnArchiveAndGoesWithIt) {
    tree.create({"pack/keep.txt=1", "pack/skip.md=2", "pack/keep2.txt=3"});
    pack(tree, "pack", {"keep.txt", "skip.md", "keep2.txt"}, "x.tar.gz");
    open(tree.path());
    enter("x.tar.gz");
    // The pattern is in upper case and the names in lower case: the filter ignores case.
    panel->setFilter(QStringLiteral("*.TXT"));
    EXPECT_EQ(rowNames(), (strs({"..", "keep.txt", "keep2.txt"})));
    // The ".." row stays visible but is not counted, so three files with one hidden read as "2 of
    // 3".
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("2 of 3 shown")))
        << panel->statusText().toStdString();
    key(Qt::Key_Backspace);
    ASSERT_EQ(panel->currentURL().path(), tree.path());
    // The filter ends with the archive. Had it stayed, "*.TXT" would not match x.tar.gz, the row
    // on which the cursor has to land.
    EXPECT_TRUE(panel->filterText().isEmpty());
    EXPECT_EQ(cursorName(), QByteArray("x.tar.gz"));
    EXPECT_TRUE(panel->openArchives().isEmpty());
}
