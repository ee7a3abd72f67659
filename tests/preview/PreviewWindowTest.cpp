/*
 * Runs the view and edit actions in the main window and checks how the panel's cursor, the gallery
 * and the preview keep in step. Each test puts the cursor on a row of the left panel, performs an
 * action, then sends keys to the viewer window. Keys are delivered directly, so the cursor can be
 * checked at once, while content loads later and is awaited with shows(). The last test installs a
 * recording script as the desktop's default editor to see which files are passed to it.
 */
#include "PreviewFixtures.h"
#include "WindowFixture.h"

#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "preview/ui/PreviewController.h"
#include "preview/ui/PreviewWindow.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

// F3 and F4 in the real main window, over a folder with three images.
class PreviewWindowTest : public WindowTest {
protected:
    // The files and the gallery setting are in place before open(), so the window starts with
    // both. Tests that need the gallery off change the setting afterwards.
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* name : {"left/a.png", "left/b.png", "left/c.png"})
            PreviewFixtures::write(tree.path(name), PreviewFixtures::png(QSize(6, 4)));
        tree.create({"left/notes.txt=some words", "left/sub/", "left/sub/inside#40"});
        Settings::set(Settings::imageGallery, true, Preferences::standard());
        open();
    }
    // The viewer may not exist if a test never opened it. Its background work is finished before
    // the base class tears down, so none of it is still running by then.
    void TearDown() override {
        if (PreviewWindow* viewer = preview().window())
            viewer->waitForBackgroundWork();
        WindowTest::TearDown();
    }

    PreviewController& preview() { return window->preview(); }
    PreviewWindow* viewer() { return preview().window(); }
    // Gives an empty name when there is no item under the cursor, so a comparison with an expected
    // name fails instead of reading an empty optional.
    QByteArray cursorName() const {
        const std::optional<FileItem> item = window->left()->cursorItem();
        return item ? item->name : QByteArray();
    }
    // A key typed into the open viewer.
    void key(Qt::Key key, const QString& text = {}) {
        // On failure this leaves key() only, which keeps the null pointer from being used; the
        // test itself goes on.
        ASSERT_TRUE(viewer());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(viewer(), &press);
    }
    // Waits until the viewer shows `name` of the left folder.
    bool shows(const char* name) {
        const Location wanted = Location::local(tree.path("left/" + QByteArray(name)));
        // The viewer is looked up again on each poll, as it can still be null when the wait
        // begins.
        return QTest::qWaitFor([&] { return viewer() && viewer()->shownLocation() == wanted; },
                               20000);
    }
    QStringList galleryNames() const {
        QStringList names;
        for (const Location& location : window->preview().gallery())
            names << QString::fromUtf8(location.lastComponent());
        return names;
    }
};

TEST_F(PreviewWindowTest, F3OnTheParentRowDoesNothingAndOnAFolderSummarisesIt) {
    cursorOn(window->left(), "..");
    EXPECT_TRUE(perform("viewFile"));
    EXPECT_FALSE(preview().isOpen());

    cursorOn(window->left(), "sub");
    perform("viewFile");
    ASSERT_TRUE(shows("sub"));
    EXPECT_EQ(viewer()->shownKind(), PreviewKind::folder);
    // "sub" itself is not counted, only what it holds: the single file "inside".
    EXPECT_TRUE(viewer()->summary()->text().contains(QStringLiteral("0 folders, 1 file")))
        << viewer()->summary()->text().toStdString();
    // F3 again closes it.
    perform("viewFile");
    EXPECT_FALSE(preview().isOpen());
}

TEST_F(PreviewWindowTest, TheGalleryPagesRightUntilTheLastAndHomeGoesBack) {
    cursorOn(window->left(), "a.png");
    perform("viewFile");
    ASSERT_TRUE(shows("a.png"));
    // Only the images are in the gallery; notes.txt and the folder "sub" lie in the same panel but
    // are left out.
    EXPECT_EQ(galleryNames(), (QStringList{QStringLiteral("a.png"), QStringLiteral("b.png"),
                                           QStringLiteral("c.png")}));
    key(Qt::Key_Right);
    // Sent without waiting for b.png: paging moves the index at once, so two quick presses must
    // end on c.png even if b.png never reached the screen.
    key(Qt::Key_Right);
    ASSERT_TRUE(shows("c.png"));
    EXPECT_EQ(cursorName(), "c.png");
    key(Qt::Key_Right);
    // The index counts from 0, so 2 is the last of the three images and another Right must not
    // wrap round to a.png.
    EXPECT_EQ(viewer()->currentIndex(), 2);
    EXPECT_EQ(cursorName(), "c.png");
    key(Qt::Key_Home);
    ASSERT_TRUE(shows("a.png"));
    EXPECT_EQ(cursorName(), "a.png");
    // N and P page too; End goes to the last.
    key(Qt::Key_N, QStringLiteral("n"));
    EXPECT_EQ(cursorName(), "b.png");
    key(Qt::Key_P, QStringLiteral("p"));
    EXPECT_EQ(cursorName(), "a.png");
    key(Qt::Key_End);
    EXPECT_EQ(cursorName(), "c.png");
}

