/*
 * Runs the window's pack and unpack commands on real archives in a temporary tree. Each test
 * queues its dialog answers in an AlertScript, performs the command, waits for the background jobs
 * and then checks the dialogs shown, the files on disk and the panels. An entry in the script's
 * `seen` list is the message and the informative text joined by "|", and the length of that list
 * shows whether an unexpected question or error came up. Some archives are made with command-line
 * tools, so that unpacking is also tested on input the window did not write.
 */
#include "AlertScript.h"
#include "WindowFixture.h"

#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "tasks/TaskContext.h"
#include "window/ui/MainWindowController.h"
#include "window/ui/PackCommands.h"

#include <QTest>

#include <dirent.h>

#include <gtest/gtest.h>

// These two stand outside the unnamed namespace because gtest finds them by argument-dependent
// lookup, which for QString searches the global namespace and does not follow into an unnamed one.
inline std::ostream& operator<<(std::ostream& out, const QString& text) {
    return out << text.toStdString();
}
inline std::ostream& operator<<(std::ostream& out, const QStringList& texts) {
    return out << texts.join(QLatin1Char('\n')).toStdString();
}

namespace {
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Names in a folder that begin with `prefix`.
QByteArrayList namesStartingWith(const QByteArray& folder, const QByteArray& prefix) {
    QByteArrayList names;
    // A folder that cannot be opened gives an empty list, the same as a folder without a match.
    if (DIR* dir = opendir(folder.constData())) {
        while (const dirent* entry = readdir(dir)) {
            // Compares raw bytes and includes hidden names, which the searches for staging folders
            // rely on. The prefix "." also matches the entries "." and "..".
            if (QByteArray(entry->d_name).startsWith(prefix))
                names << entry->d_name;
        }
        closedir(dir);
    }
    return names;
}

// An encrypted zip of `names` in `folder`, the password on standard input.
void makeEncryptedZip(const QByteArray& archive, const QByteArray& folder,
                      const QByteArrayList& names, const QByteArray& password) {
    TaskContext context;
    // A bare -p makes 7zz ask for the password, and it is given twice, to enter and to confirm it.
    // The "--" ends the switches, so a name starting with a dash is still taken as a name.
    context.run("/usr/bin/7zz",
                QByteArrayList{"a", "-tzip", "-p", "-bso0", "-bsp0", archive, "--"} + names, {},
                folder, password + '\n' + password + '\n');
}
} // namespace

using PackCommandsTest = WindowTest;

TEST_F(PackCommandsTest, ProposedArchiveNames) {
    struct Row {
        std::initializer_list<const char*> marked;
        const char* cursor;
        const char* title;
        const char* proposed; // in the right panel's folder
    };
    // A single item lends its own name, with the extension replaced: notes.txt gives notes.zip.
    // Several marked items take the name of the folder that holds them: three items in work give
    // work.zip. Without marks the cursor item is packed.
    const Row rows[] = {
        {{}, "notes.txt", "Pack “notes.txt” into archive:", "notes.zip"},
        {{}, "docs", "Pack “docs” into archive:", "docs.zip"},
        {{"notes.txt", "docs", "more.md"}, "notes.txt", "Pack 3 items into archive:", "work.zip"},
    };
    tree.create({"work/notes.txt", "work/more.md", "work/docs/"});
    open("work", "right");
    for (const Row& row : rows) {
        // Marks take precedence over the cursor, so those of an earlier row must not carry over
        // into the next.
        window->left()->unmarkAll();
        markInLeft(row.marked);
        cursorOn(window->left(), row.cursor);
        AlertScript script;
        script.press(u("Cancel"));
        ASSERT_TRUE(perform("packFiles"));
        ASSERT_EQ(script.forms.size(), 1);
        EXPECT_EQ(script.forms[0].message, u(row.title));
        EXPECT_EQ(
            script.forms[0].informativeText,
            u("The extension picks the format: .zip  .tar.gz  .tgz  .tar.bz2  .tar.xz  .7z  .tar"));
        // The proposal lies in the other panel's folder, although the items come from the left
        // one.
        EXPECT_EQ(script.fieldTexts[0], QString::fromUtf8(tree.path("right/") + row.proposed));
        // Cancel must not have queued a job.
        EXPECT_EQ(center.jobCount(), 0);
    }
}

