#include "PreviewFixtures.h"

#include "kit/TempTree.h"
#include "preview/LineIndex.h"
#include "preview/TextBlockReader.h"
#include "preview/ui/PreviewWindow.h"
#include "preview/ui/TextView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// A sparse file of `size` bytes: `head` at its start, `tail` at its end,
// nothing (zeros, never stored) between.
void writeSparse(const QByteArray& path, qint64 size, const QByteArray& head,
                 const QByteArray& tail) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ASSERT_EQ(::pwrite(fd, head.constData(), head.size(), 0), head.size());
    ASSERT_EQ(::pwrite(fd, tail.constData(), tail.size(), size - tail.size()), tail.size());
    ::close(fd);
}

QByteArray numbered(const char* word, int count, int width) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += word + QByteArray::number(i).rightJustified(width, '0') + '\n';
    return out;
}

void press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

// The number in a top line such as "tail 0042", or -1.
int numberIn(const QString& line, const QString& word) {
    if (!line.startsWith(word))
        return -1;
    bool ok = false;
    const int number = line.mid(word.size()).section(u' ', 0, 0).toInt(&ok);
    return ok ? number : -1;
}
} // namespace

class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(480, 320);
        view.show();
    }
    void open(const char* name) {
        view.setReader(std::make_shared<TextBlockReader>(tree.path(name)));
    }
    // The characters the view holds: a few blocks, whatever the file.
    int held() const { return view.document()->characterCount(); }
    // Pages down, lines down, lines up, checking the line at the top.
    void walk();

    TempTree tree;
    TextView view;
};

TEST_F(TextViewTest, AMultiGigabyteFileShowsItsEndAndMovesBackUpLineByLine) {
    const qint64 size = qint64(3) << 30;
    writeSparse(tree.path("huge.log"), size, numbered("head ", 50, 4),
                "\n" + numbered("tail ", 3000, 4));
    open("huge.log");
    EXPECT_EQ(numberIn(view.topLine(), QStringLiteral("head ")), 0);

    press(&view, Qt::Key_End);
    EXPECT_TRUE(view.toPlainText().endsWith(QStringLiteral("tail 2999\n")));
    EXPECT_EQ(view.shownEnd(), size);
    EXPECT_EQ(view.fileBar()->value(), view.fileBar()->maximum());
    int top = numberIn(view.topLine(), QStringLiteral("tail "));
    ASSERT_GT(top, 2900);

    // Page Up back through every tail line: blocks before are read as
    // needed, the far ones let go.
    const int page = view.verticalScrollBar()->pageStep();
    ASSERT_GT(page, 1);
    int presses = 0;
    while (top > page && presses++ < 2000) {
        press(&view, Qt::Key_PageUp);
        const int now = numberIn(view.topLine(), QStringLiteral("tail "));
        ASSERT_EQ(now, top - page)
            << "after " << presses << " pages; value " << view.verticalScrollBar()->value()
            << " max " << view.verticalScrollBar()->maximum() << " page "
            << view.verticalScrollBar()->pageStep() << " blocks " << view.document()->blockCount()
            << " start " << view.shownStart();
        top = now;
        ASSERT_LT(held(), 6 * int(TextBlockReader::blockSize));
    }
    while (top > 0) {
        press(&view, Qt::Key_Up);
        const int now = numberIn(view.topLine(), QStringLiteral("tail "));
        ASSERT_EQ(now, top - 1);
        top = now;
    }
    // The bar follows: the tail is the last few kilobytes of the file.
    const QScrollBar* bar = view.fileBar();
    EXPECT_GE(qint64(bar->value()) * view.barUnit(), size - 64 * 1024);
    EXPECT_LT(bar->value(), bar->maximum());

    // Up once more: the long line of zeros before the tail.
    press(&view, Qt::Key_Up);
    EXPECT_TRUE(view.topLine().startsWith(QChar(0))) << view.topLine().left(20).toStdString();
    EXPECT_LT(view.topOffset(), size - 3000 * 10);

    press(&view, Qt::Key_Home);
    EXPECT_EQ(view.topLine(), QStringLiteral("head 0000"));
    EXPECT_EQ(view.fileBar()->value(), 0);
}

TEST_F(TextViewTest, DownAndUpWalkAcrossBlocksBothWaysWrappedOrNot) {
    // Lines of 16 bytes: 40,000 of them span ten blocks.
    PreviewFixtures::write(tree.path("lines.txt"), numbered("line ", 40000, 10));
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrapped" : "not wrapped");
        view.setWrap(wrap);
        open("lines.txt");
        walk();
    }
}

