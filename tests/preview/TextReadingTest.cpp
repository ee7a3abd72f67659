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
QByteArray utf16le(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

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
            const TextBlockReader::Block block = reader.block(offset, 1001);
            ASSERT_GT(block.end, offset) << file.name;
            EXPECT_FALSE(block.text.contains(QChar::ReplacementCharacter)) << file.name;
            joined += block.text;
            offset = block.end;
        }
        EXPECT_EQ(joined, text) << file.name;
    }
}

TEST(TextBlockReaderTest, ABlockStartingInsideACharacterBeginsAtTheNextOne) {
    TempTree tree;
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
        EXPECT_EQ(index.lines(), lines + 1) << file.name;
        qint64 line = 0;
        const qint64 offset = index.checkpointBefore(LineIndex::stride * 2 + 1, &line);
        EXPECT_EQ(line, LineIndex::stride * 2) << file.name;
        const QString from = reader.block(offset, 40).text;
        EXPECT_TRUE(from.startsWith(QStringLiteral("%1\n").arg(line))) << file.name;
        ASSERT_TRUE(!spy.isEmpty() || spy.wait(5000));
        EXPECT_TRUE(spy.last().at(2).toBool());
    }
}

TEST(HexFormatTest, LinesShowOffsetPairsAndPrintableBytes) {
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
    write(tree.path("wide"), utf16le(QStringLiteral("wide text\n")));
    write(tree.path("latin"), "caf\xE9 cr\xE8me\n");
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
