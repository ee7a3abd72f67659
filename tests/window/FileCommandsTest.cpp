/*
 * Drives the file commands of the two-panel window from the command to the result on disk. A
 * typical test lays out a tree, opens the window, puts the cursor or marks on items, performs a
 * command by name and waits for its jobs, then checks the files, the panels and the alerts. The
 * answers are queued in an AlertScript before the command runs, because the alerts come up while
 * it runs; the script also records what was shown. A few tests call the naming and enabling rules
 * directly, without a window.
 */
#include "AlertScript.h"
#include "QtPrint.h"
#include "WindowFixture.h"

#include "archives/Archiver.h"
#include "base/Error.h"
#include "kit/TestEnvironment.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ui/InPlaceRename.h"
#include "panels/ui/PanelFilterField.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelView.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "tasks/TaskContext.h"
#include "window/CommandRules.h"
#include "window/ui/FileCommands.h"
#include "window/ui/MainWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Texts in failure messages.
inline std::ostream& operator<<(std::ostream& out, const QString& text) {
    return out << text.toStdString();
}
inline std::ostream& operator<<(std::ostream& out, const QStringList& texts) {
    return out << texts.join(QLatin1Char('|')).toStdString();
}

namespace {
// Decodes as UTF-8 because the expected texts hold curly quotes, which a Latin-1 conversion would
// garble.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Ends in "/" so that a test can append an item's name directly.
QString trashFolder() {
    return QDir::homePath() + QStringLiteral("/.local/share/Trash/files/");
}
} // namespace

using FileCommandsTest = WindowTest;

TEST_F(FileCommandsTest, CopyAsksWithTheOtherFolderAndCopiesTheMarkedItems) {
    tree.create({"left/a.txt=A", "left/b.txt=B", "left/c.txt=C"});
    open();
    // c.txt stays unmarked, so its absence on the right shows that only the marks are copied.
    markInLeft({"a.txt", "b.txt"});
    AlertScript script;
    script.press(u("Copy"));
    ASSERT_TRUE(perform("copyFiles"));
    ASSERT_TRUE(waitForJobs());

    ASSERT_EQ(script.forms.size(), 1) << script.seen.join(u("\n"));
    const AlertForm& dialog = script.forms.first();
    EXPECT_EQ(dialog.message, u("Copy 2 items to:"));
    EXPECT_EQ(dialog.informativeText, u("Enter a folder, or a new name for a single item."));
    QStringList buttons;
    for (const QString& title : dialog.buttons)
        buttons << title;
    EXPECT_EQ(buttons, (QStringList{u("Copy"), u("Cancel"), u("F2 Queue")}));
    // The proposal is the other panel's folder with a "/" at its end, which makes the answer mean
    // a folder and not a new name.
    EXPECT_EQ(script.fieldTexts.first(), QString::fromUtf8(tree.path("right")) + u("/"));

    EXPECT_EQ(read("right/a.txt"), "A");
    EXPECT_EQ(read("right/b.txt"), "B");
    EXPECT_FALSE(exists("right/c.txt"));
    EXPECT_TRUE(exists("left/a.txt"));
    // A copy that ran drops the marks of its items; compare the cancelled copy below, which keeps
    // them.
    EXPECT_TRUE(window->left()->model()->marks().isEmpty());
    EXPECT_TRUE(rows(window->right()).contains(u("a.txt"))) << rows(window->right());
}

TEST_F(FileCommandsTest, CopyWithAQuickFilterTakesOnlyTheMarkedRowsItShows) {
    tree.create({"left/a.txt=A", "left/b.txt=B", "left/c.md=C", "left/d.md=D"});
    open();
    // Marked before the filter is typed: "txt" then hides c.md, but its mark lives on in the
    // model.
    markInLeft({"c.md"});
    PanelView* left = window->view(window->left());
    window->left()->beginFilter();
    QTest::keyClicks(left->filterField(), u("txt"));
    // Marks only the rows the filter shows, a.txt and b.txt. With the hidden c.md three items are
    // marked, yet the dialog must count 2.
    ASSERT_TRUE(perform("markAll"));
    AlertScript script;
    script.press(u("Copy"));
    ASSERT_TRUE(perform("copyFiles"));
    ASSERT_TRUE(waitForJobs());

    ASSERT_EQ(script.forms.size(), 1) << script.seen.join(u("\n"));
    EXPECT_EQ(script.forms.first().message, u("Copy 2 items to:"));
    EXPECT_EQ(read("right/a.txt"), "A");
    EXPECT_EQ(read("right/b.txt"), "B");
    EXPECT_FALSE(exists("right/c.md"));
    EXPECT_FALSE(exists("right/d.md"));
    // The hidden mark was not acted on, nor dropped with the copied ones.
    EXPECT_EQ(window->left()->model()->marks(), QSet<QByteArray>{"c.md"});
}