void TextViewTest::walk() {
    const int page = view.verticalScrollBar()->pageStep();
    int expected = 0;
    // Far enough that the first blocks are let go of.
    while (expected + page < 25000) {
        press(&view, Qt::Key_PageDown);
        expected += page;
        ASSERT_EQ(numberIn(view.topLine(), QStringLiteral("line ")), expected);
    }
    EXPECT_GT(view.shownStart(), 0);
    for (int i = 0; i < 5; ++i) {
        press(&view, Qt::Key_Down);
        ++expected;
    }
    EXPECT_EQ(numberIn(view.topLine(), QStringLiteral("line ")), expected);
    for (int i = 0; i < 200; ++i) {
        press(&view, Qt::Key_Up);
        --expected;
        ASSERT_EQ(numberIn(view.topLine(), QStringLiteral("line ")), expected) << i;
    }
    // And back to the start by pages: blocks before are read again.
    while (expected >= page) {
        press(&view, Qt::Key_PageUp);
        expected -= page;
        ASSERT_EQ(numberIn(view.topLine(), QStringLiteral("line ")), expected);
        ASSERT_LT(held(), 6 * int(TextBlockReader::blockSize));
    }
}

TEST_F(TextViewTest, TheFileBarStandsForByteOffsetsInTextAndInHex) {
    PreviewFixtures::write(tree.path("lines.txt"), numbered("line ", 100000, 10));
    open("lines.txt");
    QScrollBar* bar = view.fileBar();
    ASSERT_EQ(view.barUnit(), 1);
    EXPECT_EQ(bar->maximum(), 1600000);

    // Into the middle of a line: that line shows at the top.
    bar->setValue(16 * 54321 + 7);
    EXPECT_EQ(view.topLine(), QStringLiteral("line 0000054321"));
    EXPECT_EQ(view.topOffset(), 16 * 54321);
    // Moving on moves the bar by the bytes passed.
    const int page = view.verticalScrollBar()->pageStep();
    press(&view, Qt::Key_PageDown);
    EXPECT_EQ(view.topLine(),
              QStringLiteral("line %1").arg(54321 + page, 10, 10, QLatin1Char('0')));
    EXPECT_NEAR(bar->value(), 16 * (54321 + page), 16 * 8);

    // Hex keeps the place, and the bar places it by offset too.
    view.setHex(true);
    EXPECT_TRUE(view.topLine().startsWith(
        QStringLiteral("%1 ").arg(16 * (54321 + page), 8, 16, QLatin1Char('0'))))
        << view.topLine().toStdString();
    bar->setValue(0x123456);
    EXPECT_TRUE(view.topLine().startsWith(QStringLiteral("00123450 ")))
        << view.topLine().toStdString();
    press(&view, Qt::Key_End);
    EXPECT_TRUE(view.toPlainText().endsWith(QStringLiteral("line 0000099999.\n")));
    const qint64 atEnd = view.topOffset();
    press(&view, Qt::Key_Up);
    EXPECT_EQ(view.topOffset(), atEnd - 16);
}

TEST_F(TextViewTest, Utf16TextReadBackwardsKeepsEveryCharacter) {
    QString text;
    for (int i = 0; i < 6000; ++i)
        text += QStringLiteral("строка %1 😀\n").arg(i);
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    PreviewFixtures::write(tree.path("wide.txt"), bytes);
    open("wide.txt");
    press(&view, Qt::Key_End);
    const int page = view.verticalScrollBar()->pageStep();
    int last = numberIn(view.topLine(), QStringLiteral("строка "));
    ASSERT_GT(last, 5900);
    while (last >= page) {
        press(&view, Qt::Key_PageUp);
        const QString top = view.topLine();
        ASSERT_TRUE(top.endsWith(QStringLiteral(" 😀"))) << top.toStdString();
        ASSERT_EQ(numberIn(top, QStringLiteral("строка ")), last - page);
        last -= page;
    }
    EXPECT_FALSE(view.toPlainText().contains(QChar::ReplacementCharacter));
}

// Go-to-line in the viewer window, through the background line index.
class GoToLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewer = std::make_unique<PreviewWindow>();
        viewer->itemCount = [this] { return item ? 1 : 0; };
        viewer->itemAt = [this](int) { return item; };
    }
    void show(const char* name) {
        item = Location::local(tree.path(name));
        viewer->present();
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->shownLocation() == item; }, 20000));
        ASSERT_EQ(viewer->shownKind(), PreviewKind::text);
    }
    void typeLine(const QString& number) {
        press(viewer.get(), Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(viewer->goToField()->isVisible());
        viewer->goToField()->setText(number);
        QTest::keyClick(viewer->goToField(), Qt::Key_Return);
    }

    TempTree tree;
    std::optional<Location> item;
    std::unique_ptr<PreviewWindow> viewer;
};

