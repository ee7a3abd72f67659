/*
 * Feeds lists of made-up items and rename rules to RenamePlan and checks the new names, problem
 * texts and rename pairs it gives back. The name tests share one helper that plans a whole list
 * and returns the new name of its last row, while the plan tests read rows and pairs directly.
 * Nothing here looks at a disk: a callback handed to each plan tells whether a name is taken.
 */
#include "rename/RenamePlan.h"

#include "kit/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The modified time is fixed in local time so that the date masks have one right answer,
// 2024-03-07, wherever the test runs.
FileItem file(const QByteArray& name, bool folder = false) {
    FileItem item;
    item.name = name;
    item.isDirectory = folder;
    item.modified = QDateTime(QDate(2024, 3, 7), QTime(12, 0), Qt::LocalTime);
    return item;
}

// Leaving out the extension mask keeps the item's own extension; an empty one drops it together
// with its dot, as photo.jpg becoming photo.
RenameRules masks(const char* name, const char* extension = "[E]") {
    RenameRules rules;
    rules.nameMask = QString::fromUtf8(name);
    rules.extensionMask = QString::fromUtf8(extension);
    return rules;
}

const RenamePlan::NameTaken nothingTaken = [](const QByteArray&) { return false; };

// Puts index filler items in front, because the counter depends on the row. With index 2 the list
// is other0, other1, item, so a counter starting at 10 with step 5 gives 10 + 2 * 5 = 20, and
// last() picks that row.
QByteArray renamed(const FileItem& item, const RenameRules& rules, qsizetype index = 0) {
    QList<FileItem> items;
    for (qsizetype i = 0; i < index; ++i)
        items << file("other" + QByteArray::number(i));
    items << item;
    return RenamePlan(items, rules, nothingTaken).rows().last().newName;
}

struct MaskCase {
    const char* what;
    QByteArray name;
    bool folder;
    RenameRules rules;
    qsizetype index;
    QByteArray expected;
};

// Zeros fill the number up to the given digits and a minus sign is not counted: 7 with three
// digits gives 007, -1 with two gives -01.
RenameRules counter(const char* mask, qint64 start, qint64 step, int digits) {
    RenameRules rules = masks(mask);
    rules.counterStart = start;
    rules.counterStep = step;
    rules.counterDigits = digits;
    return rules;
}