TEST_F(FileCommandsTest, MoveOfTheCursorItemTitlesItByName) {
    tree.create({"left/a.txt=A"});
    open();
    cursorOn(window->left(), "a.txt");
    AlertScript script;
    script.press(u("Move"));
    ASSERT_TRUE(perform("moveFiles"));
    ASSERT_TRUE(waitForJobs());
    // value(0) gives an empty form when no dialog came up, so the test fails here with a readable
    // message where first() would be invalid on an empty list.
    EXPECT_EQ(script.forms.value(0).message, u("Move “a.txt” to:"));
    EXPECT_EQ(read("right/a.txt"), "A");
    EXPECT_FALSE(exists("left/a.txt"));
    EXPECT_FALSE(rows(window->left()).contains(u("a.txt")));
}

// What a typed destination means: relative answers lie in the source panel's
// folder (never the target's), "~" is home, and a trailing "/" makes a folder
// for a single item.
TEST_F(FileCommandsTest, TypedDestinations) {
    struct Row {
        const char* typed;
        QByteArray expected; // relative to the tree, "~/" for home
    };
    // The rows share one tree and one window, so each destination has to be new; a repeated one
    // would raise a conflict question that the script has no answer for. The second row also needs
    // its missing parent folders to be made.
    const Row rows[] = {
        {"renamed.txt", "left/renamed.txt"},
        {"sub/deeper/renamed.txt", "left/sub/deeper/renamed.txt"},
        {"newfolder/", "left/newfolder/a.txt"},
        {"~/athome.txt", "~/athome.txt"},
        {"~/homefolder/", "~/homefolder/a.txt"},
    };
    tree.create({"left/a.txt=A"});
    open();
    for (const Row& row : rows) {
        cursorOn(window->left(), "a.txt");
        AlertScript script;
        script.type(u(row.typed), u("Copy"));
        ASSERT_TRUE(perform("copyFiles"));
        ASSERT_TRUE(waitForJobs());
        // mid(1) drops only the "~" and keeps the slash: "~/athome.txt" becomes the home folder
        // followed by "/athome.txt".
        const QByteArray path = row.expected.startsWith("~/")
                                    ? QFile::encodeName(QDir::homePath()) + row.expected.mid(1)
                                    : tree.path(row.expected);
        QFile copy(QFile::decodeName(path));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << row.typed << " -> " << path.constData();
        EXPECT_EQ(copy.readAll(), QByteArray("A")) << row.typed;
    }
    EXPECT_FALSE(exists("right/renamed.txt"));
    // Would exist if "renamed.txt", typed without a trailing slash, had been taken for a folder.
    EXPECT_FALSE(exists("left/renamed.txt/a.txt"));
}

TEST_F(FileCommandsTest, CancelledCopyStartsNothingAndKeepsMarks) {
    tree.create({"left/a.txt=A", "left/b.txt=B"});
    open();
    markInLeft({"a.txt", "b.txt"});
    AlertScript script;
    script.press(u("Cancel"));
    ASSERT_TRUE(perform("copyFiles"));
    // Needs no wait: the dialog is answered within perform, so a job started by mistake would
    // already be counted.
    EXPECT_EQ(center.jobCount(), 0);
    EXPECT_FALSE(exists("right/a.txt"));
    EXPECT_EQ(window->left()->model()->marks().size(), 2);
}

