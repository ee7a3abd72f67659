/*
 * Loads real files from a temporary folder into a PreviewWindow and checks what it shows: the
 * kind, picture size, text, header and summary. The window asks the fixture for its data through
 * itemCount and itemAt, so a test moves to another file by changing `item` and then presenting or
 * reloading. Results arrive while the event loop runs, which is why the tests spin it with
 * qWaitFor before looking. One test calls PreviewLoad directly, with no window, to check a
 * cancelled request.
 */
#include "PreviewFixtures.h"

#include "kit/TempTree.h"
#include "preview/ui/ImageView.h"
#include "preview/ui/PreviewLoad.h"
#include "preview/ui/PreviewWindow.h"
#include "preview/ui/TextView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Starts with the byte order mark FF FE, then writes each 16-bit unit low byte first: the tick,
// U+2713, becomes 13 27.
QByteArray utf16le(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}
} // namespace

// One viewer window whose data source names one file at a time.
class PreviewRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewer = std::make_unique<PreviewWindow>();
        // Both callbacks read `item` at the moment they are called, so assigning it is enough to
        // change the data source; the window learns of the change only through present() or
        // reloadData().
        viewer->itemCount = [this] { return item ? 1 : 0; };
        viewer->itemAt = [this](int) { return item; };
    }

    // Shows `name` and waits until its content is on screen.
    PreviewKind show(const char* name) {
        item = Location::local(tree.path(name));
        if (viewer->isVisible())
            viewer->reloadData();
        else
            viewer->present();
        // An ASSERT cannot be used in a function that returns a value, so a timeout is recorded
        // and the kind is returned anyway. Callers check that kind with ASSERT_EQ before they look
        // at the content.
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->shownLocation() == item; }, 20000))
            << name;
        return viewer->shownKind();
    }

    // Members are destroyed in reverse order, so the viewer goes first, while the `item` its
    // callbacks read and the files in the tree still exist.
    TempTree tree;
    std::optional<Location> item;
    std::unique_ptr<PreviewWindow> viewer;
};

TEST_F(PreviewRenderTest, EachContentTypeGetsItsView) {
    using namespace PreviewFixtures;
    tree.create({"folder/", "folder/one#100", "folder/deeper/two#23"});
    write(tree.path("picture.png"), png(QSize(8, 4)));
    write(tree.path("turned.jpg"), jpegTurnedClockwise(QSize(8, 4)));
    write(tree.path("wide.txt"), utf16le(QStringLiteral("wide text ✓\nsecond line\n")));
    // E9 and E8 would each need continuation bytes after them in UTF-8, but a space and an "m"
    // follow, so the text is not valid UTF-8 and Latin-1 is expected.
    write(tree.path("latin.txt"), "caf\xE9 cr\xE8me\n");
    // The literal is split after \x7f because the E of "ELF" is a hex digit and would be taken
    // into the escape. The length is given since the data holds zero bytes, at which a plain C
    // string would end.
    write(tree.path("program"), QByteArray("\x7f"
                                           "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0",
                                           18));
    write(tree.path("paper.pdf"), pdf(2));

    ASSERT_EQ(show("picture.png"), PreviewKind::image);
    EXPECT_EQ(viewer->imageView()->imageSize(), QSize(8, 4));

    // The EXIF orientation is applied: the 8 × 4 picture stands upright.
    ASSERT_EQ(show("turned.jpg"), PreviewKind::image);
    EXPECT_EQ(viewer->imageView()->imageSize(), QSize(4, 8));

    ASSERT_EQ(show("wide.txt"), PreviewKind::text);
    EXPECT_EQ(viewer->textView()->toPlainText(), QStringLiteral("wide text ✓\nsecond line\n"));
    EXPECT_TRUE(viewer->header()->text().contains(QStringLiteral("UTF-16 LE")));
    // The line count may arrive later than the text, hence a wait of its own. The final newline
    // ends the second line and does not start a third.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->indexedLines() == 2; }, 10000));

    ASSERT_EQ(show("latin.txt"), PreviewKind::text);
    EXPECT_EQ(viewer->textView()->toPlainText(), QStringLiteral("café crème\n"));
    EXPECT_TRUE(viewer->header()->text().contains(QStringLiteral("Latin-1")));
    // The hex view of the same file, and back.
    viewer->toggleHex();
    // The hex view shows the bytes of the file, not of the decoded text: é is the single byte e9,
    // not the UTF-8 pair c3 a9.
    EXPECT_TRUE(
        viewer->textView()->toPlainText().startsWith(QStringLiteral("00000000  63 61 66 e9")));
    viewer->toggleHex();
    EXPECT_EQ(viewer->textView()->toPlainText(), QStringLiteral("café crème\n"));

    // Anything else: its facts and its bytes in hex.
    ASSERT_EQ(show("program"), PreviewKind::other);
    EXPECT_TRUE(viewer->textView()->isHex());
    EXPECT_TRUE(
        viewer->textView()->toPlainText().startsWith(QStringLiteral("00000000  7f 45 4c 46")));
    // The fixture's write() creates files with mode 0644, which reads rw-r--r-- under a umask that
    // clears none of those bits, such as 022.
    EXPECT_TRUE(viewer->header()->text().contains(QStringLiteral("Permissions: rw-r--r--")))
        << viewer->header()->text().toStdString();

    ASSERT_EQ(show("paper.pdf"), PreviewKind::pdf);
    EXPECT_EQ(viewer->pdfDocument()->pageCount(), 2);

    ASSERT_EQ(show("folder"), PreviewKind::folder);
    const QString summary = viewer->summary()->text();
    // The count covers the whole tree below the folder but not the folder itself: "deeper" is the
    // one folder, "one" and "two" are the files, and 100 + 23 gives the 123 bytes.
    EXPECT_TRUE(summary.contains(QStringLiteral("1 folder, 2 files"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("(123 bytes)"))) << summary.toStdString();
}

TEST_F(PreviewRenderTest, AnAnimatedGifPlaysItsFrames) {
    PreviewFixtures::write(tree.path("moving.gif"), PreviewFixtures::animatedGif());
    ASSERT_EQ(show("moving.gif"), PreviewKind::image);
    ImageView* view = viewer->imageView();
    ASSERT_TRUE(view->isAnimated());
    const auto colour = [view] {
        // A null frame yields an invalid colour, which equals neither red nor blue, so the waits
        // below simply go on until a real frame is there.
        const QImage frame = view->currentFrame();
        return frame.isNull() ? QColor() : frame.pixelColor(1, 1);
    };
    // Both frames come round on screen, and the first again as it loops.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour() == QColor(Qt::blue); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour() == QColor(Qt::red); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour() == QColor(Qt::blue); }, 10000));
}

TEST_F(PreviewRenderTest, PdfPagesArriveAsPicturesAndPageDownDrawsTheNext) {
    PreviewFixtures::write(tree.path("paper.pdf"), PreviewFixtures::pdf(2));
    ASSERT_EQ(show("paper.pdf"), PreviewKind::pdf);
    ImageView* page = viewer->pageView();
    // QImage shares its pixels and copies them on change, so `first` keeps the first page's
    // picture for the comparison after the view has moved on.
    const QImage first = page->currentFrame();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(viewer->pdfPageCount(), 2);
    EXPECT_TRUE(viewer->header()->text().contains(QStringLiteral("Page 1 of 2")));
    // Paper-white, with the page's words somewhere on it.
    EXPECT_EQ(first.pixelColor(0, 0), QColor(Qt::white));

    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(viewer.get(), &down);
    // Pages are numbered from 0 here and from 1 in the header. The number changes while the key is
    // handled; the picture comes later and is waited for.
    EXPECT_EQ(viewer->pdfPage(), 1);
    EXPECT_TRUE(viewer->header()->text().contains(QStringLiteral("Page 2 of 2")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !page->currentFrame().isNull() && page->currentFrame() != first; }, 20000));
    // Past the last page it stays.
    QCoreApplication::sendEvent(viewer.get(), &down);
    EXPECT_EQ(viewer->pdfPage(), 1);
}

