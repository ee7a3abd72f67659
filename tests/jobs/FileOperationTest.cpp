/*
 * Runs copy, move and removal jobs on temporary trees and checks the files, the questions and the
 * progress they leave behind. A test hands a job description to the job center, which works on it
 * away from the test's thread; a scripted prompter answers the questions, and waitUntil lets the
 * test wait for the end callback. Contexts are kept beyond their jobs so that progress and
 * cancellation can still be read. The later tests replace the context's clock, to show that
 * waiting is not counted as copying and to stop a worker at a chosen moment. Hooks and settings
 * shared by the process must be put back.
 */
#include "jobs/FileOperation.h"
#include "JobTestSupport.h"
#include "base/ByteCountFormatter.h"
#include "files/CopyVerification.h"
#include "files/FsConditions.h"
#include "jobs/ConflictAsker.h"
#include "kit/TempTree.h"
#include "settings/Preferences.h"
#include "settings/VerifySetting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

Location at(const QByteArray& path) {
    return Location::local(path);
}

// Keeps the order of the locations, so a footprint that lists the right paths in another order
// fails the comparison.
QByteArrayList keys(const QList<Location>& locations) {
    QByteArrayList out;
    for (const Location& l : locations)
        out.append(l.path());
    return out;
}

// A job center whose contexts stay reachable after their jobs ended.
class FileOperationTest : public testing::Test {
protected:
    // Prompter and factory have to be in place before a job starts. The factory keeps a second
    // shared pointer to each context, in starting order: contexts[0] belongs to the first job of a
    // test, contexts[1] to the next.
    void SetUp() override {
        center.setPrompter(&prompter);
        center.setContextFactory([this] {
            contexts.push_back(std::make_shared<TaskContext>());
            return contexts.back();
        });
    }

    // Runs the operation and waits until it has ended.
    void runToEnd(const FileOperation::Job& job) {
        bool ended = false;
        // run answers false when the job does not start, as the cancelled move further down shows.
        // A fatal check in a helper leaves only the helper, so the checks in the calling test
        // still run after it.
        ASSERT_TRUE(FileOperation::run(
            job, QStringLiteral("test job"), false, [&ended] { ended = true; }, center));
        ASSERT_TRUE(waitUntil([&] { return ended; }));
    }

    // Members are destroyed in reverse order, so the center goes before the prompter it points to.
    // Keep the prompter declared first.
    ScriptedPrompter prompter;
    JobCenter center;
    std::vector<std::shared_ptr<TaskContext>> contexts;
};

} // namespace

// The flags after the destination are "into this folder" and "move". With one source and no flag
// the destination is itself the new name, so /src/a to /dst/new writes /dst/new; with the first
// flag, /src/a to /dst writes /dst/a. Several sources go into the folder without the flag. A move
// reads nothing and writes both ends, sources listed before destinations.
TEST(FileOperationFootprint, CopiesReadTheirSourcesAndMovesWriteThem) {
    const QList<Location> two = {at("/src/a"), at("/src/b")};
    struct Row {
        const char* name;
        FileOperation::Job job;
        QByteArrayList reads;
        QByteArrayList writes;
    };
    const Row rows[] = {
        {"one source under a new name",
         FileOperation::CopyInto{{at("/src/a")}, at("/dst/new")},
         {"/src/a"},
         {"/dst/new"}},
        {"one source into a folder typed with a slash",
         FileOperation::CopyInto{{at("/src/a")}, at("/dst"), true},
         {"/src/a"},
         {"/dst/a"}},
        {"several sources",
         FileOperation::CopyInto{two, at("/dst")},
         {"/src/a", "/src/b"},
         {"/dst/a", "/dst/b"}},
        {"a move",
         FileOperation::CopyInto{two, at("/dst"), false, true},
         {},
         {"/src/a", "/src/b", "/dst/a", "/dst/b"}},
        {"no sources", FileOperation::CopyInto{{}, at("/dst")}, {}, {}},
        {"known pairs", FileOperation::Transfer{{{at("/s/x"), at("/d/y")}}}, {"/s/x"}, {"/d/y"}},
        {"known pairs moved",
         FileOperation::Transfer{{{at("/s/x"), at("/d/y")}}, true},
         {},
         {"/s/x", "/d/y"}},
        {"removal", FileOperation::Remove{two, false}, {}, {"/src/a", "/src/b"}},
    };
    for (const Row& row : rows) {
        const FileOperation::Footprint fp = FileOperation::footprint(row.job);
        EXPECT_EQ(keys(fp.reads), row.reads) << row.name;
        EXPECT_EQ(keys(fp.writes), row.writes) << row.name;
    }
}

