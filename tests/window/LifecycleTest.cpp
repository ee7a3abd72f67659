/*
 * Runs the application delegate inside the test process, from launch to quit, with the real quit
 * replaced by a counter. Launched finishes launching in its constructor, so a test that makes one
 * has a window at once and can prepare files or arguments only before that. Closing the window and
 * requesting termination lead to the same question when jobs are left. The call that opens the
 * question returns only after it is answered, so the answer is set up with whenModal() beforehand.
 * The other tests look at folders on disk, panel locations and snapshots.
 */
#include "BlockingWork.h"
#include "ModalDriver.h"
#include "QtPrint.h"
#include "Wait.h"
#include "app/ui/AppDelegate.h"
#include "app/ui/Snapshot.h"
#include "archives/Archiver.h"
#include "files/InstanceFolder.h"
#include "jobs/JobCenter.h"
#include "kit/TempTree.h"
#include "panels/PanelController.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>

#include <QImage>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {
// QByteArray copies the characters, so callers may pass constData() of temporaries.
QByteArrayList arguments(std::initializer_list<const char*> list) {
    QByteArrayList result;
    for (const char* argument : list)
        result << QByteArray(argument);
    return result;
}

// The quit handler captures this, so a Launched has to stay where it was built.
struct Launched {
    explicit Launched(QByteArrayList args = arguments({"quorvane"}))
        : delegate(std::move(args), center) {
        // An address that leads nowhere keeps the launch away from the real session bus. It and
        // the quit handler are set before launching finishes, so a quit during launch would be
        // counted too.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        delegate.quit = [this] { ++quits; };
        delegate.applicationDidFinishLaunching();
    }
    MainWindowController* controller() const { return delegate.controller(); }

    // Declared before the delegate, which is given a reference to it: the center is built first
    // and destroyed last.
    JobCenter center;
    AppDelegate delegate;
    int quits = 0;
};
} // namespace

TEST(Lifecycle, QuittingWithJobsAsksAndCancelKeepsThemRunning) {
    Launched app;
    Location a = Location::local("/a");
    // This work ends only by cancellation, so no job can finish by itself and change the count.
    // One job runs and two are queued, and the question counts all three.
    ASSERT_TRUE(app.center.start(QStringLiteral("run"), {}, {a}, false, untilCancelled()));
    ASSERT_TRUE(app.center.start(QStringLiteral("q1"), {}, {Location::local("/b")}, true,
                                 untilCancelled()));
    ASSERT_TRUE(app.center.start(QStringLiteral("q2"), {}, {Location::local("/c")}, true,
                                 untilCancelled()));
    ASSERT_EQ(app.center.jobCount(), 3);

    AlertForm asked;
    whenModal<AlertDialog>([&](AlertDialog* dialog) {
        asked = dialog->alert();
        EXPECT_TRUE(dialog->button(0)->property("destructive").toBool());
        // Escape has to choose the harmless button, although it is not the first one.
        QTest::keyClick(dialog, Qt::Key_Escape); // "Cancel"
    });
    app.controller()->window()->close();
    EXPECT_EQ(asked.message, QStringLiteral("3 operations are still running"));
    EXPECT_EQ(asked.informativeText,
              QStringLiteral("Quitting stops them. Items already finished stay where they are."));
    EXPECT_EQ(asked.style, AlertForm::Style::critical);
    ASSERT_EQ(asked.buttons.size(), 2);
    EXPECT_EQ(asked.buttons[0], QStringLiteral("Cancel and Quit"));
    EXPECT_EQ(asked.buttons[1], QStringLiteral("Cancel"));
    // The close was refused as a whole: no quit, no job lost, and the window still open.
    EXPECT_EQ(app.quits, 0);
    EXPECT_EQ(app.center.jobCount(), 3);
    EXPECT_TRUE(app.controller()->window()->isVisible());

    // "Cancel and Quit": every job is cancelled, and the program ends once the
    // last one has.
    whenModal<AlertDialog>([](AlertDialog* dialog) { dialog->press(0); });
    app.delegate.requestTermination();
    // Quitting waits for the workers to stop, so the counter rises only some time after the button
    // was pressed.
    EXPECT_TRUE(eventually([&] { return app.quits == 1; }));
    EXPECT_EQ(app.center.jobCount(), 0);
    // Asking again meanwhile or afterwards does not ask or quit twice.
    app.delegate.requestTermination();
    EXPECT_EQ(app.quits, 1);
}

TEST(Lifecycle, OneRunningJobIsOneOperation) {
    Launched app;
    ASSERT_TRUE(app.center.start(QStringLiteral("run"), {}, {Location::local("/a")}, false,
                                 untilCancelled()));
    QString message;
    whenModal<AlertDialog>([&](AlertDialog* dialog) {
        message = dialog->alert().message;
        // Button 1 is "Cancel", as the order checked in the test above shows.
        dialog->press(1);
    });
    EXPECT_EQ(app.delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::cancel);
    EXPECT_EQ(message, QStringLiteral("1 operation is still running"));
}