// A real conflicting copy: the first answer with "All" holds for the rest of
// the job, so exactly one question is asked.
TEST_F(FileCommandsTest, OverwriteAllAndSkipAllHoldForTheWholeCopy) {
    const std::pair<const char*, std::string> rows[] = {{"Overwrite All", "new"},
                                                        {"Skip All", "old"}};
    for (const auto& [answer, expected] : rows) {
        // Three names exist on both sides and "only" exists just on the left, so the copy meets
        // three conflicts and one plain file.
        tree.create({"left/x1=new", "left/x2=new", "left/x3=new", "left/only=new", "right/x1=old",
                     "right/x2=old", "right/x3=old"});
        open();
        window->left()->markAll();
        AlertScript script;
        script.press(u("Copy")).press(u(answer));
        ASSERT_TRUE(perform("copyFiles"));
        ASSERT_TRUE(waitForJobs());
        // One entry is the copy dialog and the other the single conflict question. Asking for each
        // file would give 4.
        ASSERT_EQ(script.seen.size(), 2) << script.seen.join(u("\n"));
        EXPECT_TRUE(script.seen[1].startsWith(u("“x1” already exists|"))) << script.seen[1];
        for (const char* name : {"x1", "x2", "x3"})
            EXPECT_EQ(read(QByteArray("right/") + name), expected) << answer << " " << name;
        // Copied under both answers: "Skip All" skips conflicts, not files whose name is free.
        EXPECT_EQ(read("right/only"), "new");
        // The window goes first so that no panel shows the folder while it is removed. The right
        // side must be emptied because "only" now lies there and would be a fourth conflict in the
        // next round.
        window.reset();
        removeTree(tree.path("right"));
        tree.create({"right/"});
    }
}

// The added answers through the real question: the buttons are pressed by
// their titles after the five of the question.
TEST_F(FileCommandsTest, KeepBothAndOverwriteOlderInTheConflictQuestion) {
    // "x1 copy" is taken beforehand, so Keep Both has to go on to "x1 copy 2" and may not
    // overwrite the earlier copy.
    tree.create({"left/x1=new", "right/x1=old", "right/x1 copy=first copy"});
    open();
    cursorOn(window->left(), "x1");
    {
        AlertScript script;
        script.press(u("Copy")).press(u("Keep Both"));
        ASSERT_TRUE(perform("copyFiles"));
        ASSERT_TRUE(waitForJobs());
        ASSERT_EQ(script.seen.size(), 2) << script.seen.join(u("\n"));
    }
    EXPECT_EQ(read("right/x1"), "old");
    EXPECT_EQ(read("right/x1 copy"), "first copy");
    EXPECT_EQ(read("right/x1 copy 2"), "new");

    // The existing file is older: replaced.
    const struct timespec earlier[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    // Sets the access and modification times of right/x1 far back, since both files were written
    // moments apart and their order by age would otherwise be too close to rely on.
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("right/x1").constData(), earlier, 0), 0);
    {
        AlertScript script;
        script.press(u("Copy")).press(u("Overwrite Older"));
        ASSERT_TRUE(perform("copyFiles"));
        ASSERT_TRUE(waitForJobs());
        ASSERT_EQ(script.seen.size(), 2) << script.seen.join(u("\n"));
    }
    EXPECT_EQ(read("right/x1"), "new");
}

TEST_F(FileCommandsTest, PasteIntoTheSameFolderMakesCopyNames) {
    tree.create({"left/a.txt=A", "left/notes=N"});
    open();
    PanelTableView* table = window->view(window->left())->tableView();
    for (const char* name : {"a.txt", "notes"}) {
        cursorOn(window->left(), name);
        // Copied once and pasted twice: the clipboard must survive the first paste. For a.txt the
        // rounds give "a copy.txt" and then "a copy 2.txt".
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        for (int round = 0; round < 2; ++round) {
            QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
            // The first copy has to be on disk before the next paste, because the free name is
            // found by looking at what exists.
            ASSERT_TRUE(waitForJobs());
        }
    }
    EXPECT_EQ(read("left/a copy.txt"), "A");
    EXPECT_EQ(read("left/a copy 2.txt"), "A");
    EXPECT_EQ(read("left/notes copy"), "N");
    EXPECT_EQ(read("left/notes copy 2"), "N");
    EXPECT_TRUE(rows(window->left()).contains(u("a copy 2.txt")));
}