// The format check is on the lower-cased name; an unknown one is refused
// before anything is written.
TEST_F(PackCommandsTest, FormatCheck) {
    tree.create({"left/a.txt=A"});
    open();
    cursorOn(window->left(), "a.txt");
    {
        AlertScript script;
        // Two answers: the path for the pack dialog, then OK for the refusal that follows it.
        script.type(QString::fromUtf8(tree.path("right/archive.rar")), u("Pack")).press(u("OK"));
        ASSERT_TRUE(perform("packFiles"));
        ASSERT_EQ(script.seen.size(), 2);
        EXPECT_EQ(script.seen[1], u("Unknown archive type|Use one of: .zip  .tar.gz  .tgz  "
                                    ".tar.bz2  .tar.xz  .7z  .tar"));
        EXPECT_EQ(center.jobCount(), 0);
        EXPECT_FALSE(exists("right/archive.rar"));
    }
    {
        AlertScript script;
        // Upper case passes the check, and the archive keeps the name as typed.
        script.type(QString::fromUtf8(tree.path("right/archive.TAR.GZ")), u("Pack"));
        ASSERT_TRUE(perform("packFiles"));
        ASSERT_TRUE(waitForJobs());
        // One dialog, the pack dialog itself: neither a refusal nor an error followed.
        EXPECT_EQ(script.seen.size(), 1) << script.seen;
        EXPECT_TRUE(exists("right/archive.TAR.GZ"));
    }
    // The same name again asks before replacing.
    {
        // Relies on the archive written by the block above, so the order of the two blocks
        // matters.
        AlertScript script;
        script.type(QString::fromUtf8(tree.path("right/archive.TAR.GZ")), u("Pack"))
            .press(u("Cancel"));
        ASSERT_TRUE(perform("packFiles"));
        ASSERT_EQ(script.forms.size(), 2);
        EXPECT_EQ(script.seen[1],
                  u("Replace “archive.TAR.GZ”?|An archive with this name already exists."));
        EXPECT_EQ(script.forms[1].style, AlertForm::Style::critical);
        // The first button is the one that replaces the file, and it is marked destructive.
        EXPECT_TRUE(script.forms[1].buttonExtra(0).destructive);
        EXPECT_EQ(center.jobCount(), 0);
    }
}

