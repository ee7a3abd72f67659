/*
 * Checks how raw file bytes become previewed text: encoding detection, reading in blocks, finding
 * lines, hex output and the choice of preview kind. Tests that need a file build its bytes with
 * the helpers and store them in a temporary tree. The joining tests feed a block's end or start
 * back as the next offset and compare the joined pieces with the original string. Their blocks of
 * 1001 bytes make offsets fall inside characters and UTF-16 units.
 */
#include "kit/TempTree.h"
#include "preview/HexFormat.h"
#include "preview/LineIndex.h"
#include "preview/PreviewType.h"
#include "preview/TextBlockReader.h"
#include "preview/TextEncoding.h"

#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// Puts the high byte of each unit first, so '€' (U+20AC) becomes 20 AC after the FE FF mark.
// Iterating by QChar walks code units, so an emoji is written as its two surrogates.
QByteArray utf16be(const QString& text) {
    QByteArray out("\xFE\xFF", 2);
    for (QChar c : text) {
        out += char(c.unicode() >> 8);
        out += char(c.unicode() & 0xff);
    }
    return out;
}

QByteArray utf16le(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// Insists that one write call stores the full length, as a short file would make later comparisons
// misleading. The ASSERT macros return without a value, so this helper has to stay void.
void write(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    ::close(fd);
}
} // namespace

TEST(TextEncodingTest, BomsUtf8AndLatin1AreToldApart) {
    struct Row {
        const char* name;
        QByteArray head;
        TextEncoding encoding;
        int bom;
    };
    // The UTF-16 rows give their length because the bytes contain NULs: FF FE h 0 i 0 is 6 bytes.
    // The cut row ends in C3, the first byte of a two-byte character, and still counts as UTF-8
    // since a head can stop anywhere. FC never occurs in UTF-8, which leaves Latin-1 for the last
    // row.
    const Row rows[] = {
        {"plain ASCII", "hello\n", TextEncoding::utf8, 0},
        {"UTF-8 without BOM", "gr\xC3\xBC\xC3\x9F", TextEncoding::utf8, 0},
        {"UTF-8 cut inside a character", "gr\xC3", TextEncoding::utf8, 0},
        {"UTF-8 BOM", "\xEF\xBB\xBFhi", TextEncoding::utf8, 3},
        {"UTF-16 LE BOM", QByteArray("\xFF\xFEh\0i\0", 6), TextEncoding::utf16le, 2},
        {"UTF-16 BE BOM", QByteArray("\xFE\xFF\0h\0i", 6), TextEncoding::utf16be, 2},
        {"Latin-1", "gr\xFC\xDF und caf\xE9", TextEncoding::latin1, 0},
    };
    for (const Row& row : rows) {
        const DetectedEncoding found = TextEncodings::detect(row.head);
        EXPECT_EQ(found.encoding, row.encoding) << row.name;
        EXPECT_EQ(found.bomLength, row.bom) << row.name;
    }
}

TEST(TextBlockReaderTest, BlocksNeverCutACharacterAndJoinToTheWholeText) {
    TempTree tree;
    // 3-byte characters across many block boundaries of an odd length.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("€ line %1\n").arg(i);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"utf8", text.toUtf8()}, {"utf16", utf16le(text)}};
    for (const auto& file : files) {
        const QByteArray path = tree.path(file.name);
        write(path, file.bytes);
        const TextBlockReader reader(path);
        QString joined;
        qint64 offset = 0;
        while (offset < reader.size()) {
            // A block need not span exactly the 1001 bytes asked for, so the next one starts at
            // its end, not at offset plus 1001.
            const TextBlockReader::Block block = reader.block(offset, 1001);
            // Without progress the loop would never end, so this check has to be fatal.
            ASSERT_GT(block.end, offset) << file.name;
            EXPECT_FALSE(block.text.contains(QChar::ReplacementCharacter)) << file.name;
            joined += block.text;
            offset = block.end;
        }
        EXPECT_EQ(joined, text) << file.name;
    }
}

