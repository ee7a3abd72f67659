/*
 * Tests turning the text of a remote directory listing into entries, mostly from literal listings
 * in the layouts that sftp and FTP servers print. The current time is passed to the parser, since
 * a stamp without a year can only be completed relative to it. Names are compared as raw bytes
 * because a server need not use UTF-8. Lines that do not fit the layout, or whose name could lead
 * out of the folder, must give no entry, while an unreadable date or size costs only that column.
 * The last test covers the separate step that undoes the client's octal escapes.
 */
#include "servers/RemoteListing.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Hour and minute default to midnight, which is what a listing line with a year and no time is
// expected to give.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// Keeps only the names, as bytes and in listing order, so one comparison covers which lines became
// entries and in what order.
QByteArrayList names(const QList<RemoteEntry>& entries) {
    QByteArrayList out;
    for (const RemoteEntry& e : entries)
        out.append(e.name);
    return out;
}

// A fixed "now" keeps the expected years the same on whatever day the tests run.
const QDateTime referenceNow = local(2026, 11, 16, 21, 0);

} // namespace

TEST(RemoteListing, ReadsTheLongLayoutWithDatesTypesAndLinks) {
    const QByteArray text =
        "sftp> ls -lan\n"
        "drwxr-xr-x    5 501      20            160 Nov 16 20:39 .\n"
        "drwxr-xr-x    9 501      20            288 Nov 16 20:39 ..\n"
        "drwxr-xr-x    2 501      20             64 Mar  3  2024 My Folder\n"
        "-rw-r--r--    1 501      20        1234567 Nov  1 09:05 report final.pdf\n"
        "lrwxr-xr-x    1 root     wheel          11 Jan  2 03:04 current -> releases/42\n";
    const QList<RemoteEntry> entries = RemoteListing::parse(text, referenceNow);
    // The echoed command and the "." and ".." lines give no entry, spaces inside a name are kept,
    // and a link loses its arrow and target. This has to be an ASSERT, as the checks below index
    // the entries.
    ASSERT_EQ(names(entries), (QByteArrayList{"My Folder", "report final.pdf", "current"}));

    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_FALSE(entries[0].isSymlink);
    EXPECT_EQ(entries[0].modified, local(2024, 3, 3));

    EXPECT_FALSE(entries[1].isDirectory);
    EXPECT_FALSE(entries[1].isSymlink);
    EXPECT_EQ(entries[1].size, 1234567);
    EXPECT_EQ(entries[1].modified, local(2026, 11, 1, 9, 5));

    // A link is reported as a link and not as a directory; the target's type does not appear in
    // the listing.
    EXPECT_FALSE(entries[2].isDirectory);
    EXPECT_TRUE(entries[2].isSymlink);
    // The line has no year. January 2 of 2026 lies before the reference time in November 2026, so
    // that year is taken.
    EXPECT_EQ(entries[2].modified, local(2026, 1, 2, 3, 4));
}