TEST_F(FileCommandsTest, PasteIntoTheOtherFolderKeepsTheName) {
    tree.create({"left/a.txt=A"});
    open();
    cursorOn(window->left(), "a.txt");
    window->left()->copyToClipboard();
    // false asks for a copy and not a move, so the source must still be there afterwards.
    window->paste(window->right(), false);
    ASSERT_TRUE(waitForJobs());
    EXPECT_EQ(read("right/a.txt"), "A");
    EXPECT_TRUE(exists("left/a.txt"));
}

// Paste and Move onto the folder the item is in: no copy name, the engine
// refuses the same path, and nothing changes on disk.
TEST_F(FileCommandsTest, PasteAndMoveOntoItselfIsRefusedByTheEngine) {
    tree.create({"left/a.txt=A"});
    open();
    cursorOn(window->left(), "a.txt");
    window->left()->copyToClipboard();
    AlertScript script;
    ASSERT_TRUE(perform("pasteAndMove"));
    ASSERT_TRUE(waitForJobs());
    // The problem alert may come up only after the job has ended, so waiting for the jobs is not
    // enough.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !script.seen.isEmpty(); }, 10000));
    EXPECT_EQ(script.seen.first(),
              u("Move “a.txt”: 1 problem|a.txt: source and destination are the same"));
    EXPECT_EQ(read("left/a.txt"), "A");
    // The whole listing is compared, so a stray "a copy.txt" would fail the test as well.
    QStringList expected{u(".."), u("a.txt")};
    EXPECT_EQ(rows(window->left()), expected);
}

TEST_F(FileCommandsTest, DuplicateNames) {
    struct Row {
        const char* name;
        // Items in the notation of TempTree: a trailing "/" makes a folder and "->" a symbolic
        // link.
        std::initializer_list<std::string> present;
        const char* expected;
    };
    // The suffix goes before the last dot only, so "archive.tar.gz" gives "archive.tar copy.gz". A
    // leading dot starts no extension, and a folder's name is not split at all: "my.dir" gives
    // "my.dir copy".
    const Row rows[] = {
        {"a.txt", {"d/a.txt"}, "a copy.txt"},
        {"a.txt", {"d/a.txt", "d/a copy.txt"}, "a copy 2.txt"},
        {"a.txt", {"d/a.txt", "d/a copy.txt", "d/a copy 2.txt"}, "a copy 3.txt"},
        {"notes", {"d/notes"}, "notes copy"},
        {"archive.tar.gz", {"d/archive.tar.gz"}, "archive.tar copy.gz"},
        {".profile", {"d/.profile"}, ".profile copy"},
        {"my.dir", {"d/my.dir/"}, "my.dir copy"},
        // A dangling link takes its name too.
        {"a.txt", {"d/a.txt", "d/a copy.txt->nowhere"}, "a copy 2.txt"},
    };
    for (const Row& row : rows) {
        // A new folder for each row, as the result depends on which names are already on disk.
        TempTree folder(row.present);
        const Location copy =
            FileCommands::duplicateName(Location::local(folder.path("d/") + row.name));
        EXPECT_EQ(copy.path(), folder.path("d/") + row.expected) << row.name;
    }
}

TEST_F(FileCommandsTest, NewFolderMakesNestedFoldersAndPutsTheCursorOnTheFirst) {
    tree.create({"left/zz.txt"});
    open();
    {
        AlertScript script;
        script.type(u("a/b/c"), u("Create"));
        ASSERT_TRUE(perform("newFolder"));
        // The script records an alert as its message and its informative text joined by "|"; with
        // no informative text the entry just ends in "|".
        EXPECT_EQ(script.seen.value(0),
                  u("New Folder|Nested paths such as a/b/c are created in one go."));
    }
    QFileInfo deepest(QFile::decodeName(tree.path("left/a/b/c")));
    EXPECT_TRUE(deepest.isDir());
    ASSERT_TRUE(window->left()->cursorItem());
    // The panel lists only the top of the new chain, so the cursor goes to "a" and not to the
    // deepest folder "c".
    EXPECT_EQ(window->left()->cursorItem()->name, QByteArray("a"));

    // An existing folder is no error; a file in the way is.
    AlertScript again;
    // Three answers serve two commands. "a/b" exists already and passes silently, while "zz.txt/x"
    // fails because zz.txt is a file, and its error alert takes the OK. That makes the error the
    // third alert seen.
    again.type(u("a/b"), u("Create")).type(u("zz.txt/x"), u("Create")).press(u("OK"));
    ASSERT_TRUE(perform("newFolder"));
    ASSERT_TRUE(perform("newFolder"));
    ASSERT_EQ(again.seen.size(), 3) << again.seen.join(u("\n"));
    EXPECT_EQ(again.seen[2], u("Cannot create folder|Not a directory"));
}