TEST_F(FileOperationTest, TwoCopiesOfOneSourceRunTogetherButAMoveOfItConflicts) {
    TempTree tree({"src/f=1", "b/", "c/"});
    // The first job copies nothing. It claims the footprint of a copy of src and then blocks on
    // this gate, which keeps the claim alive for as long as the test needs it.
    Gate release;
    const auto hold = [&release](TaskContext&) {
        release.wait();
        return QStringList();
    };
    const auto fp1 = FileOperation::footprint(
        FileOperation::CopyInto{{at(tree.path("src"))}, at(tree.path("b")), true});
    ASSERT_TRUE(center.start(QStringLiteral("first"), fp1.reads, fp1.writes, false, hold));
    bool ended = false;
    // Both jobs read src and write to different places, b/src and c/src, so this one runs to its
    // end without a question while the first is still held.
    ASSERT_TRUE(FileOperation::run(
        FileOperation::CopyInto{{at(tree.path("src"))}, at(tree.path("c")), true},
        QStringLiteral("second"), false, [&] { ended = true; }, center));
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(tree.read("c/src/f"), "1");

    // The move would write src/f, which lies below the src that the held job reads. That overlap
    // is enough for a question, and with Cancel as the answer run returns false and no second job
    // starts.
    prompter.answers = {QStringLiteral("Cancel")};
    EXPECT_FALSE(FileOperation::run(
        FileOperation::CopyInto{{at(tree.path("src/f"))}, at(tree.path("c")), true, true},
        QStringLiteral("move"), false, {}, center));
    EXPECT_EQ(prompter.shown.size(), 1u);
    // The held worker uses the gate by reference, so it must be let go and have ended before the
    // test returns and the gate is destroyed.
    release.open();
    ASSERT_TRUE(waitUntil([&] { return center.jobs().empty(); }));
}

TEST_F(FileOperationTest, OverwriteAllAndSkipAllAreAskedOnceAndHoldForTheWholeJob) {
    struct Row {
        const char* answer;
        const char* expected;
    };
    for (const Row row : {Row{"Overwrite All", "new"}, Row{"Skip All", "old"}}) {
        TempTree tree(
            {"src/a=new", "src/b=new", "src/c=new", "dst/a=old", "dst/b=old", "dst/c=old"});
        // Both rows share the fixture's prompter, so the questions of the row before must be
        // cleared or the count below would come to 2.
        prompter.shown.clear();
        prompter.answers = {QString::fromUtf8(row.answer)};
        runToEnd(FileOperation::CopyInto{
            {at(tree.path("src/a")), at(tree.path("src/b")), at(tree.path("src/c"))},
            at(tree.path("dst"))});
        ASSERT_EQ(prompter.shown.size(), 1u) << row.answer;
        for (const char* name : {"dst/a", "dst/b", "dst/c"})
            EXPECT_EQ(tree.read(name), row.expected) << row.answer << " " << name;
        EXPECT_EQ(tree.read("src/a"), "new");
    }
}

// The same with the conflicts spread over folders that the engine's threads
// copy side by side: still one question, and its answer holds for them all.
TEST_F(FileOperationTest, OverwriteAllAndSkipAllHoldAcrossTheEngineThreads) {
    struct Row {
        const char* answer;
        const char* expected;
    };
    for (int threads : {1, 4}) {
        for (const Row row : {Row{"Overwrite All", "new"}, Row{"Skip All", "old"}}) {
            SCOPED_TRACE(std::string(row.answer) + " on " + std::to_string(threads));
            TempTree tree;
            // Eight folders with one conflict each, at f. The file g exists only in the source, so
            // it has to arrive under either answer: "Skip All" skips conflicts, not whole folders.
            for (int i = 0; i < 8; ++i) {
                const std::string n = std::to_string(i);
                tree.create(
                    {"src/d" + n + "/f=new", "src/d" + n + "/g=more", "dst/src/d" + n + "/f=old"});
            }
            prompter.shown.clear();
            prompter.answers = {QString::fromUtf8(row.answer)};
            const FileOperation::Job job =
                FileOperation::CopyInto{{at(tree.path("src"))}, at(tree.path("dst")), true};
            bool ended = false;
            // Calls the job's work function directly because the thread count is an argument of
            // that function. The empty footprints claim no paths. The function refers to the local
            // job, prompter and thread count, so the wait below must come before they leave scope.
            ASSERT_TRUE(center.start(
                QStringLiteral("test job"), {}, {}, false,
                [&](TaskContext& context) {
                    return FileOperation::work(job, context, &prompter, threads);
                },
                [&ended](bool) { ended = true; }));
            ASSERT_TRUE(waitUntil([&] { return ended; }));
            EXPECT_EQ(prompter.shown.size(), 1u);
            for (int i = 0; i < 8; ++i) {
                const QByteArray folder = "dst/src/d" + QByteArray::number(i);
                EXPECT_EQ(tree.read(folder + "/f"), row.expected) << i;
                EXPECT_EQ(tree.read(folder + "/g"), "more") << i;
            }
        }
    }
}