TEST(TextBlockReaderTest, ReadingBackwardsNeverCutsACharacterAndJoinsToTheWholeText) {
    TempTree tree;
    QString lines;
    for (int i = 0; i < 800; ++i)
        lines += QStringLiteral("€ line %1 😀 ü\n").arg(i);
    // One line far longer than a block: no break to start at.
    QString longLine;
    // One round is 9 bytes in UTF-8 (2 + 3 + 4) and 8 in UTF-16, so 400 rounds give 3600 and 3200
    // bytes, more than three blocks either way.
    for (int i = 0; i < 400; ++i)
        longLine += QStringLiteral("ü€😀");
    QString latin;
    for (int i = 0; i < 800; ++i)
        latin += QStringLiteral("caf\u00e9 cr\u00e8me %1\n").arg(i);
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } files[] = {
        {"utf8", lines.toUtf8(), lines},
        {"utf8 long line", longLine.toUtf8(), longLine},
        {"utf16le", utf16le(lines), lines},
        {"utf16be", utf16be(lines), lines},
        {"utf16 long line", utf16le(longLine), longLine},
        {"latin1", latin.toLatin1(), latin},
    };
    for (const auto& file : files) {
        const QByteArray path = tree.path(file.name);
        write(path, file.bytes);
        const TextBlockReader reader(path);
        const bool hasBreaks = file.text.contains(u'\n');
        QString joined;
        qint64 end = reader.size();
        for (int guard = 0; guard < 100000; ++guard) {
            // An odd length, so blocks begin anywhere in a character.
            const TextBlockReader::Block block = reader.wholeLinesBefore(end, 1001);
            if (block.start >= end)
                break;
            EXPECT_EQ(block.end, end) << file.name;
            EXPECT_FALSE(block.text.contains(QChar::ReplacementCharacter)) << file.name;
            // The block that starts right after the BOM has no break before it, and the long-line
            // files have none to find, so both are exempt.
            if (hasBreaks && block.start > reader.encoding().bomLength) {
                // Each block begins a line: the text before it ends with a break.
                const TextEncoding encoding = reader.encoding().encoding;
                // The break is one byte in UTF-8 and Latin-1 but two in UTF-16, where a single
                // byte would be half of it.
                const int unit = TextEncodings::unitSize(encoding);
                EXPECT_EQ(TextEncodings::decode(reader.bytes(block.start - unit, unit), encoding),
                          QStringLiteral("\n"))
                    << file.name << " at " << block.start;
            }
            joined.prepend(block.text);
            end = block.start;
        }
        EXPECT_EQ(end, reader.encoding().bomLength) << file.name;
        EXPECT_EQ(joined, file.text) << file.name;
        // Forward by whole lines joins up too, each block ending a line.
        joined.clear();
        qint64 offset = 0;
        while (offset < reader.size()) {
            const TextBlockReader::Block block = reader.wholeLines(offset, 1001);
            ASSERT_GT(block.end, offset) << file.name;
            EXPECT_FALSE(block.text.contains(QChar::ReplacementCharacter)) << file.name;
            if (hasBreaks) {
                EXPECT_TRUE(block.text.endsWith(u'\n')) << file.name;
            }
            joined += block.text;
            offset = block.end;
        }
        EXPECT_EQ(joined, file.text) << file.name;
    }
}

TEST(TextBlockReaderTest, LineStartsAreFoundFromAnyOffsetAndByCount) {
    TempTree tree;
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("line %1 ü\n").arg(i);
    text += QStringLiteral("last, without a break");
    const struct {
        const char* name;
        QByteArray bytes;
        int bom;
        int unit;
    } files[] = {{"utf8", text.toUtf8(), 0, 1}, {"utf16", utf16le(text), 2, 2}};
    for (const auto& file : files) {
        const QByteArray path = tree.path(file.name);
        write(path, file.bytes);
        const TextBlockReader reader(path);
        const auto startOf = [&](int line) {
            const QString before = text.section(u'\n', 0, line - 1);
            const qint64 length = file.unit == 1 ? before.toUtf8().size() : before.size() * 2;
            return line == 0 ? qint64(file.bom) : file.bom + length + file.unit;
        };
        for (const int line : {0, 1, 77, 4096, 4999}) {
            // From inside the line, back to its start.
            EXPECT_EQ(reader.lineStart(startOf(line) + 3 * file.unit), startOf(line))
                << file.name << " line " << line;
            EXPECT_EQ(reader.lineStart(startOf(line)), startOf(line)) << file.name;
            // Counting breaks from the start, and from another line.
            EXPECT_EQ(reader.skipLines(0, line), startOf(line)) << file.name << " line " << line;
            EXPECT_EQ(reader.skipLines(startOf(1), line), startOf(line + 1)) << file.name;
        }
        // Past the end: the start of the last line, and how many there were.
        qint64 passed = 0;
        EXPECT_EQ(reader.skipLines(0, 9999, &passed), startOf(5000)) << file.name;
        EXPECT_EQ(passed, 5000) << file.name;
    }
}