TEST_F(FileCommandsTest, TrashAsksUnlessConfirmTrashIsOff) {
    tree.create({"left/a.txt=A", "left/b.txt=B"});
    open();
    cursorOn(window->left(), "a.txt");
    {
        AlertScript script;
        script.press(u("Cancel"));
        ASSERT_TRUE(perform("trashFiles"));
        ASSERT_EQ(script.forms.size(), 1);
        EXPECT_EQ(script.seen[0], u("Move “a.txt” to the Trash?|"));
        EXPECT_EQ(script.forms[0].buttons[0], u("Move to Trash"));
        EXPECT_FALSE(script.forms[0].buttonExtra(0).destructive);
        EXPECT_EQ(center.jobCount(), 0);
        EXPECT_TRUE(exists("left/a.txt"));
    }
    Settings::set(Settings::confirmTrash, false, Preferences::standard());
    {
        AlertScript script;
        // No answer is queued, since no question is expected; one that did appear would be listed
        // in script.seen.
        ASSERT_TRUE(perform("trashFiles"));
        ASSERT_TRUE(waitForJobs());
        EXPECT_TRUE(script.seen.isEmpty()) << script.seen.join(u("\n"));
        EXPECT_FALSE(exists("left/a.txt"));
        EXPECT_TRUE(QFileInfo::exists(trashFolder() + u("a.txt")));
    }
    // Deleting for good always asks, also with confirmTrash off.
    cursorOn(window->left(), "b.txt");
    {
        AlertScript script;
        script.press(u("Delete"));
        ASSERT_TRUE(perform("deleteFiles"));
        ASSERT_TRUE(waitForJobs());
        ASSERT_EQ(script.forms.size(), 1);
        EXPECT_EQ(script.seen[0], u("Permanently delete “b.txt”?|This cannot be undone."));
        EXPECT_EQ(script.forms[0].style, AlertForm::Style::critical);
        EXPECT_TRUE(script.forms[0].buttonExtra(0).destructive);
        EXPECT_FALSE(exists("left/b.txt"));
        // The file must not turn up in the trash either, which tells a real deletion from a move
        // there.
        EXPECT_FALSE(QFileInfo::exists(trashFolder() + u("b.txt")));
    }
}

// "Link Here": links hold the absolute path of their target; a name already
// taken is never replaced and is named in the one alert.
TEST_F(FileCommandsTest, LinkHereMakesSymbolicLinksAndReportsTakenNames) {
    // The byte \xe9 alone is not valid UTF-8, so this name survives only if the link is made from
    // raw bytes and never passes through a QString.
    tree.create({"left/a.txt=A", "left/caf\xe9=odd", "left/b.txt=B", "right/b.txt=mine"});
    open();
    AlertScript script;
    script.press(u("OK"));
    window->panelLink({Location::local(tree.path("left/a.txt")),
                       Location::local(tree.path("left/caf\xe9")),
                       Location::local(tree.path("left/b.txt"))},
                      window->right()->currentURL());
    for (const char* name : {"a.txt", "caf\xe9"}) {
        // readlink adds no terminating zero. The buffer starts zeroed and one byte is held back,
        // so the target can be read as a C string.
        char target[4096] = {};
        const QByteArray link = tree.path(QByteArray("right/") + name);
        ASSERT_GT(::readlink(link.constData(), target, sizeof target - 1), 0) << name;
        EXPECT_EQ(QByteArray(target), tree.path(QByteArray("left/") + name));
    }
    EXPECT_EQ(read("right/b.txt"), "mine");
    ASSERT_EQ(script.seen.size(), 1);
    // The reason is built from EEXIST through Error, so the test does not fix the wording of the
    // system's message.
    EXPECT_EQ(script.seen[0], u("Some links could not be made|cannot link \u201Cb.txt\u201D: ") +
                                  Error::posix(EEXIST).description());
    // Four rows: "..", the two new links and the b.txt that was there before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->right()->model()->count() == 4; }));
}