TEST(RenameMaskTest, FillsEachFieldOfTheMasks) {
    // The byte e9 before a space is not valid UTF-8, so this name is cut by bytes: 3 to 5 are f,
    // e9 and the space.
    const QByteArray latin1 = QByteArray("caf\xe9 menu.txt");
    // Ranges count from one and include both ends, so [N2-4] of abcdef is bcd. An end past the
    // name is cut back, and a start past it yields nothing. The last expected value is split into
    // two literals because the hex escape would otherwise take in the letter a.
    const MaskCase cases[] = {
        {"identity", "report.txt", false, masks("[N]"), 0, "report.txt"},
        {"literal text around", "report.txt", false, masks("old_[N]_x"), 0, "old_report_x.txt"},
        {"extension mask", "photo.JPG", false, masks("[N]", "jpeg"), 0, "photo.jpeg"},
        {"empty extension mask drops the dot", "photo.jpg", false, masks("[N]", ""), 0, "photo"},
        {"extension into the name", "a.tar", false, masks("[N]-[E]", "[E]"), 0, "a-tar.tar"},
        {"counter start and digits", "a.txt", false, counter("[N][C]", 7, 1, 3), 0, "a007.txt"},
        {"counter step by index", "a.txt", false, counter("f[C]", 10, 5, 2), 2, "f20.txt"},
        {"negative counter", "a.txt", false, counter("[C]", -1, 1, 2), 0, "-01.txt"},
        {"range of characters", "abcdef.txt", false, masks("[N2-4]"), 0, "bcd.txt"},
        {"one character", "abcdef.txt", false, masks("[N3]"), 0, "c.txt"},
        {"range to the end", "abcdef.txt", false, masks("[N4-]"), 0, "def.txt"},
        {"range past the end is clamped", "abc", false, masks("[N2-9]"), 0, "bc"},
        {"range beginning past the end", "abc", false, masks("x[N5-6]"), 0, "x"},
        {"range of the extension", "a.jpeg", false, masks("[N]", "[E1-3]"), 0, "a.jpe"},
        {"range counts characters, not bytes", "\xc3\xa9t\xc3\xa9.txt", false, masks("[N2-3]"), 0,
         "t\xc3\xa9.txt"},
        {"range of a non-UTF-8 name counts bytes", latin1, false, masks("[N3-5]"), 0, "f\xe9 .txt"},
        {"date fields", "a.txt", false, masks("[Y]-[M]-[D] [N]"), 0, "2024-03-07 a.txt"},
        {"unknown brackets stay", "a.txt", false, masks("[X][C2][N]"), 0, "[X][C2]a.txt"},
        {"folder keeps its dots in the name", "my.folder", true, masks("[N]!"), 0, "my.folder!"},
        {"dot-file has no extension", ".bashrc", false, masks("[N]", "bak"), 0, ".bashrc.bak"},
        {"mask text becomes UTF-8", "a", false, masks("\u00fc[N]"), 0,
         "\xc3\xbc"
         "a"},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(renamed(file(c.name, c.folder), c.rules, c.index), c.expected) << c.what;
}

struct ReplaceCase {
    const char* what;
    QByteArray name;
    const char* search;
    const char* replacement;
    bool regex;
    bool caseSensitive;
    QByteArray expected;
};

TEST(RenameMaskTest, SearchesAndReplacesInTheWholeNewName) {
    // The search runs over name, dot and extension together, which is why removing each dot from
    // a.b.txt gives abtxt. A group can be written as $1 or \1 in the replacement, and in the last
    // row each dot of the pattern takes one byte that is not UTF-8.
    const ReplaceCase cases[] = {
        {"plain, every match", "a-b-c.txt", "-", "_", false, false, "a_b_c.txt"},
        {"plain ignores case", "IMG_1.JPG", "img_", "", false, false, "1.JPG"},
        {"plain with case", "IMG_1.img", "img", "x", false, true, "IMG_1.x"},
        {"plain takes regex characters literally", "a.b.txt", ".", "", false, false, "abtxt"},
        {"regex with groups", "2024-03-07.txt", "(\\d+)-(\\d+)-(\\d+)", "$3.$2.\\1", true, false,
         "07.03.2024.txt"},
        {"regex ignoring case", "Photo.JPG", "jpg$", "png", true, false, "Photo.png"},
        {"regex with case finds nothing", "Photo.JPG", "jpg$", "png", true, true, "Photo.JPG"},
        {"non-UTF-8 bytes kept around a match", "x\xff-y\xfe", "-", "+", false, false,
         "x\xff+y\xfe"},
        {"non-UTF-8 bytes kept through a group", "\xff\xfe_1", "^(..)_", "$1-", true, false,
         "\xff\xfe-1"},
    };
    for (const ReplaceCase& c : cases) {
        RenameRules rules;
        rules.search = QString::fromUtf8(c.search);
        rules.replacement = QString::fromUtf8(c.replacement);
        rules.regularExpression = c.regex;
        rules.caseSensitive = c.caseSensitive;
        EXPECT_EQ(renamed(file(c.name), rules), c.expected) << c.what;
    }
}

TEST(RenameMaskTest, ChangesTheCase) {
    using Change = RenameRules::CaseChange;
    // The change covers the extension too, and firstLetter raises the first character and lowers
    // the rest: hOLIDAY PHOTO.JPG becomes Holiday photo.jpg.
    const struct {
        Change change;
        QByteArray name;
        QByteArray expected;
    } cases[] = {
        {Change::unchanged, "MiXed.Txt", "MiXed.Txt"},
        {Change::lower, "MiXed \xc3\x84.TXT", "mixed \xc3\xa4.txt"},
        {Change::upper,
         "\xc3\xa4"
         "bc.txt",
         "\xc3\x84"
         "BC.TXT"},
        {Change::firstLetter, "hOLIDAY PHOTO.JPG", "Holiday photo.jpg"},
        {Change::firstLetter, "\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9"},
        // Other bytes: only ASCII letters change, the rest stays byte for byte.
        {Change::upper, "ab\xe9\xff.txt", "AB\xe9\xff.TXT"},
        {Change::lower, "AB\xc9.TXT", "ab\xc9.txt"},
    };
    for (const auto& c : cases) {
        RenameRules rules;
        rules.caseChange = c.change;
        EXPECT_EQ(renamed(file(c.name), rules), c.expected) << c.name.toStdString();
    }
}

TEST(RenamePlanTest, FlagsEveryProblemBeforeRenaming) {
    // The names the callback reports as present. The item a.txt is itself among them, so the first
    // row shows that keeping one's own name is no clash.
    const QSet<QByteArray> folder{"a.txt", "b.txt", "c.txt", "taken.txt", "dangling"};
    const RenamePlan::NameTaken taken = [&](const QByteArray& name) {
        return folder.contains(name);
    };
    const struct {
        const char* what;
        RenameRules rules;
        QList<QByteArray> items;
        // One entry per item in row order, empty where the row has no problem. A duplicate marks
        // both rows, since a.txt and b.txt would both become same.txt.
        QList<QString> problems;
    } cases[] = {
        {"no change is fine", masks("[N]"), {"a.txt"}, {QString()}},
        {"empty name", masks("", ""), {"a.txt"}, {RenamePlan::emptyName}},
        {"slash", masks("x/[N]"), {"a.txt"}, {RenamePlan::badCharacter}},
        {"dot names", masks(".", ""), {"a.txt"}, {RenamePlan::dotName}},
        {"two the same",
         masks("same"),
         {"a.txt", "b.txt"},
         {RenamePlan::duplicate, RenamePlan::duplicate}},
        {"name of another file", masks("taken"), {"a.txt"}, {RenamePlan::exists}},
        {"dangling link's name", masks("dangling", ""), {"a.txt"}, {RenamePlan::exists}},
        {"name of a renamed item is free", masks("[N]", "old"), {"a.txt"}, {QString()}},
    };
    for (const auto& c : cases) {
        QList<FileItem> items;
        for (const QByteArray& name : c.items)
            items << file(name);
        const RenamePlan plan(items, c.rules, taken);
        QList<QString> problems;
        for (const RenamePlan::Row& row : plan.rows())
            problems << row.problem;
        EXPECT_EQ(problems, c.problems) << c.what;
        // A list built from a size alone holds that many empty strings, so the right side is true
        // as soon as one row expects a problem.
        EXPECT_EQ(plan.hasProblems(), c.problems != QList<QString>(c.problems.size())) << c.what;
    }
}

TEST(RenamePlanTest, NamesOfTheRenamedItemsMayBeReused) {
    // Unchanged names are no problem and no work, even though they are taken.
    const RenamePlan same({file("a.txt"), file("c.txt")}, masks("[N]", "[E]"),
                          [](const QByteArray&) { return true; });
    EXPECT_FALSE(same.hasProblems());
    EXPECT_TRUE(same.pairs().isEmpty());
    RenameRules counters = masks("[C]", "txt");
    // Counting down from 2 gives 2 + 0 * -1 = 2 for the first item and 2 + 1 * -1 = 1 for the
    // second, which swaps the two names.
    counters.counterStart = 2;
    counters.counterStep = -1;
    // "1.txt" -> "2.txt", "2.txt" -> "1.txt": both names are in the folder,
    // and both belong to renamed items.
    const RenamePlan cycle({file("1.txt"), file("2.txt")}, counters,
                           [](const QByteArray&) { return true; });
    EXPECT_FALSE(cycle.hasProblems());
    EXPECT_EQ(cycle.pairs(), (QList<RenamePair>{{"1.txt", "2.txt"}, {"2.txt", "1.txt"}}));
}

TEST(RenamePlanTest, AnInvalidPatternIsAProblemOfEveryRow) {
    RenameRules rules;
    // A group that is opened and not closed does not compile as a regular expression. The pattern
    // is shared by the whole plan, so each row carries the message, of which the beginning is
    // compared.
    rules.search = QStringLiteral("(unclosed");
    rules.regularExpression = true;
    const RenamePlan plan({file("a"), file("b")}, rules, nothingTaken);
    for (const RenamePlan::Row& row : plan.rows())
        EXPECT_TRUE(row.problem.startsWith(QStringLiteral("The search pattern is not valid")))
            << row.problem.toStdString();
    rules.regularExpression = false; // the same text searched literally is fine
    EXPECT_FALSE(RenamePlan({file("a")}, rules, nothingTaken).hasProblems());
}

} // namespace