TEST_F(PreviewRenderTest, ARequestReplacedBeforeItsResultArrivesIsDropped) {
    using namespace PreviewFixtures;
    write(tree.path("first.png"), png(QSize(64, 64)));
    write(tree.path("second.png"), png(QSize(32, 16)));
    // The spy is connected before the first present(), so that a signal for either file is
    // counted.
    QSignalSpy shown(viewer.get(), &PreviewWindow::shown);
    item = Location::local(tree.path("first.png"));
    viewer->present();
    // The cursor moves on before the event loop ever runs: first.png is
    // being decoded, or waits to be, and must not reach the screen.
    item = Location::local(tree.path("second.png"));
    viewer->reloadData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->shownLocation() == item; }, 20000));
    // Let first.png's work end and anything it queued arrive, then look.
    viewer->waitForBackgroundWork();
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().first().value<Location>(), *item);
    // The two pictures differ in size, so this tells which one is on screen, whatever location the
    // signal named.
    EXPECT_EQ(viewer->imageView()->imageSize(), QSize(32, 16));
}

TEST(PreviewLoadTest, ACancelledTicketStopsBeforeDecoding) {
    TempTree tree;
    PreviewFixtures::write(tree.path("p.png"), PreviewFixtures::png(QSize(16, 16)));
    PreviewTicket ticket;
    // Cancelled before load() starts. The kind is still expected to be worked out; only the
    // decoded picture is left out.
    ticket.cancelled->store(true);
    const PreviewContent content =
        PreviewLoad::load(Location::local(tree.path("p.png")), QSize(100, 100), ticket);
    EXPECT_EQ(content.type.kind, PreviewKind::image);
    EXPECT_TRUE(content.image.isNull());
}

TEST_F(PreviewRenderTest, NamesThatAreNotUtf8StillShowTheirContent) {
    using namespace PreviewFixtures;
    // The bytes FF and FE never occur in valid UTF-8, so a path that went through a QString on its
    // way to the file would no longer name it.
    write(tree.path("pic\xff.png"), png(QSize(6, 2)));
    write(tree.path("doc\xfe.pdf"), pdf(3));
    ASSERT_EQ(show("pic\xff.png"), PreviewKind::image);
    EXPECT_EQ(viewer->imageView()->imageSize(), QSize(6, 2));
    ASSERT_EQ(show("doc\xfe.pdf"), PreviewKind::pdf);
    EXPECT_EQ(viewer->pdfDocument()->pageCount(), 3);
}
