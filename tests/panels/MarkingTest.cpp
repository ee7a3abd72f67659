/*
 * Checks how PanelModel keeps, changes and reports marks, using hand-built listings with no view
 * or controller. Each test fills a model through fill(), marks by pattern, by row or all at once,
 * then compares the resulting set of raw byte names. The parent row sits at row 0 throughout and
 * must stay unmarked. The last tests cover two neighbours of marking: the pattern suggested for
 * the cursor row and the recognition of image names.
 */
#include "Printers.h"
#include "panels/MarkPattern.h"
#include "panels/PanelModel.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {
FileItem item(const QByteArray& name, bool folder = false, qint64 size = 0) {
    FileItem i;
    i.url = Location::local("/x/" + name);
    i.name = name;
    i.isDirectory = folder;
    i.size = size;
    return i;
}

// A model over `names` (folders end in "/") with the parent row on top.
void fill(PanelModel& model, const QList<QByteArray>& names) {
    QList<FileItem> items;
    for (const QByteArray& name : names) {
        // "build/" becomes a folder named "build" of size 0, while "abc" becomes a file of 1000
        // bytes.
        if (name.endsWith('/'))
            items.append(item(name.chopped(1), true));
        else
            items.append(item(name, false, 1000));
    }
    model.setListing(items);
    FileItem parent = item("..", true);
    parent.isParent = true;
    model.setParentRow(parent);
    // The folder list contains ".profile", so hidden names must be shown before rebuild() makes
    // the rows.
    model.setShowHidden(true);
    model.rebuild();
}

// "caf\xe9.TXT" is not valid UTF-8, so a match that needed decodable names would miss it.
const QList<QByteArray> folder{"abc",      "aXc",    "ac",        "notes.txt", "README.MD",
                               ".profile", "build/", "trace.log", "Makefile",  "caf\xe9.TXT"};
} // namespace

TEST(MarkPattern, MarksByWildcardWords) {
    struct Case {
        const char* pattern;
        QSet<QByteArray> marked;
    };
    // Spaces and semicolons both separate words, and case is ignored: "*.txt" takes "caf\xe9.TXT"
    // too. "*.*" also takes names without a dot, such as "Makefile". Separators alone mark
    // nothing, and ".." does not reach the parent row.
    const Case cases[] = {
        {"*.txt *.md", {"notes.txt", "README.MD", "caf\xe9.TXT"}},
        {"*.txt;*.log", {"notes.txt", "trace.log", "caf\xe9.TXT"}},
        {"*.*",
         {"abc", "aXc", "ac", "notes.txt", "README.MD", ".profile", "build", "trace.log",
          "Makefile", "caf\xe9.TXT"}},
        {"*",
         {"abc", "aXc", "ac", "notes.txt", "README.MD", ".profile", "build", "trace.log",
          "Makefile", "caf\xe9.TXT"}},
        {"a?c", {"abc", "aXc"}},
        {"[mb]*", {"build", "Makefile"}},
        {"  ; ;", {}},
        {"..", {}},
    };
    for (const Case& c : cases) {
        PanelModel model;
        fill(model, folder);
        model.mark(QString::fromLatin1(c.pattern), true);
        EXPECT_EQ(model.marks(), c.marked) << c.pattern;
    }
}

TEST(MarkPattern, UnmarkingTouchesOnlyMatchingNames) {
    PanelModel model;
    fill(model, folder);
    model.mark(QStringLiteral("*.log a*"), true);
    // The first call marks trace.log, abc, aXc and ac; this one takes only trace.log away.
    model.mark(QStringLiteral("*.log"), false);
    EXPECT_EQ(model.marks(), (QSet<QByteArray>{"abc", "aXc", "ac"}));
}

TEST(Marking, AllInvertAndTheParentRow) {
    PanelModel model;
    fill(model, {"a", "b/", "c"});
    model.invertMarks();
    EXPECT_EQ(model.marks(), (QSet<QByteArray>{"a", "b", "c"}));
    // Taking b out leaves a and c marked, so the next inversion leaves b alone.
    model.toggleMark(model.rowOf("b"));
    model.invertMarks();
    EXPECT_EQ(model.marks(), QSet<QByteArray>{"b"});
    EXPECT_FALSE(model.toggleMark(0));
    EXPECT_FALSE(model.isMarked(".."));
    model.unmarkAll();
    model.markAll();
    EXPECT_EQ(model.marks().size(), 3);
}

TEST(Marking, OperationItemsAreTheMarksInTableOrderElseTheCursor) {
    PanelModel model;
    fill(model, {"c.txt", "a.txt", "b.txt"});
    EXPECT_TRUE(model.operationItems(0).isEmpty()); // the cursor on ".."
    EXPECT_TRUE(model.operationItems(-1).isEmpty());
    ASSERT_EQ(model.operationItems(model.rowOf("b.txt")).size(), 1);
    // Marked in the order c, a, yet expected back as a, c. The cursor's b.txt is left out because
    // marks take precedence over it.
    model.toggleMark(model.rowOf("c.txt"));
    model.toggleMark(model.rowOf("a.txt"));
    const QList<FileItem> items = model.operationItems(model.rowOf("b.txt"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QByteArray("a.txt"));
    EXPECT_EQ(items[1].name, QByteArray("c.txt"));
}

TEST(Marking, MarksSurviveAReloadOnlyForNamesStillListed) {
    PanelModel model;
    fill(model, {"keep", "gone"});
    model.markAll();
    // Refilling the same model acts as the reload: "gone" loses its mark and "new" does not gain
    // one.
    fill(model, {"keep", "new"});
    EXPECT_EQ(model.marks(), QSet<QByteArray>{"keep"});
}

TEST(Marking, SuggestedPatternIsTheCursorFilesExtension) {
    PanelModel model;
    fill(model, {"report.final.PDF", ".profile", "dir.d/", "plain", "trailing."});
    struct Case {
        const char* cursor;
        const char* expected;
    };
    // Only the text after the last dot counts, with its case kept. A leading dot, a trailing dot
    // or a folder gives "*".
    const Case cases[] = {{"report.final.PDF", "*.PDF"},
                          {".profile", "*"},
                          {"dir.d", "*"},
                          {"plain", "*"},
                          {"..", "*"},
                          {"trailing.", "*"}};
    for (const Case& c : cases)
        EXPECT_EQ(model.suggestedPattern(model.rowOf(c.cursor)), QString::fromLatin1(c.expected))
            << c.cursor;
    EXPECT_EQ(model.suggestedPattern(-1), QStringLiteral("*"));
}

TEST(Marking, ImagesAreKnownByTheirExtensionsType) {
    for (const char* name : {"a.JPG", "b.heic", "c.png", "d.gif", "e.webp", "f.svg"})
        EXPECT_TRUE(PanelModel::isImage(name)) << name;
    // ".png" is a name with a leading dot, not an extension, and "i." has an empty one.
    for (const char* name : {"f.txt", "g.pdf", "noext", ".png", "h.unknownext", "i."})
        EXPECT_FALSE(PanelModel::isImage(name)) << name;
}