TEST_F(FileOperationTest, AConflictQuestionClosedWithoutAnAnswerCancelsTheJob) {
    TempTree tree({"src/a=new", "src/b=new", "dst/a=old", "dst/b=old"});
    prompter.answers = {QString()}; // closed without pressing a button
    runToEnd(FileOperation::CopyInto{{at(tree.path("src/a")), at(tree.path("src/b"))},
                                     at(tree.path("dst"))});
    // Both files conflict, so a job that went on after the closed question would have asked a
    // second time for b.
    EXPECT_EQ(prompter.shown.size(), 1u) << "asked once, then the job ended";
    EXPECT_EQ(tree.read("dst/a"), "old");
    EXPECT_EQ(tree.read("dst/b"), "old");
}

namespace {
void setModified(const QByteArray& path, time_t seconds) {
    // Sets access and modification time alike. With AT_SYMLINK_NOFOLLOW a link gets the time
    // itself and its target is left alone.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.constData();
}
} // namespace

TEST_F(FileOperationTest, KeepBothGivesTheNewItemTheNextFreeCopyName) {
    // At the top of the job, inside a merged folder, for a name that is not
    // UTF-8, and for a move (which takes the source away).
    TempTree tree({"src/a.txt=new", "src/dir/x.txt=new x", "src/caf\xe9=new odd", "dst/a.txt=old",
                   "dst/a copy.txt=first copy", "dst/dir/x.txt=old x", "dst/caf\xe9=old odd",
                   "moving/a.txt=moved"});
    // One answer for each question: three in the first job and one in the move after it.
    prompter.answers = {QStringLiteral("Keep Both"), QStringLiteral("Keep Both"),
                        QStringLiteral("Keep Both"), QStringLiteral("Keep Both")};
    runToEnd(FileOperation::CopyInto{
        {at(tree.path("src/a.txt")), at(tree.path("src/dir")), at(tree.path("src/caf\xe9"))},
        at(tree.path("dst"))});
    // The folder dir exists on both sides too, but folders are merged without asking. The three
    // questions are for a.txt, dir/x.txt and the name that is not UTF-8.
    EXPECT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(tree.read("dst/a.txt"), "old");
    EXPECT_EQ(tree.read("dst/a copy.txt"), "first copy");
    // "a copy.txt" is taken, so the number starts at 2, and it goes before the extension. A name
    // without an extension gets the word at its end, as "caf\xe9 copy" does below. The move then
    // finds "copy" and "copy 2" taken and ends at "a copy 3.txt".
    EXPECT_EQ(tree.read("dst/a copy 2.txt"), "new");
    EXPECT_EQ(tree.read("dst/dir/x.txt"), "old x");
    EXPECT_EQ(tree.read("dst/dir/x copy.txt"), "new x");
    EXPECT_EQ(tree.read("dst/caf\xe9"), "old odd");
    EXPECT_EQ(tree.read("dst/caf\xe9 copy"), "new odd");
    EXPECT_FALSE(tree.exists("dst/dir copy"));

    runToEnd(
        FileOperation::CopyInto{{at(tree.path("moving/a.txt"))}, at(tree.path("dst")), true, true});
    EXPECT_EQ(tree.read("dst/a copy 3.txt"), "moved");
    EXPECT_EQ(tree.read("dst/a.txt"), "old");
    EXPECT_FALSE(tree.exists("moving/a.txt"));
}

