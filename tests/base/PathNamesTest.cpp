/*
 * Exercises the path helpers on raw bytes: normalising without touching the disk's contents, the
 * strict "lies below" test, and the hidden ".partial" names built from a path.
 */
#include "base/PathNames.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(PathNames, Standardized) {
    struct Row {
        const char* in;
        const char* out;
    };
    // At the root ".." has nowhere to go and is dropped, so "/../a" gives "/a". A relative path
    // keeps what it cannot cancel: in "a/../../b" the first ".." removes "a" and the second stays,
    // giving "../b".
    const Row rows[] = {
        {"/a/b/", "/a/b"},
        {"/a//b/./c", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},
        {"/", "/"},
        {"a/../../b", "../b"},
        {"./x", "x"},
        {"/a/-n/\xff", "/a/-n/\xff"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PathNames::standardized(row.in), QByteArray(row.out)) << row.in;
}

TEST(PathNames, IsBelowNeedsASlashAtTheBoundary) {
    EXPECT_TRUE(PathNames::isBelow("/a/b/c", "/a/b"));
    EXPECT_FALSE(PathNames::isBelow("/a/bc", "/a/b"));
    EXPECT_FALSE(PathNames::isBelow("/a/b", "/a/b"));
    EXPECT_TRUE(PathNames::isBelow("/x", "/"));
}

TEST(PathNames, PartialNamesStayWithinTheNameLimit) {
    // Without this option "." stops at a line feed, and the name "-n\nz" could not match.
    const QRegularExpression shape(QStringLiteral("^\\..*\\.[0-9A-F]{8}\\.partial$"),
                                   QRegularExpression::DotMatchesEverythingOption);
    // The dots, eight digits and "partial" add 18 bytes, so 240 bytes would grow to 258 and the
    // name must be shortened.
    for (const QByteArray& name : {QByteArray("report.pdf"), QByteArray(255, 'x'),
                                   QByteArray(240, 'y'), QByteArray("-n\nz")}) {
        const QByteArray partial = PathNames::partialName("/dir/" + name);
        ASSERT_TRUE(partial.startsWith("/dir/."));
        const QByteArray last = PathNames::lastComponent(partial);
        EXPECT_LE(last.size(), 255);
        EXPECT_TRUE(shape.match(QString::fromLatin1(last)).hasMatch()) << last.constData();
        if (name.size() < 200) {
            EXPECT_TRUE(last.startsWith('.' + name + '.'));
        }
    }
    EXPECT_NE(PathNames::partialName("/d/f"), PathNames::partialName("/d/f"));
}