TEST_F(PreviewWindowTest, MarkedImagesAreTheGalleryOnlyWhenTheCursorIsOnOfThem) {
    markInLeft({"a.png", "c.png"});
    cursorOn(window->left(), "c.png");
    // currentGallery() answers from the present cursor and marks even with no viewer open, whereas
    // gallery() is read below for the list the open viewer pages through.
    EXPECT_EQ(preview().currentGallery().size(), 2);
    perform("viewFile");
    ASSERT_TRUE(shows("c.png"));
    EXPECT_EQ(galleryNames(), (QStringList{QStringLiteral("a.png"), QStringLiteral("c.png")}));
    key(Qt::Key_Left);
    EXPECT_EQ(cursorName(), "a.png");
    // With the viewer open the same action closes it, so the checks that follow depend on the
    // panel's marks and cursor alone.
    perform("viewFile");

    cursorOn(window->left(), "b.png"); // not marked
    EXPECT_EQ(preview().currentGallery().size(), 3);

    window->left()->unmarkAll();
    markInLeft({"a.png"});
    cursorOn(window->left(), "a.png");
    // A single mark does not narrow the gallery, even under the cursor: all three images are
    // expected, not one.
    EXPECT_EQ(preview().currentGallery().size(), 3);
}

TEST_F(PreviewWindowTest, WithTheGalleryOffOneImageShowsAndPagingKeysAreLeftAlone) {
    Settings::set(Settings::imageGallery, false, Preferences::standard());
    cursorOn(window->left(), "a.png");
    perform("viewFile");
    ASSERT_TRUE(shows("a.png"));
    // With no gallery there is nothing to page through, so the Right key below must move neither
    // the cursor nor the preview.
    EXPECT_TRUE(preview().gallery().isEmpty());
    key(Qt::Key_Right);
    EXPECT_EQ(cursorName(), "a.png");
    EXPECT_EQ(viewer()->shownLocation()->lastComponent(), "a.png");
}

TEST_F(PreviewWindowTest, UpAndDownMoveThePanelsCursorAndThePreviewFollows) {
    Settings::set(Settings::imageGallery, false, Preferences::standard());
    cursorOn(window->left(), "b.png");
    perform("viewFile");
    ASSERT_TRUE(shows("b.png"));
    key(Qt::Key_Down);
    EXPECT_EQ(cursorName(), "c.png");
    ASSERT_TRUE(shows("c.png"));
    // The step from c.png to notes.txt leaves the images, which shows that Down follows the rows
    // of the panel and not a list of pictures.
    key(Qt::Key_Down);
    ASSERT_TRUE(shows("notes.txt"));
    EXPECT_EQ(viewer()->shownKind(), PreviewKind::text);
    key(Qt::Key_Up);
    ASSERT_TRUE(shows("c.png"));
}

TEST_F(PreviewWindowTest, ClosingTheGalleryLeavesTheCursorOnTheLastImageShown) {
    cursorOn(window->left(), "a.png");
    perform("viewFile");
    ASSERT_TRUE(shows("a.png"));
    key(Qt::Key_PageDown);
    ASSERT_TRUE(shows("b.png"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(preview().isOpen());
    EXPECT_TRUE(preview().gallery().isEmpty());
    EXPECT_EQ(cursorName(), "b.png");
    // Closed, the preview no longer follows the cursor.
    cursorOn(window->left(), "notes.txt");
    // Gives a queued update the chance to run; without this, a preview that still followed the
    // cursor could go unnoticed.
    QCoreApplication::processEvents();
    // The window object outlives its closing and keeps its last location, so viewer() can still be
    // asked.
    EXPECT_EQ(viewer()->shownLocation()->lastComponent(), "b.png");
}

TEST_F(PreviewWindowTest, ClosingLeavesTheCursorOnTheImageShownEvenWhenTheCursorWasElsewhere) {
    // Paging by key moves the cursor as it goes, so that alone cannot tell
    // whether closing puts it back. Here the window's own index moves on
    // while the cursor stays: closing must bring the cursor to the image
    // shown, not leave it where it was.
    cursorOn(window->left(), "a.png");
    perform("viewFile");
    ASSERT_TRUE(shows("a.png"));
    viewer()->setCurrentIndex(2);
    ASSERT_TRUE(shows("c.png"));
    // A precondition: had the cursor already followed the index to c.png, the final check would
    // prove nothing about closing.
    ASSERT_EQ(cursorName(), "a.png");
    key(Qt::Key_Escape);
    EXPECT_FALSE(preview().isOpen());
    EXPECT_EQ(cursorName(), "c.png");
}

TEST_F(PreviewWindowTest, F4OpensFilesWithTheDesktopsEditorAndNothingForAFolder) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    const QByteArray record = tree.path("record");
    const QByteArray script = tree.path("editor.sh");
    // The script appends instead of overwriting, so a second launch would add a line and break the
    // exact comparison at the end.
    tree.create({"editor.sh=#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.toStdString() + "'\n"});
    ::chmod(script.constData(), 0755);
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(data);
    QFile entry(data + QStringLiteral("/recording-editor.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Rec\nExec=" + script + " %f\n");
    entry.close();
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    QFile list(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\ntext/plain=recording-editor.desktop\n");
    list.close();

    // The two rows that must open nothing come first. An editor started for either would write a
    // line of its own to the same record.
    cursorOn(window->left(), "sub");
    perform("editFile");
    cursorOn(window->left(), "..");
    perform("editFile");
    cursorOn(window->left(), "notes.txt");
    perform("editFile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.exists("record"); }, 20000));
    // Only the file was opened, and only once.
    EXPECT_EQ(tree.read("record"), tree.path("left/notes.txt").toStdString() + "\n");
}