TEST_F(FileOperationTest, OverwriteOlderIsAskedOnceAndReplacesOnlyOlderItems) {
    TempTree tree({"src/a=new", "src/b=new", "src/c=new", "dst/a=old", "dst/b=old", "dst/c=old"});
    const time_t earlier = 1'000'000'000;
    const time_t later = 1'600'000'000;
    setModified(tree.path("src/a"), later);
    setModified(tree.path("dst/a"), earlier); // older: replaced
    setModified(tree.path("src/b"), earlier);
    setModified(tree.path("dst/b"), later); // newer: kept
    setModified(tree.path("src/c"), later);
    setModified(tree.path("dst/c"), later); // as old: kept
    prompter.answers = {QStringLiteral("Overwrite Older")};
    runToEnd(FileOperation::CopyInto{
        {at(tree.path("src/a")), at(tree.path("src/b")), at(tree.path("src/c"))},
        at(tree.path("dst"))});
    // The answer covers the pairs after it as well, but each is still judged by its own times: a
    // is replaced, while b and c are kept without another question.
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(tree.read("dst/a"), "new");
    EXPECT_EQ(tree.read("dst/b"), "old");
    EXPECT_EQ(tree.read("dst/c"), "old");
}

TEST_F(FileOperationTest, TheConflictQuestionDescribesBothSides) {
    TempTree tree({"src/a=new content", "dst/a=old"});
    prompter.answers = {QStringLiteral("Skip")};
    runToEnd(FileOperation::CopyInto{{at(tree.path("src/a"))}, at(tree.path("dst")), true});
    ASSERT_EQ(prompter.shown.size(), 1u);
    const Alert& alert = prompter.shown[0];
    EXPECT_EQ(alert.message, QStringLiteral("“a” already exists"));
    // The lists are compared in order, so a button that is added, renamed or moved fails here.
    EXPECT_EQ(
        alert.buttons,
        (QStringList{QStringLiteral("Overwrite"), QStringLiteral("Overwrite All"),
                     QStringLiteral("Skip"), QStringLiteral("Skip All"), QStringLiteral("Cancel"),
                     QStringLiteral("Keep Both"), QStringLiteral("Overwrite Older")}));
    // "old" is 3 bytes and "new content" 11. The comparison stops after the size and its comma,
    // which leaves the rest of both descriptions open.
    EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral("In ") +
                                                 QString::fromUtf8(tree.path("dst")) +
                                                 QStringLiteral("\n\nExisting: 3 bytes, ")))
        << alert.informativeText.toStdString();
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("\nNew: 11 bytes, ")));
    EXPECT_EQ(tree.read("dst/a"), "old");
}

TEST(ConflictAskerDescribe, FoldersAndUnknownItems) {
    TempTree tree({"folder/"});
    EXPECT_TRUE(
        ConflictAsker::describe(at(tree.path("folder"))).startsWith(QStringLiteral("folder, ")));
    // A missing item is described as zero bytes and a question mark instead of failing. The size
    // comes from the formatter, so this test does not depend on how it words zero.
    EXPECT_EQ(ConflictAsker::describe(at(tree.path("missing"))),
              ByteCountFormatter::format(0) + QStringLiteral(", ?"));
}

TEST_F(FileOperationTest, CancelInTheQuestionStopsTheJobWithoutAnErrorReport) {
    TempTree tree({"src/a=new", "src/b=new", "dst/a=old"});
    prompter.answers = {QStringLiteral("Cancel")};
    // Only a has something in its way. The second pair could be copied without a question, so a
    // missing dst/b shows that the cancel ended the whole job and not just one file.
    runToEnd(FileOperation::Transfer{{{at(tree.path("src/a")), at(tree.path("dst/a"))},
                                      {at(tree.path("src/b")), at(tree.path("dst/b"))}}});
    EXPECT_EQ(prompter.shown.size(), 1u) << "only the question, no error report";
    EXPECT_EQ(tree.read("dst/a"), "old");
    EXPECT_FALSE(tree.exists("dst/b"));
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_TRUE(contexts[0]->isCancelled());
}