TEST_F(GoToLineTest, CtrlLGoesToTheLineTheIndexFinds) {
    // Lines numbered from 1, past several index checkpoints.
    QByteArray text;
    for (int line = 1; line <= 20000; ++line)
        text += "line " + QByteArray::number(line) + " of the file\n";
    PreviewFixtures::write(tree.path("log.txt"), text);
    show("log.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->indexedLines() == 20000; }, 20000));

    TextView* view = viewer->textView();
    for (const int line : {12345, 1, 4097, 8192}) {
        typeLine(QString::number(line));
        const QString wanted = QStringLiteral("line %1 of the file").arg(line);
        // At the top, and selected.
        EXPECT_EQ(view->topLine().toStdString(), wanted.toStdString());
        EXPECT_EQ(view->textCursor().selectedText().toStdString(), wanted.toStdString());
        EXPECT_FALSE(viewer->goToField()->isVisible());
    }
    // The last line cannot be at the top; it is the one selected. Past the
    // end, the last line too.
    for (const char* line : {"20000", "99999"}) {
        typeLine(QString::fromLatin1(line));
        EXPECT_EQ(view->textCursor().selectedText().toStdString(), "line 20000 of the file");
    }
    // Escape closes the field and leaves the window open.
    press(viewer.get(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(viewer->goToField(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->goToField()->isVisible());
    EXPECT_TRUE(viewer->isVisible());
}

TEST_F(GoToLineTest, ALineNotCountedYetIsSaidSoAndReachedWhenItIs) {
    // Half a gigabyte of nothing between the lines: counting takes a while.
    // Lines 1 to 500 are the head, 501 the zeros, then the tail.
    writeSparse(tree.path("big.log"), qint64(512) << 20, numbered("head ", 500, 4),
                "\n" + numbered("tail ", 100, 3));
    show("big.log");
    typeLine(QStringLiteral("552"));
    if (viewer->textView()->topLine() != QStringLiteral("tail 050")) {
        EXPECT_TRUE(viewer->goToField()->isVisible());
        EXPECT_TRUE(viewer->goToLabel()->text().contains(QStringLiteral("not counted yet")))
            << viewer->goToLabel()->text().toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewer->textView()->topLine() == QStringLiteral("tail 050"); }, 60000))
        << viewer->textView()->topLine().left(20).toStdString();
    EXPECT_FALSE(viewer->goToField()->isVisible());
}

TEST_F(GoToLineTest, TheHintWaitsWhileTheIndexIsFarFromTheLine) {
    // A quarter of a terabyte of nothing: the index is nowhere near its end
    // for minutes, so the line asked for at its end cannot be counted yet.
    writeSparse(tree.path("endless.log"), qint64(256) << 30, numbered("head ", 500, 4), "\nlast\n");
    show("endless.log");
    typeLine(QStringLiteral("502"));
    EXPECT_TRUE(viewer->goToField()->isVisible());
    EXPECT_TRUE(viewer->goToLabel()->text().contains(QStringLiteral("Line 502 is not counted yet")))
        << viewer->goToLabel()->text().toStdString();
    EXPECT_EQ(viewer->textView()->topLine().toStdString(), "head 0000");
    // Another item drops the wait.
    PreviewFixtures::write(tree.path("small.txt"), "small\n");
    show("small.txt");
    EXPECT_FALSE(viewer->goToField()->isVisible());
}

TEST_F(TextViewTest, WrappedLongLinesPageBothWaysInOrder) {
    QByteArray text;
    for (int i = 0; i < 6000; ++i)
        text += "line " + QByteArray::number(i).rightJustified(5, '0') + " " +
                QByteArray(150 + (i % 7) * 20, 'x') + "\n";
    PreviewFixtures::write(tree.path("long.txt"), text);
    view.setWrap(true);
    open("long.txt");
    int last = 0;
    int presses = 0;
    while (last < 5900 && presses++ < 5000) {
        press(&view, Qt::Key_PageDown);
        const int now = numberIn(view.topLine(), QStringLiteral("line "));
        ASSERT_GE(now, last) << presses;
        ASSERT_LE(now, last + view.verticalScrollBar()->pageStep()) << presses;
        last = now;
    }
    EXPECT_GE(last, 5900);
    while (last > 0 && presses++ < 10000) {
        press(&view, Qt::Key_PageUp);
        const int now = numberIn(view.topLine(), QStringLiteral("line "));
        ASSERT_LE(now, last) << presses;
        ASSERT_GE(now, last - view.verticalScrollBar()->pageStep()) << presses;
        last = now;
    }
    EXPECT_EQ(last, 0);
}