// The layouts the servers we drive really print, and the lines that must not
// become entries. Each row: a name, the listing, the names that come back.
TEST(RemoteListing, NamesComeBackVerbatimOrNotAtAll) {
    struct Case {
        const char* label;
        QByteArray text;
        QByteArrayList expected;
    };
    // Only one separator after the date is removed, so a second space belongs to the name, as in "
    // lead". Names that contain a slash or are ".." are dropped, for a link after its target is
    // cut off: ".. -> /" becomes ".." and goes. The arrow is cut only on links; a regular file may
    // be called "a -> b". In the last row U+2028, U+0085 and the form feed end a line just as a
    // newline does.
    const Case cases[] = {
        {"openssh-ls-lan-unknown-link-count",
         "sftp> cd \"/home/t\"\nsftp> ls -lan\n"
         "-rw-r--r--    ? qvtest   root            0 Dec 18 11:05  lead\n"
         "drwxr-xr-x    ? qvtest   root         4096 Dec 18 11:05 .\n"
         "drwxr-xr-x    ? root     root         4096 Dec 18 11:05 ..\n"
         "-rw-r--r--    ? qvtest   root            0 Dec 18 11:05 a b [1]*.txt\n"
         "lrwxrwxrwx    ? qvtest   root            6 Dec 18 11:05 lnk\n",
         {" lead", "a b [1]*.txt", "lnk"}},
        {"pyftpdlib-list",
         "drwxrwxrwx   2 qvtest   qvtest       4096 Dec 18 10:41 sub dir\r\n"
         "-rw-r--r--   1 qvtest   qvtest         12 Jan 05  2025 old.txt\r\n"
         "lrwxrwxrwx   1 qvtest   qvtest          6 Dec 18 10:41 link -> target\r\n",
         {"sub dir", "old.txt", "link"}},
        {"hostile-names-dropped",
         "-rw-r--r-- 1 u g 5 Jan  1  2024 ../../.ssh/authorized_keys\n"
         "-rw-r--r-- 1 u g 5 Jan  1  2024 /etc/passwd\n"
         "drwxr-xr-x 1 u g 5 Jan  1  2024 ..\n"
         "-rw-r--r-- 1 u g 5 Jan  1  2024 a/b\n"
         "lrwxrwxrwx 1 u g 5 Jan  1  2024 .. -> /\n"
         "-rw-r--r-- 1 u g 5 Jan  1  2024 fine.txt\n",
         {"fine.txt"}},
        {"nul-in-name-dropped", QByteArray("-rw-r--r-- 1 u g 5 Jan  1  2024 a\0b\n", 34), {}},
        {"arrow-kept-on-regular-file", "-rw-r--r-- 1 u g 5 Jan  1  2024 a -> b\n", {"a -> b"}},
        {"link-cut-at-first-arrow", "lrwxrwxrwx 1 u g 5 Jan  1  2024 a -> b -> c\n", {"a"}},
        {"acl-and-xattr-markers",
         "-rw-r--r--@ 1 u g 5 Jan 1 2024 x\ndrwxr-xr-x+ 3 u g 5 Jan 1 2024 y\n",
         {"x", "y"}},
        {"numeric-and-named-owners", "-rw-r--r-- 1 0 0 5 Jan 1 2024 n\n", {"n"}},
        {"device-size-with-comma-skipped", "crw-r--r-- 1 root root 4, 64 Jan  1  2024 tty0\n", {}},
        {"non-utf8-bytes-kept",
         "-rw-r--r-- 1 u g 5 Jan  1  2024 bad\xff\xfename\n",
         {"bad\xff\xfename"}},
        {"other-layouts-skipped",
         "total 12\n01-02-24  03:04PM       <DIR>          Windows\n"
         "type=file;size=5; modify.txt\nsftp> pwd\n",
         {}},
        {"empty", "", {}},
        {"only-separator-after-stamp", "-rw-r--r-- 1 u g 5 Jan  1  2024 \n", {}},
        {"tab-separated-columns", "-rw-r--r--\t1\tu\tg\t5\tJan\t1\t2024\ttabbed\n", {"tabbed"}},
        {"short-permissions-skipped", "-rw-r--r- 1 u g 5 Jan  1  2024 x\n", {}},
        {"unicode-line-separators-split",
         "-rw-r--r-- 1 u g 5 Jan 1 2024 one\xe2\x80\xa8-rw-r--r-- 1 u g 5 Jan 1 2024 two\xc2\x85"
         "-rw-r--r-- 1 u g 5 Jan 1 2024 three\f-rw-r--r-- 1 u g 5 Jan 1 2024 four",
         {"one", "two", "three", "four"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(names(RemoteListing::parse(c.text, referenceNow)), c.expected);
    }
}

TEST(RemoteListing, DatesWithoutYearAndUnreadableColumns) {
    struct Case {
        const char* label;
        QDateTime now;
        QByteArray line;
        std::optional<QDateTime> modified;
        qint64 size;
    };
    // A stamp without a year gets the year of "now", unless that puts it more than a day ahead;
    // then the year before is used. Seen on Nov 16 2026 at 21:00, Nov 17 20:00 is 23 hours ahead
    // and stays in 2026, while Nov 17 22:00 is 25 hours ahead and becomes 2025. The day of slack
    // allows for clocks that disagree. A size above 9223372036854775807 does not fit in qint64 and
    // reads as 0.
    const Case cases[] = {
        {"late-december-seen-in-january-is-last-year", local(2027, 1, 3, 12, 0),
         "-rw-r--r-- 1 u g 7 Dec 30 23:59 f", local(2026, 12, 30, 23, 59), 7},
        {"clock-skew-of-less-than-a-day-keeps-the-year", local(2026, 11, 16, 21, 0),
         "-rw-r--r-- 1 u g 7 Nov 17 20:00 f", local(2026, 11, 17, 20, 0), 7},
        {"more-than-a-day-ahead-is-last-year", local(2026, 11, 16, 21, 0),
         "-rw-r--r-- 1 u g 7 Nov 17 22:00 f", local(2025, 11, 17, 22, 0), 7},
        {"year-form-is-midnight", referenceNow, "-rw-r--r-- 1 u g 7 Feb 28 1999 f",
         local(1999, 2, 28), 7},
        {"unknown-month-keeps-entry", referenceNow, "-rw-r--r-- 1 u g 7 Foo 28 1999 f",
         std::nullopt, 7},
        {"impossible-day-keeps-entry", referenceNow, "-rw-r--r-- 1 u g 7 Feb 31 10:00 f",
         std::nullopt, 7},
        {"size-beyond-64-bits-is-zero", referenceNow,
         "-rw-r--r-- 1 u g 99999999999999999999 Jan 1 2024 f", local(2024, 1, 1), 0},
        {"largest-64-bit-size", referenceNow, "-rw-r--r-- 1 u g 9223372036854775807 Jan 1 2024 f",
         local(2024, 1, 1), 9223372036854775807LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QList<RemoteEntry> entries = RemoteListing::parse(c.line, c.now);
        // Exactly one entry must come back even for a bad month, day or size, and without a
        // newline at the end of the line.
        ASSERT_EQ(entries.size(), 1);
        // For unreadable dates the expected value is nullopt, so an invalid QDateTime in its place
        // would fail.
        EXPECT_EQ(entries[0].modified, c.modified);
        EXPECT_EQ(entries[0].size, c.size);
    }
}

TEST(RemoteListing, ClientEscapesAreDecodedOnlyWhereTheClientMakesThem) {
    struct Case {
        const char* label;
        QByteArray printed;
        QByteArray name;
    };
    // An escape is a backslash with three octal digits: \303\251 becomes the bytes c3 a9, the
    // UTF-8 form of é. Printable characters are not escaped by the client, so \101 and \057 are
    // literal text; decoding the latter would put a slash into a name. NUL, line feed and carriage
    // return stay as printed too, and so does \30 at the end, which is one digit short.
    const Case cases[] = {
        {"utf8-in-c-locale", "caf\\303\\251", "caf\xc3\xa9"},
        {"invalid-utf8", "bad\\377name", "bad\xffname"},
        {"control-and-delete", "x\\001y\\177", "x\x01y\x7f"},
        {"printable-escape-left-alone", "\\101\\057", "\\101\\057"},
        {"nul-and-line-breaks-never-made", "\\000\\012\\015", "\\000\\012\\015"},
        {"lone-backslashes", "a\\b\\", "a\\b\\"},
        {"short-sequence-at-end", "z\\30", "z\\30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RemoteListing::decodeClientEscapes(c.printed), c.name);
    }
}