TEST_F(FileCommandsTest, DropsBecomeJobsTitledByTheirItems) {
    tree.create({"left/a.txt=A", "left/b.txt=B", "right/sub/"});
    open();
    // Marks "sub" in the target panel, so that the check for empty marks after the drop has
    // something to prove.
    window->right()->markAll();
    const QList<Location> dropped{Location::local(tree.path("left/a.txt")),
                                  Location::local(tree.path("left/b.txt"))};
    window->panelDrop(dropped, window->right()->currentURL(), false);
    ASSERT_EQ(center.jobCount(), 1);
    EXPECT_EQ(center.jobs().front()->title, u("Copy 2 items"));
    ASSERT_TRUE(waitForJobs());
    EXPECT_EQ(read("right/a.txt"), "A");
    EXPECT_EQ(read("right/b.txt"), "B");
    EXPECT_TRUE(window->right()->model()->marks().isEmpty());

    // true makes the drop a move. It goes into "sub" because a.txt and b.txt already lie in the
    // right folder from the first drop and would raise conflicts there.
    window->panelDrop(dropped, Location::local(tree.path("right/sub")), true);
    // Again 1, not 2: the finished copy no longer counts.
    ASSERT_EQ(center.jobCount(), 1);
    EXPECT_EQ(center.jobs().front()->title, u("Move 2 items"));
    ASSERT_TRUE(waitForJobs());
    EXPECT_FALSE(exists("left/a.txt"));
}

TEST_F(FileCommandsTest, NothingToActOnDoesNothing) {
    tree.create({"left/sub/"});
    open();
    window->left()->moveCursor(0); // ".."
    AlertScript script;
    for (const char* command : {"copyFiles", "moveFiles", "trashFiles", "deleteFiles"})
        EXPECT_TRUE(perform(command));
    // Gives an alert or a job that starts late the time to show up before the checks.
    QTest::qWait(100);
    EXPECT_TRUE(script.seen.isEmpty()) << script.seen.join(u("\n"));
    EXPECT_EQ(center.jobCount(), 0);
}

TEST_F(FileCommandsTest, QueueButtonQueuesTheCopy) {
    tree.create({"left/a.txt=A"});
    open();
    cursorOn(window->left(), "a.txt");
    AlertScript script;
    script.press(u("F2 Queue"));
    ASSERT_TRUE(perform("copyFiles"));
    ASSERT_EQ(center.jobCount(), 1);
    // Being queued does not hold the job back for good: with nothing ahead of it, the wait below
    // still sees it finish.
    EXPECT_TRUE(center.jobs().front()->queued);
    EXPECT_EQ(center.jobs().front()->title, u("Copy “a.txt”"));
    ASSERT_TRUE(waitForJobs());
    EXPECT_EQ(read("right/a.txt"), "A");
}