TEST_F(FileOperationTest, CopiesReportBytesAndRemovalsReportItems) {
    TempTree tree({"src/one#3000", "src/two#5000", "dst/", "gone/x=1", "gone/y=2", "gone/z/"});
    runToEnd(FileOperation::CopyInto{{at(tree.path("src"))}, at(tree.path("dst")), true});
    ASSERT_EQ(contexts.size(), 1u);
    const auto copied = contexts[0]->progress.snapshot();
    // The "#" in the tree's description gives a size: 3000 + 5000 = 8000 bytes. A copy leaves the
    // item total unset and a removal leaves the byte total unset, so a reader of the progress must
    // expect either to be absent.
    EXPECT_EQ(copied.bytesTotal, 8000);
    EXPECT_EQ(copied.bytesDone, 8000);
    EXPECT_FALSE(copied.itemsTotal.has_value());
    EXPECT_EQ(tree.read("dst/src/two"), TempTree::pattern(5000));

    runToEnd(FileOperation::Remove{
        {at(tree.path("gone/x")), at(tree.path("gone/y")), at(tree.path("gone/z"))}, false});
    ASSERT_EQ(contexts.size(), 2u);
    const auto removed = contexts[1]->progress.snapshot();
    // Two files and one empty folder make three items, so a folder named in the job counts like a
    // file.
    EXPECT_EQ(removed.itemsTotal, 3);
    EXPECT_EQ(removed.itemsDone, 3);
    EXPECT_FALSE(removed.bytesTotal.has_value());
    EXPECT_FALSE(tree.exists("gone/x") || tree.exists("gone/y") || tree.exists("gone/z"));
}

namespace {
// Atomic because the hook is called from the copying side while the test reads the count on its
// own thread.
std::atomic<int> readBacks{0};
// Damages every copy after it is written, the way a failing disk would.
void damageEveryCopy(int fd) {
    ++readBacks;
    // Overwrites the first byte, so "original" becomes "Xriginal". The length stays the same,
    // which means a comparison of sizes alone would not notice the damage.
    ASSERT_EQ(::pwrite(fd, "X", 1, 0), 1);
}
} // namespace

// The setting is read when the job starts: on, a damaged copy is the job's
// problem line; off, nothing is read back.
TEST_F(FileOperationTest, TheVerifySettingDecidesWhetherCopiesAreReadBack) {
    // The hook stays installed for both rounds. With the setting off it must not be called, so the
    // copy arrives undamaged and takes its name.
    CopyVerification::beforeReadBack = &damageEveryCopy;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        TempTree tree({"src/f=original", "dst/"});
        readBacks = 0;
        prompter.shown.clear();
        // Must be set before the job starts, since that is when it is read.
        VerifySetting::set(on, Preferences::standard());
        runToEnd(FileOperation::CopyInto{{at(tree.path("src/f"))}, at(tree.path("dst")), true});
        EXPECT_EQ(readBacks.load(), on ? 1 : 0);
        EXPECT_EQ(tree.exists("dst/f"), !on);
        EXPECT_EQ(tree.read("src/f"), "original");
        if (on) {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].message, QStringLiteral("test job: 1 problem"));
            EXPECT_TRUE(prompter.shown[0].informativeText.startsWith(
                QStringLiteral("f: differs from its source after copying (kept as .f.")))
                << prompter.shown[0].informativeText.toStdString();
        } else {
            EXPECT_TRUE(prompter.shown.empty());
        }
    }
    // Hook and setting belong to the whole process. Left in place, they would damage or slow the
    // copies of tests that run later.
    CopyVerification::beforeReadBack = nullptr;
    VerifySetting::set(false, Preferences::standard());
}

TEST_F(FileOperationTest, APlanningFailureIsTheOneErrorLineAndNothingIsCopied) {
    TempTree tree({"src/a=1", "src/b=2", "target=a file"});
    // Two sources need a folder to go into, and target is a file. Planning fails before either
    // source is touched, so the file keeps its content.
    runToEnd(FileOperation::CopyInto{{at(tree.path("src/a")), at(tree.path("src/b"))},
                                     at(tree.path("target"))});
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message, QStringLiteral("test job: 1 problem"));
    EXPECT_EQ(prompter.shown[0].informativeText,
              QStringLiteral("“") + QString::fromUtf8(tree.path("target")) +
                  QStringLiteral("” exists and is not a folder."));
    EXPECT_EQ(tree.read("target"), "a file");
}