// Pack from the left panel into the right one, unpack from there into a new
// folder: names and contents come back, the cursor lands on the new archive,
// and no staging or partial file is left anywhere.
TEST_F(PackCommandsTest, PackAndUnpackRoundTrip) {
    for (const char* extension : {".zip", ".tar.gz", ".7z"}) {
        // The name -dash.txt would be read as an option by a command-line tool that gets it
        // unguarded; the subfolder checks that nested paths come back.
        tree.create({"left/a.txt=alpha", "left/-dash.txt=dash", "left/sub/inner.txt=inner"});
        open();
        window->left()->markAll();
        const QByteArray archive = QByteArray("round") + extension;
        {
            AlertScript script;
            script.type(QString::fromUtf8(tree.path("right/") + archive), u("Pack"));
            ASSERT_TRUE(perform("packFiles"));
            ASSERT_TRUE(waitForJobs());
            EXPECT_EQ(script.seen.size(), 1) << script.seen;
        }
        ASSERT_TRUE(exists("right/" + archive)) << extension;
        // A finished pack clears the marks of the items it packed.
        EXPECT_TRUE(window->left()->model()->marks().isEmpty());
        ASSERT_TRUE(window->right()->cursorItem());
        EXPECT_EQ(window->right()->cursorItem()->name, archive);

        // Moves the work to the right panel, which makes it the source; the relative target typed
        // below therefore becomes right/out/deeper.
        cursorOn(window->right(), archive.constData());
        {
            AlertScript script;
            // Relative to the right (source) panel's folder.
            script.type(u("out/deeper"), u("Unpack"));
            ASSERT_TRUE(perform("unpackFiles"));
            ASSERT_TRUE(waitForJobs());
            EXPECT_EQ(script.seen.size(), 1) << script.seen;
            EXPECT_EQ(script.forms[0].message,
                      u("Unpack “") + QString::fromUtf8(archive) + u("” to:"));
        }
        EXPECT_EQ(read("right/out/deeper/a.txt"), "alpha") << extension;
        EXPECT_EQ(read("right/out/deeper/-dash.txt"), "dash");
        EXPECT_EQ(read("right/out/deeper/sub/inner.txt"), "inner");
        EXPECT_TRUE(namesStartingWith(tree.path("right/out/deeper"), ".unpack-").isEmpty());
        EXPECT_TRUE(namesStartingWith(tree.path("right"), ".partial").isEmpty());
        // A partial archive may carry the marker as a suffix behind another name, which the prefix
        // search above would miss, so the hidden names are checked for their ending too.
        for (const QByteArray& name : namesStartingWith(tree.path("right"), "."))
            EXPECT_FALSE(name.endsWith(".partial")) << "partial archive left: " << name.constData();
        // The window goes before the folder its right panel shows is removed; the next extension
        // then starts with a new window and an empty target.
        window.reset();
        removeTree(tree.path("right"));
        tree.create({"right/"});
    }
}

// Two encrypted archives with one password: asked once, the second opens
// with the remembered password. Then a cancelled password question skips
// its archive without an error line and without a staging folder.
TEST_F(PackCommandsTest, EncryptedArchivesShareOnePasswordAskedOnce) {
    tree.create({"src/one.txt=one", "src/two.txt=two"});
    makeEncryptedZip(tree.path("left/e1.zip"), tree.path("src"), {"one.txt"}, "sesame");
    makeEncryptedZip(tree.path("left/e2.zip"), tree.path("src"), {"two.txt"}, "sesame");
    open();
    markInLeft({"e1.zip", "e2.zip"});
    {
        AlertScript script;
        // Three answers: the target folder, a wrong password, then the right one. e2.zip must not
        // add a fourth dialog, so a count of three proves that the password was reused.
        script.press(u("Unpack")).type(u("wrong"), u("Unpack")).type(u("sesame"), u("Unpack"));
        ASSERT_TRUE(perform("unpackFiles"));
        ASSERT_TRUE(waitForJobs());
        // True once the queued answers have been used up, so both password questions were really
        // asked.
        EXPECT_TRUE(script.done());
        ASSERT_EQ(script.seen.size(), 3) << script.seen;
        EXPECT_EQ(script.seen[0],
                  u("Unpack 2 items to:|The folder is created if it does not exist."));
        EXPECT_EQ(script.seen[1],
                  u("“e1.zip” is password-protected|Enter the password to extract it."));
        EXPECT_EQ(script.seen[2],
                  u("“e1.zip” is password-protected|That password is wrong. Try again."));
    }
    EXPECT_EQ(read("right/one.txt"), "one");
    EXPECT_EQ(read("right/two.txt"), "two");

    // Empties the target, so that the later check for a missing one.txt speaks about the second
    // run and not about files left from the first.
    removeTree(tree.path("right"));
    tree.create({"right/"});
    markInLeft({"e1.zip", "e2.zip"});
    {
        AlertScript script;
        // Two cancels are needed because the password is remembered within one unpack command
        // only: this second run asks again, once for each archive.
        script.press(u("Unpack")).press(u("Cancel")).press(u("Cancel"));
        ASSERT_TRUE(perform("unpackFiles"));
        ASSERT_TRUE(waitForJobs());
        // Gives a late error dialog time to appear; counting at once could miss it.
        QTest::qWait(200);
        EXPECT_EQ(script.seen.size(), 3) << script.seen; // no error report follows
    }
    EXPECT_FALSE(exists("right/one.txt"));
    EXPECT_TRUE(namesStartingWith(tree.path("right"), ".unpack-").isEmpty());
}