TEST(Lifecycle, LaunchAndQuitRemoveOnlyTheFoldersOfEndedInstances) {
    const QByteArray user = InstanceFolder::userFolder();
    // Two instance folders of one user: "running" lives to the end of the test, while "ended" is
    // destroyed to play an instance that is over. Both get the same contents, so only that
    // difference can decide which is removed.
    const InstanceFolder running(user);
    auto ended = std::make_unique<InstanceFolder>(user);
    for (const QByteArray& folder : {running.path(), ended->path()})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder + "/wexlo-archive/1A2B3C4D/x.zip")));
    // The path is copied first, because the object that knows it is gone after reset().
    const QByteArray endedAtLaunch = ended->path();
    ended.reset();

    Launched app;
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(endedAtLaunch)));
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(running.path() + "/wexlo-archive")));

    // This folder is made after the launch, so only quitting can remove it.
    ended = std::make_unique<InstanceFolder>(user);
    const QByteArray endedAtQuit = ended->path();
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(endedAtQuit + "/wexlo-archive")));
    ended.reset();
    // Quitting also removes the temporary archive copies of this process itself.
    const QByteArray ownCopies = Archiver::temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(ownCopies + "/1A2B3C4D/y.zip")));
    app.controller()->window()->close();
    ASSERT_EQ(app.quits, 1);
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(endedAtQuit)));
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(ownCopies)));
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(running.path() + "/wexlo-archive")));
}

TEST(Lifecycle, ClosingTheWindowWithoutJobsQuits) {
    Launched app;
    // No jobs, so no question: close() has already quit when it returns.
    app.controller()->window()->close();
    EXPECT_EQ(app.quits, 1);
}

TEST(Lifecycle, FoldersOnTheCommandLineOpenInTheLeftThenTheRightPanel) {
    // "--snapshot" takes the next argument as its value, so tree.path() is not opened although it
    // is a folder. "file" is no folder and "--" is skipped, which leaves "inside" for the left
    // panel and "other" for the right. "third" finds no panel left.
    TempTree tree({"inside/", "other/", "third/", "file=x"});
    Launched app(arguments({"quorvane", "--snapshot", tree.path().constData(),
                            tree.path("file").constData(), tree.path("inside").constData(), "--",
                            tree.path("other").constData(), tree.path("third").constData()}));
    EXPECT_TRUE(eventually([&] {
        return app.controller()->left()->currentURL().path() == tree.path("inside") &&
               app.controller()->right()->currentURL().path() == tree.path("other");
    }));
}

TEST(Lifecycle, LaunchRemovesLeftoversOfAKilledRunFromTheFoldersShown) {
    TempTree tree({"inside/.a.0123ABCD.partial=left", "inside/.unpack-0123ABCD/f=1",
                   "inside/keep=1", "elsewhere/.b.0123ABCD.partial=not shown"});
    // Only one folder is passed to the launch below, and the leftover placed in the home folder is
    // expected to go as well.
    const QByteArray home = QFile::encodeName(QDir::homePath());
    const QByteArrayList stale = {
        tree.path("inside/.a.0123ABCD.partial"), tree.path("inside/.unpack-0123ABCD"),
        tree.path("elsewhere/.b.0123ABCD.partial"), home + "/.c.0123ABCD.partial"};
    // The home folder lies outside the TempTree, so this file is created by hand, empty.
    std::fclose(std::fopen(stale.last().constData(), "w"));
    for (const QByteArray& path : stale) {
        // Older than this process, and held by no one.
        const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), hourAgo, 0), 0);
    }
    Launched app(arguments({"quorvane", tree.path("inside").constData()}));
    const auto gone = [](const QByteArray& path) {
        return !QFile::exists(QFile::decodeName(path));
    };
    // stale[2] is left out of the wait: it lies in "elsewhere" and has to survive, as checked
    // below.
    EXPECT_TRUE(eventually([&] { return gone(stale[0]) && gone(stale[1]) && gone(stale[3]); }));
    EXPECT_TRUE(tree.exists("inside/keep"));
    EXPECT_TRUE(tree.exists("elsewhere/.b.0123ABCD.partial")) << "a folder no panel shows";
}

TEST(Lifecycle, LaunchGivesEqualPanelWidths) {
    Launched app;
    const QList<int> sizes = app.controller()->split()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // An odd total cannot be halved: 801 pixels split into 400 and 401.
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
}

// The path is the argument right after the first "--snapshot", so "--snapshot p --snapshot q"
// gives "p". With nothing after the option there is no path.
TEST(Lifecycle, SnapshotArgument) {
    struct Row {
        QByteArrayList arguments;
        std::optional<QByteArray> path;
    };
    const Row rows[] = {
        {arguments({"quorvane", "--snapshot", "/tmp/a.png"}), QByteArray("/tmp/a.png")},
        {arguments({"quorvane", "--snapshot"}), std::nullopt},
        {arguments({"quorvane", "x", "--snapshot", "p", "--snapshot", "q"}), QByteArray("p")},
        {arguments({"--snapshot", "q"}), std::nullopt}, // element 0 is the executable
        {arguments({"quorvane"}), std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Snapshot::path(row.arguments), row.path) << row.arguments.join(' ').constData();
}

TEST(Lifecycle, SnapshotWritesAPngOfTheWindow) {
    Launched app;
    TempTree tree;
    const QByteArray path = tree.path("shot.png");
    ASSERT_TRUE(Snapshot::write(app.controller()->window(), path));
    QImage image;
    ASSERT_TRUE(image.load(QString::fromLocal8Bit(path), "PNG"));
    // frameGeometry() includes the window's frame, so the image is compared with the window as a
    // whole and not just its contents.
    EXPECT_EQ(image.size(), app.controller()->window()->frameGeometry().size());
    // A missing folder is not created: write() reports failure.
    EXPECT_FALSE(Snapshot::write(app.controller()->window(), tree.path("missing/shot.png")));
}