TEST_F(FileOperationTest, AttributesTheDestinationCannotHoldAreOneLineOfTheReport) {
    // ramfs keeps no extended attributes.
    TempTree tree({"src/a=1", "src/b=2", "dst/"});
    // Declared after the tree, so the mount object is destroyed before the folder it was made on.
    ScopedMount mount(tree.path("dst"), "", "ramfs");
    REQUIRE_MOUNT(mount);
    for (const char* name : {"src/a", "src/b"})
        ASSERT_EQ(::setxattr(tree.path(name).constData(), "user.note", "x", 1, 0), 0);
    runToEnd(FileOperation::CopyInto{{at(tree.path("src"))}, at(tree.path("dst")), true});
    EXPECT_EQ(tree.read("dst/src/a"), "1");
    EXPECT_EQ(tree.read("dst/src/b"), "2");
    // Both files lose their attribute for the same reason, and the report joins them: one file is
    // named and the other is counted, in a single problem. The contents still arrive in full.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message, QStringLiteral("test job: 1 problem"));
    // Which file comes first depends on the order the folder lists them in.
    const QString text = prompter.shown[0].informativeText;
    EXPECT_TRUE(text.startsWith(QStringLiteral("a and 1 other item: ")) ||
                text.startsWith(QStringLiteral("b and 1 other item: ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(": attributes could not be kept on \u201c") +
                              QString::fromUtf8(tree.path("dst/src")) +
                              QStringLiteral("\u201d: Operation not supported")))
        << text.toStdString();
}

TEST_F(FileOperationTest, ACopyFirstRemovesTheLeftoversOfAKilledCopyInItsDestination) {
    TempTree tree({"src/a=new", "dst/.a.0123ABCD.partial=left by a killed copy", "pairs/",
                   "pairs/.b.0123ABCD.partial=left by a killed copy"});
    // Older than this process, and held by no one.
    for (const char* left : {"dst/.a.0123ABCD.partial", "pairs/.b.0123ABCD.partial"}) {
        const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, tree.path(left).constData(), hourAgo, 0), 0);
    }
    // The two kinds of job are tried in turn. CopyInto has to clean the folder it copies into;
    // Transfer has no such folder and has to clean the one that holds its pair's destination, here
    // pairs/.
    runToEnd(FileOperation::CopyInto{{at(tree.path("src/a"))}, at(tree.path("dst")), true});
    EXPECT_FALSE(tree.exists("dst/.a.0123ABCD.partial"));
    EXPECT_EQ(tree.read("dst/a"), "new");
    runToEnd(FileOperation::Transfer{{{at(tree.path("src/a")), at(tree.path("pairs/b"))}}});
    EXPECT_FALSE(tree.exists("pairs/.b.0123ABCD.partial"));
    EXPECT_EQ(tree.read("pairs/b"), "new");
}

namespace {
// A user who takes a hundred seconds over every question.
class SlowPrompter : public ScriptedPrompter {
public:
    explicit SlowPrompter(std::atomic<double>& now)
        : m_now(now) {}
    std::optional<int> present(const Alert& alert) override {
        // Moves the shared clock before answering, so the hundred seconds fall between the
        // question's appearance and its answer.
        m_now = m_now + 100;
        return ScriptedPrompter::present(alert);
    }

private:
    std::atomic<double>& m_now;
};
} // namespace

TEST(FileOperationPause, TheTimeAConflictQuestionWaitsIsNotCopyingTime) {
    TempTree tree({"src/a=new", "dst/a=old"});
    // The clock starts at 1000 and only the prompter moves it, to 1100. If the wait were counted,
    // elapsed would come to 100; the check for less than 1 shows that it was taken out.
    std::atomic<double> now = 1000;
    SlowPrompter prompter(now);
    prompter.answers = {QStringLiteral("Overwrite")};
    JobCenter center;
    center.setPrompter(&prompter);
    std::shared_ptr<TaskContext> context;
    center.setContextFactory([&] {
        context = std::make_shared<TaskContext>([&now] { return now.load(); });
        return context;
    });
    bool ended = false;
    ASSERT_TRUE(FileOperation::run(
        FileOperation::CopyInto{{at(tree.path("src/a"))}, at(tree.path("dst"))},
        QStringLiteral("test job"), false, [&ended] { ended = true; }, center));
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(tree.read("dst/a"), "new");
    ASSERT_NE(context, nullptr);
    EXPECT_LT(context->progress.snapshot().elapsed, 1);
}

namespace {
// Large enough to be caught half copied, yet small enough that the copy and the old file fit
// together on the 64 MB mount.
constexpr qint64 bigSize = 16 * 1024 * 1024;

std::string patternBytes(qint64 size) {
    std::string bytes(std::size_t(size), '\0');
    quint32 state = 12345;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps at 2^32, so the sequence is the same in each run. The first
        // state is 3554416254, whose top eight bits give the byte 211. The top bits are used
        // because the low bits of such a generator repeat after a short period.
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return bytes;
}

// Names and sizes of what a folder holds (temporaries included).
std::map<std::string, qint64> sizesIn(const QByteArray& folder) {
    // A map sorts by name, so two snapshots compare equal whatever order the folder lists its
    // entries in. A folder that cannot be opened gives an empty map, and an entry that vanishes
    // before its size is read is left out.
    std::map<std::string, qint64> sizes;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return sizes;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            sizes[name] = st.st_size;
    }
    ::closedir(dir);
    return sizes;
}