// Shift+F6 gives the table the focus and edits the cursor item's name there.
TEST_F(FileCommandsTest, RenameCommandEditsInPlace) {
    tree.create({"left/report.txt=R"});
    open();
    cursorOn(window->left(), "report.txt");
    ASSERT_TRUE(perform("renameFile"));
    QLineEdit* field = InPlaceRename::of(window->view(window->left()))->editor();
    ASSERT_NE(field, nullptr);
    // Only the part before the extension is selected, so typing "notes" turns "report.txt" into
    // "notes.txt".
    EXPECT_EQ(field->selectedText(), u("report"));
    QTest::keyClicks(field, u("notes"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(read("left/notes.txt"), "R");
    EXPECT_EQ(window->left()->cursorItem()->name, QByteArray("notes.txt"));
}

// The file commands have server branches and are offered on a server panel;
// Paste and Move, Pack and Unpack are local commands.
TEST_F(FileCommandsTest, WhichFileCommandsAreOfferedOnAServerPanel) {
    for (const char* command :
         {"copyFiles", "moveFiles", "renameFile", "newFolder", "trashFiles", "deleteFiles"}) {
        // The first field of the active panel's description tells whether it shows a local folder:
        // true for local, false for a server.
        EXPECT_TRUE(CommandRules::isEnabled(u(command), {true})) << command;
        EXPECT_TRUE(CommandRules::isEnabled(u(command), {false})) << command;
    }
    for (const char* command : {"pasteAndMove", "packFiles", "unpackFiles"}) {
        EXPECT_TRUE(CommandRules::isEnabled(u(command), {true})) << command;
        EXPECT_FALSE(CommandRules::isEnabled(u(command), {false})) << command;
    }
}

// A panel inside an archive shows a private unpacked copy: nothing may be
// written there, but copying out of it is allowed.
TEST_F(FileCommandsTest, ArchivesAreReadOnly) {
    tree.create({"pack/note.txt=inside", "left/", "right/"});
    TaskContext context;
    // Packed before the window opens, so that x.zip is in the left panel's first listing.
    Archiver::pack({"note.txt"}, Location::local(tree.path("pack")),
                   Location::local(tree.path("left/x.zip")), context);
    open();
    PanelController* archivePanel = window->left();
    cursorOn(archivePanel, "x.zip");
    archivePanel->openCursorItem();
    // Unpacking takes a while after the item is opened. Both conditions are needed: the archive is
    // registered and the panel has moved to its unpacked root.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return archivePanel->openArchives().size() == 1 &&
                   archivePanel->currentURL() == archivePanel->openArchives().last().root;
        },
        20000));
    const QString readOnly = u("Archives are read-only|Copy files out of the archive with F5; "
                               "changes cannot be saved into it.");

    struct Row {
        const char* command;
        bool fromArchive; // the archive panel is the active one
    };
    // With true the command would change the archive itself. With false the right panel is active
    // and the archive is the other panel, where the result would be written, so copying and
    // packing are refused too.
    const Row refused[] = {
        {"moveFiles", true},    {"renameFile", true},   {"newFolder", true},  {"trashFiles", true},
        {"deleteFiles", true},  {"copyFiles", false},   {"moveFiles", false}, {"packFiles", false},
        {"unpackFiles", false}, {"pasteAndMove", true},
    };
    cursorOn(window->right(), "..");
    window->right()->copyToClipboard(); // nothing to copy on ".."
    cursorOn(archivePanel, "note.txt");
    // Puts note.txt on the clipboard, so that pasteAndMove has something to paste and is refused
    // for its target, not for lack of content.
    archivePanel->copyToClipboard();
    tree.create({"right/r.txt=R"});
    window->right()->reload();
    for (const Row& row : refused) {
        if (row.fromArchive)
            cursorOn(archivePanel, "note.txt");
        else
            cursorOn(window->right(), "r.txt");
        AlertScript script;
        script.press(u("OK"));
        ASSERT_TRUE(perform(row.command)) << row.command;
        // Comparing the whole list shows that the refusal is the only alert: no destination or
        // confirmation dialog comes before it.
        EXPECT_EQ(script.seen, QStringList{readOnly}) << row.command;
        EXPECT_EQ(center.jobCount(), 0) << row.command;
    }
    EXPECT_EQ(read("right/r.txt"), "R");

    // Copying out of the archive works.
    cursorOn(archivePanel, "note.txt");
    AlertScript script;
    script.press(u("Copy"));
    ASSERT_TRUE(perform("copyFiles"));
    ASSERT_TRUE(waitForJobs());
    EXPECT_EQ(read("right/note.txt"), "inside");
}

// The proposed folder is taken as it is when the answer is left alone, so a
// folder name that is not UTF-8 (which the text field cannot hold) still works.
TEST_F(FileCommandsTest, ProposedFolderKeepsItsBytes) {
    // The bytes \xff and \xfe never occur in UTF-8, so turning the folder's name into text and
    // back would lead to another path.
    tree.create({"left/a.txt=A", "odd\xff\xfe/"});
    open("left", "odd\xff\xfe");
    cursorOn(window->left(), "a.txt");
    AlertScript script;
    script.press(u("Copy"));
    ASSERT_TRUE(perform("copyFiles"));
    ASSERT_TRUE(waitForJobs());
    EXPECT_EQ(read("odd\xff\xfe/a.txt"), "A");
}