// What comes out of an archive goes into place through a move job, which
// asks before replacing an item of the same name.
TEST_F(PackCommandsTest, UnpackingOverAnExistingNameAsks) {
    tree.create({"src/same.txt=from archive", "src/fresh.txt=fresh", "right/same.txt=mine"});
    TaskContext context;
    // With -a, bsdtar picks the format from the archive's extension. The entries are stored as
    // ./same.txt and ./fresh.txt, and the leading "./" must not hide the clash with the existing
    // same.txt.
    context.run("/usr/bin/bsdtar", {"-a", "-c", "-f", tree.path("left/pack.zip"), "-C",
                                    tree.path("src"), "./same.txt", "./fresh.txt"});
    open();
    cursorOn(window->left(), "pack.zip");
    AlertScript script;
    script.press(u("Unpack")).press(u("Skip"));
    ASSERT_TRUE(perform("unpackFiles"));
    ASSERT_TRUE(waitForJobs());
    // The question comes from the move job that follows the extraction, so it may not have been
    // answered when the first wait ends. The second wait below lets that job finish after Skip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.done(); }, 10000)) << script.seen;
    ASSERT_TRUE(waitForJobs());
    ASSERT_EQ(script.seen.size(), 2) << script.seen;
    EXPECT_TRUE(script.seen[1].startsWith(u("“same.txt” already exists|"))) << script.seen[1];
    // Skip concerns the one clashing item: the old file keeps its content while fresh.txt still
    // arrives.
    EXPECT_EQ(read("right/same.txt"), "mine");
    EXPECT_EQ(read("right/fresh.txt"), "fresh");
    EXPECT_TRUE(namesStartingWith(tree.path("right"), ".unpack-").isEmpty());
}

TEST_F(PackCommandsTest, UnpackWithOnlyFoldersDoesNothing) {
    tree.create({"left/d1/", "left/d2/"});
    open();
    markInLeft({"d1", "d2"});
    // Nothing is queued; the script is here to record a dialog if one should come up.
    AlertScript script;
    ASSERT_TRUE(perform("unpackFiles"));
    // The absence of a dialog can only be checked after some time in the event loop.
    QTest::qWait(100);
    EXPECT_TRUE(script.seen.isEmpty()) << script.seen;
    EXPECT_EQ(center.jobCount(), 0);
}

// A file that is no archive gives one error line naming it, and leaves no
// staging folder behind.
TEST_F(PackCommandsTest, UnpackingSomethingThatIsNoArchiveReportsIt) {
    tree.create({"left/bad.zip=this is not a zip file"});
    open();
    cursorOn(window->left(), "bad.zip");
    AlertScript script;
    // Unpack starts the job, and OK closes the report that comes after it.
    script.press(u("Unpack")).press(u("OK"));
    ASSERT_TRUE(perform("unpackFiles"));
    ASSERT_TRUE(waitForJobs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.done(); }, 10000)) << script.seen;
    ASSERT_EQ(script.seen.size(), 2) << script.seen;
    EXPECT_TRUE(script.seen[1].startsWith(u("Unpacking “bad.zip”: 1 problem|bad.zip: ")))
        << script.seen[1];
    EXPECT_TRUE(namesStartingWith(tree.path("right"), ".unpack-").isEmpty());
    // Only the parent entry is listed: the failed unpack put nothing into the target, and the
    // panel shows that.
    EXPECT_EQ(rows(window->right()), QStringList{u("..")});
}