// Runs the main thread's events for a second: long enough for a worker that
// did not stop to write more.
void runEventsForASecond() {
    // The condition is never true, so this uses up the full 1000 ms, and the result of the wait is
    // of no interest.
    waitUntil([] { return false; }, 1000);
}

// Answers the overwrite question with "Overwrite", pausing the job first: its
// worker then stops at the file's first chunk.
class PausingPrompter : public ScriptedPrompter {
public:
    JobCenter* center = nullptr;
    std::optional<int> present(const Alert& alert) override {
        // The pause is requested while the worker still waits for its answer, so it is already in
        // force when copying goes on.
        if (!center->jobs().empty() && center->jobs().front()->isPausable())
            center->pause(center->jobs().front().get());
        answers = {QStringLiteral("Overwrite")};
        return ScriptedPrompter::present(alert);
    }
};

// A clock that, once armed, holds the first worker thread that reads it
// until released: the test can act while the worker is inside a progress
// report, between one chunk and its pause point.
class HoldingClock {
public:
    explicit HoldingClock(std::atomic<double>& now)
        : m_now(now) {}
    double read() {
        // The thread that built the clock is never held. It reads the time too, through progress
        // snapshots, and it is the one that calls release, so holding it would block the test for
        // good. Build the clock on the test's main thread.
        if (QThread::currentThread() != m_main) {
            std::unique_lock guard(m_lock);
            if (m_armed) {
                // Disarmed before waiting, because the wait gives up the lock: another worker that
                // reads the clock meanwhile passes straight through. The condition on m_held keeps
                // a spurious wakeup from letting the held worker go early.
                m_armed = false;
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(guard, [this] { return !m_held; });
            }
        }
        return m_now.load();
    }
    void arm() {
        std::lock_guard guard(m_lock);
        m_armed = true;
    }
    bool isHolding() {
        std::lock_guard guard(m_lock);
        return m_held;
    }
    void release() {
        std::lock_guard guard(m_lock);
        m_held = false;
        m_changed.notify_all();
    }

private:
    std::atomic<double>& m_now;
    QThread* const m_main = QThread::currentThread();
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_held = false;
};

// A big file copied over an existing one onto a tmpfs of its own (a file
// system that cannot clone, so the data moves in chunks).
class FileOperationPausing : public testing::Test {
protected:
    void SetUp() override {
        // The mount has to come before the files are written. A dst/big written first would be
        // hidden beneath the mounted file system, and there would be no conflict to ask about.
        mount.emplace(tree.path("dst"), "size=64m");
        REQUIRE_MOUNT(*mount);
        writeFile(tree.path("src/big"), source);
        writeFile(tree.path("dst/big"), "old");
        prompter.center = &center;
        center.setPrompter(&prompter);
        center.setContextFactory([this] {
            context = std::make_shared<TaskContext>([this] { return clock.read(); });
            return context;
        });
        ASSERT_TRUE(FileOperation::run(
            FileOperation::CopyInto{{at(tree.path("src/big"))}, at(tree.path("dst"))},
            QStringLiteral("test job"), false, [this] { ended = true; }, center));
        // Paused in the question; stopped at the first chunk after it.
        ASSERT_TRUE(waitUntil([this] { return context && context->waitingWorkers() == 1; }));
    }

    // The one temporary file beside the destination, and its size.
    std::pair<std::string, qint64> partial() const {
        // Returns an empty name and size 0 when there is no temporary file, so callers must tell
        // "not begun" from "begun" by the name or by a size above 0.
        for (const auto& [name, size] : sizesIn(tree.path("dst")))
            if (name != "big")
                return {name, size};
        return {};
    }

    // Serves as the file's content and as the expected result. The order below matters as well:
    // the mount needs the tree, the clock refers to now, and the center is destroyed before the
    // prompter and the clock that its jobs use.
    const std::string source = patternBytes(bigSize);
    TempTree tree{"src/", "dst/"};
    std::optional<ScopedMount> mount;
    std::atomic<double> now = 1000;
    HoldingClock clock{now};
    PausingPrompter prompter;
    JobCenter center;
    std::shared_ptr<TaskContext> context;
    bool ended = false;
};
} // namespace