TEST(TextBlockReaderTest, ABlockStartingInsideACharacterBeginsAtTheNextOne) {
    TempTree tree;
    // The bytes are a, E2, 82, AC, b, so offset 2 is inside the euro sign and b is at 4. The
    // literal is split since a b right after AC would be read as part of the hex escape.
    write(tree.path("t"), "a\xE2\x82\xAC"
                          "b");
    const TextBlockReader reader(tree.path("t"));
    const TextBlockReader::Block block = reader.block(2);
    EXPECT_EQ(block.start, 4);
    EXPECT_EQ(block.text, QStringLiteral("b"));
}

TEST(LineIndexTest, CountsLinesOfUtf8AndUtf16AndKeepsCheckpoints) {
    TempTree tree;
    QString text;
    const int lines = int(LineIndex::stride) * 2 + 5;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("%1\n").arg(i);
    text += QStringLiteral("no break at the end");
    const struct {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    } files[] = {{"utf8", text.toUtf8(), TextEncoding::utf8},
                 {"utf16", utf16le(text), TextEncoding::utf16le}};
    for (const auto& file : files) {
        write(tree.path(file.name), file.bytes);
        const TextBlockReader reader(tree.path(file.name));
        LineIndex index(reader.fd(), reader.size(), file.encoding);
        QSignalSpy spy(&index, &LineIndex::progressed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return index.isDone(); }, 10000));
        // The tail without a break counts as a line of its own.
        EXPECT_EQ(index.lines(), lines + 1) << file.name;
        qint64 line = 0;
        // Line numbers count from 0 here, and each numbered line holds its own number, so the text
        // at the returned offset shows whether offset and line belong together.
        const qint64 offset = index.checkpointBefore(LineIndex::stride * 2 + 1, &line);
        EXPECT_EQ(line, LineIndex::stride * 2) << file.name;
        const QString from = reader.block(offset, 40).text;
        EXPECT_TRUE(from.startsWith(QStringLiteral("%1\n").arg(line))) << file.name;
        // The count may be done before any signal has reached the spy, so an empty spy is given
        // time.
        ASSERT_TRUE(!spy.isEmpty() || spy.wait(5000));
        EXPECT_TRUE(spy.last().at(2).toBool());
    }
}

TEST(HexFormatTest, LinesShowOffsetPairsAndPrintableBytes) {
    // 18 bytes from offset 32 (hex 20) make a full row of 16 and a row of 2 at hex 30, padded so
    // the text column stays aligned. The explicit 8 keeps the NUL in the data.
    const QString lines =
        HexFormat::lines(QByteArray("hello\n\x00\xff", 8) + QByteArray(10, 'x'), 32);
    EXPECT_EQ(lines,
              QStringLiteral("00000020  68 65 6c 6c 6f 0a 00 ff 78 78 78 78 78 78 78 78  "
                             "hello...xxxxxxxx\n"
                             "00000030  78 78                                            xx"));
}

TEST(PreviewTypeTest, ContentDecidesNotTheName) {
    TempTree tree;
    tree.create({"folder/"});
    write(tree.path("picture.txt"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    write(tree.path("paper"), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n");
    write(tree.path("notes.jpg"), "just some words\n");
    // After the BOM every second byte is NUL, yet this must still count as text.
    write(tree.path("wide"), utf16le(QStringLiteral("wide text\n")));
    write(tree.path("latin"), "caf\xE9 cr\xE8me\n");
    // The literal is split because E would extend the hex escape, and the length is explicit
    // because the header holds NULs.
    write(tree.path("blob"), QByteArray("\x7f"
                                        "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0",
                                        18));
    const struct {
        const char* name;
        PreviewKind kind;
    } rows[] = {{"folder", PreviewKind::folder}, {"picture.txt", PreviewKind::image},
                {"paper", PreviewKind::pdf},     {"notes.jpg", PreviewKind::text},
                {"wide", PreviewKind::text},     {"latin", PreviewKind::text},
                {"blob", PreviewKind::other}};
    for (const auto& row : rows)
        EXPECT_EQ(PreviewTypes::of(tree.path(row.name)).kind, row.kind) << row.name;
}

TEST(PreviewTypeTest, PipesAreNeverOpened) {
    TempTree tree;
    tree.create({"pipe|"});
    // Opening a pipe for reading would wait for a writer forever.
    EXPECT_EQ(PreviewTypes::of(tree.path("pipe")).kind, PreviewKind::other);
}
