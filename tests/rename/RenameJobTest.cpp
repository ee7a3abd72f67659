/*
 * Runs rename jobs on real temporary folders and compares names and contents before and after.
 * Files such as a=A hold the capital of their first name, so a map of name to content shows where
 * each one ended up. A job takes from/to pairs, records the steps it did in a RenameLog and
 * returns error lines. Turning that log into undo pairs and running them as another job must bring
 * the old state back.
 */
#include "rename/RenameJob.h"

#include "base/Error.h"
#include "files/FileItem.h"
#include "kit/QtPrinters.h"
#include "kit/TempTree.h"
#include "rename/RenamePlan.h"
#include "tasks/TaskContext.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>

// Readable pairs in failure messages (gtest finds it beside the type).
inline void PrintTo(const RenamePair& pair, std::ostream* out) {
    *out << pair.from.toStdString() << " -> " << pair.to.toStdString();
}

namespace {

// Name -> content of every entry of a folder, so that a test sees both which
// names exist and which file carries each one.
std::map<QByteArray, std::string> contents(const TempTree& tree) {
    // Directory order is not fixed; the sorted map makes two snapshots comparable.
    std::map<QByteArray, std::string> result;
    DIR* dir = ::opendir(tree.path().constData());
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            result[name] = tree.read(name);
    }
    ::closedir(dir);
    return result;
}

// Runs the pairs with a fresh context that nobody cancels. An empty list means success; the log
// belongs to the caller, who can build the undo from it.
QStringList perform(const TempTree& tree, const QList<RenamePair>& pairs, RenameLog& log) {
    TaskContext context;
    return RenameJob::perform(tree.path(), pairs, log, context);
}

struct CycleCase {
    const char* what;
    QList<RenamePair> pairs;
    std::map<QByteArray, std::string> expected;
};

TEST(RenameJobTest, FollowsChainsAndCyclesAndUndoes) {
    // Pairs apply as if at once: a "from" name means the file that had it at the start, so {"a",
    // "B"} says that the old b is now a. In listed order, a to b would meet the b still there. A
    // chain therefore has to begin at its free end, c to d, and a cycle needs a spare name.
    const CycleCase cases[] = {
        {"cycle of two", {{"a", "b"}, {"b", "a"}}, {{"a", "B"}, {"b", "A"}, {"c", "C"}}},
        {"cycle of three",
         {{"a", "b"}, {"b", "c"}, {"c", "a"}},
         {{"a", "C"}, {"b", "A"}, {"c", "B"}}},
        {"chain", {{"a", "b"}, {"b", "c"}, {"c", "d"}}, {{"b", "A"}, {"c", "B"}, {"d", "C"}}},
        {"chain into a cycle and a plain one",
         {{"c", "z"}, {"a", "b"}, {"b", "a"}},
         {{"a", "B"}, {"b", "A"}, {"z", "C"}}},
    };
    for (const CycleCase& c : cases) {
        const TempTree tree({"a=A", "b=B", "c=C"});
        const auto before = contents(tree);
        RenameLog log;
        EXPECT_EQ(perform(tree, c.pairs, log), QStringList()) << c.what;
        EXPECT_EQ(contents(tree), c.expected) << c.what;
        // Undo: the net effect reversed, run the same cycle-safe way.
        RenameLog undoLog;
        EXPECT_EQ(perform(tree, RenameLog::undoPairs(log.steps()), undoLog), QStringList())
            << c.what;
        EXPECT_EQ(contents(tree), before) << c.what;
    }
}

TEST(RenameJobTest, StopsAtTheFirstFailureWithEveryFileUnderOneName) {
    const TempTree tree({"a=A", "b=B", "c=C", "taken=T"});
    RenameLog log;
    // Someone made "taken" after the preview: nothing may replace it.
    const QStringList lines = perform(tree, {{"a", "a1"}, {"b", "taken"}, {"c", "c1"}}, log);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), QStringLiteral("Could not rename \u201Cb\u201D to \u201Ctaken\u201D: "
                                            "File exists"));
    // c keeps its name: the job stops at b and does not go on to the next pair.
    EXPECT_EQ(contents(tree), (std::map<QByteArray, std::string>{
                                  {"a1", "A"}, {"b", "B"}, {"c", "C"}, {"taken", "T"}}));
    // Only the step that took effect is logged, so the undo below leaves b and c alone.
    EXPECT_EQ(log.steps(), (QList<RenamePair>{{"a", "a1"}}));
    RenameLog undoLog;
    perform(tree, RenameLog::undoPairs(log.steps()), undoLog);
    EXPECT_EQ(contents(tree), (std::map<QByteArray, std::string>{
                                  {"a", "A"}, {"b", "B"}, {"c", "C"}, {"taken", "T"}}));
}