TEST_F(FileOperationPausing, APausedCopyWritesNothingMoreAndResumesToAnExactCopy) {
    const auto [partialName, partialSize] = partial();
    // Stopped at the next entry or chunk after the question: the copy may
    // not have begun its temporary file yet, and it is not whole.
    (void)partialName;
    EXPECT_LT(partialSize, bigSize);
    EXPECT_EQ(tree.read("dst/big"), "old");
    const auto atPause = sizesIn(tree.path("dst"));
    const qint64 doneAtPause = context->progress.snapshot().bytesDone;

    // From 1000 to 1100 while the worker waits. Were the pause counted as copying, the elapsed
    // time checked at the end would be 100 and not below 1.
    now = now + 100; // a pause of 100 s
    runEventsForASecond();
    EXPECT_EQ(sizesIn(tree.path("dst")), atPause);
    EXPECT_EQ(context->progress.snapshot().bytesDone, doneAtPause);
    EXPECT_FALSE(ended);
    ASSERT_EQ(center.jobCount(), 1);
    EXPECT_TRUE(center.jobs().front()->isPaused());

    center.resume(center.jobs().front().get());
    ASSERT_TRUE(waitUntil([this] { return ended; }));
    // Compared inside EXPECT_TRUE so that a failure does not print 16 MiB twice.
    EXPECT_TRUE(tree.read("dst/big") == source);
    EXPECT_EQ(sizesIn(tree.path("dst")).size(), 1u) << "the temporary file is gone";
    EXPECT_EQ(prompter.shown.size(), 1u) << "no error report";
    // The clock moved only while the job was paused.
    EXPECT_LT(context->progress.snapshot().elapsed, 1);
}

TEST_F(FileOperationPausing, CancelWhilePausedEndsAtOnceAndKeepsTheOldFile) {
    const auto before = std::chrono::steady_clock::now();
    // The worker is waiting for a resume that will not come, so the cancel itself has to wake it.
    // It must then drop its temporary file and leave the old one as it was.
    center.cancel(center.jobs().front().get());
    ASSERT_TRUE(waitUntil([this] { return ended; }));
    // Generous: this only catches a worker left waiting for a resume.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(tree.read("dst/big"), "old");
    EXPECT_EQ(sizesIn(tree.path("dst")).size(), 1u) << "the temporary file is gone";
    EXPECT_EQ(prompter.shown.size(), 1u) << "no error report";
    EXPECT_TRUE(center.jobs().empty());
}

TEST_F(FileOperationPausing, APauseTakesEffectAtTheNextChunkInTheMiddleOfAFile) {
    // Stopped before the file's first chunk. Resumed, the worker copies one
    // chunk and reports it (at most every 0.05 s, so wait longer first); the
    // clock holds it inside that report until the pause has been asked for.
    // Each round lets the worker run to its next report, holds it there,
    // pauses, and lets it go on to its next pause point. The first rounds may
    // end before the file's first chunk (the engine also stops between
    // entries); a later one ends in the middle of the file.
    for (int round = 0; round < 5 && partial().second == 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Armed before the resume, because a worker that was already running could make its report
        // before the clock was ready to hold it.
        clock.arm();
        center.resume(center.jobs().front().get());
        ASSERT_TRUE(waitUntil([this] { return clock.isHolding(); }));
        // Not on this thread: the pause stops the progress clock, whose lock
        // the held worker has.
        std::thread watcher([this] { EXPECT_TRUE(context->pause()); });
        // The pause must be in force before the worker is released, or it could run past its next
        // pause point and even finish the file.
        ASSERT_TRUE(waitUntil([this] { return context->isPaused(); }));
        // Release first, then join: the watcher may be waiting for the lock that the held worker
        // has, so joining it first would leave both waiting for ever.
        clock.release();
        watcher.join();
        ASSERT_TRUE(waitUntil([this] { return context->waitingWorkers() == 1; }));
    }

    const auto [partialName, partialSize] = partial();
    ASSERT_FALSE(partialName.empty());
    // Above zero and below the full size proves that the worker stopped inside the file, not
    // before or after it.
    EXPECT_GT(partialSize, 0);
    EXPECT_LT(partialSize, bigSize);
    const auto atPause = sizesIn(tree.path("dst"));
    runEventsForASecond();
    EXPECT_EQ(sizesIn(tree.path("dst")), atPause);

    center.resume(center.jobs().front().get());
    ASSERT_TRUE(waitUntil([this] { return ended; }));
    // An exact match after several pauses shows that no chunk was lost, repeated or put in the
    // wrong place.
    EXPECT_TRUE(tree.read("dst/big") == source);
    EXPECT_EQ(sizesIn(tree.path("dst")).size(), 1u);
}