TEST(RenameJobTest, AChainWhoseHeadFailsMovesNothingOfIt) {
    const TempTree tree({"a=A", "b=B", "c=C", "d=D"});
    RenameLog log;
    // The head of the chain cannot be done (a name longer than the system
    // allows), so none of the names it would free may be taken.
    const QByteArray tooLong(300, 'x');
    // d to d1 is not part of the chain and still succeeds. The chain has to run c, b, a, so its
    // first step fails and the other two stay put.
    const QStringList lines =
        perform(tree, {{"d", "d1"}, {"a", "b"}, {"b", "c"}, {"c", tooLong}}, log);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Could not rename \u201Cc\u201D")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(": File name too long")))
        << lines.first().toStdString();
    EXPECT_EQ(contents(tree),
              (std::map<QByteArray, std::string>{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d1", "D"}}));
    RenameLog undoLog;
    perform(tree, RenameLog::undoPairs(log.steps()), undoLog);
    EXPECT_EQ(contents(tree),
              (std::map<QByteArray, std::string>{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}}));
}

TEST(RenameJobTest, AMissingFolderIsOneLine) {
    RenameLog log;
    TaskContext context;
    const QStringList lines =
        RenameJob::perform("/nonexistent-folder-of-a-test", {{"a", "b"}}, log, context);
    EXPECT_EQ(lines, QStringList{QStringLiteral(
                         "/nonexistent-folder-of-a-test: No such file or directory")});
}

TEST(RenameJobTest, ACancelledJobStopsBetweenSteps) {
    const TempTree tree({"a=A"});
    RenameLog log;
    TaskContext context;
    context.cancel();
    // Cancelling beforehand shows that the check comes before the first rename. Unlike a failed
    // rename it is thrown, and the caller's log can still be read afterwards.
    EXPECT_THROW(RenameJob::perform(tree.path(), {{"a", "b"}}, log, context), Cancelled);
    EXPECT_TRUE(tree.exists("a"));
    EXPECT_TRUE(log.steps().isEmpty());
}

TEST(RenameJobTest, KeepsTheBytesOfANonUtf8NameTheMasksLeaveAlone) {
    const TempTree tree({"\xff\xfe caf\xe9.txt=X", "ok.txt=Y"});
    QList<FileItem> items = FileItem::load(tree.path());
    // The counter [C] follows list order, so sorting fixes which file gets 1: ok.txt starts with
    // 6F and comes before FF.
    std::sort(items.begin(), items.end(),
              [](const FileItem& a, const FileItem& b) { return a.name < b.name; });
    RenameRules rules;
    rules.nameMask = QStringLiteral("[N]_\u00e4[C]");
    rules.search = QStringLiteral("caf");
    rules.replacement = QStringLiteral("CAF");
    rules.caseSensitive = true;
    const RenamePlan plan(items, rules, [&](const QByteArray& name) { return tree.exists(name); });
    ASSERT_FALSE(plan.hasProblems());
    RenameLog log;
    EXPECT_EQ(perform(tree, plan.pairs(), log), QStringList());
    // The mask's ä is added as UTF-8 (C3 A4) while the bytes FF, FE and E9 stay as they were; a
    // round trip through decoded text would lose them. The literals are split so that the digit
    // after A4 does not join the escape.
    EXPECT_EQ(contents(tree), (std::map<QByteArray, std::string>{{"ok_\xc3\xa4"
                                                                  "1.txt",
                                                                  "Y"},
                                                                 {"\xff\xfe CAF\xe9_\xc3\xa4"
                                                                  "2.txt",
                                                                  "X"}}));
}

TEST(RenameLogTest, UndoPairsReverseTheNetEffect) {
    // A cycle of two through a temporary name, and a plain rename.
    const QList<RenamePair> steps{{"a", ".t"}, {"b", "a"}, {".t", "b"}, {"c", "d"}};
    // The temporary name drops out: a ended at b, b at a and c at d. The reversed pairs start with
    // c, whose first step came last, and comparing lists checks that order too.
    EXPECT_EQ(RenameLog::undoPairs(steps), (QList<RenamePair>{{"d", "c"}, {"a", "b"}, {"b", "a"}}));
    EXPECT_TRUE(RenameLog::undoPairs({}).isEmpty());
    // Back and forth again: nothing to undo.
    EXPECT_TRUE(RenameLog::undoPairs({{"a", "b"}, {"b", "a"}}).isEmpty());
}

} // namespace
