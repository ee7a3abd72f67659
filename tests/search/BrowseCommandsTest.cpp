/*
 * Runs commands through a real main window over temporary folders: one opens the find window,
 * searches and jumps to the match, the others pop up the places menus. Commands, panels and the
 * search report back through the event loop, so the first test waits for each state before it
 * takes the next step.
 */
#include "jobs/JobCenter.h"
#include "kit/QtPrinters.h"
#include "kit/TempTree.h"
#include "panels/PanelController.h"
#include "panels/ui/PanelView.h"
#include "search/ui/FindWindowController.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

#include <gtest/gtest.h>

// The find window as the main window opens it: for the active panel's
// folder, and Go to File shows the match in the active panel.
TEST(BrowseCommandsTest, GoToFileRevealsTheMatchInTheActivePanel) {
    // Replaces the session bus address with a path meant not to exist, before any controller is
    // built, so that the test does not depend on the desktop it runs in.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    TempTree left({"deep/er/target.txt=x", "other"});
    TempTree right({"r/"});
    JobCenter center;
    MainWindowController controller(center);
    controller.window()->show();
    for (auto [panel, path] :
         {std::pair{controller.left(), left.path()}, std::pair{controller.right(), right.path()}}) {
        // Navigation finishes later in the event loop, so the panel's path is waited for before
        // anything builds on it.
        panel->navigate(Location::local(path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->currentURL().path() == path; }));
    }
    // The find window takes its folder from the active panel, so the left one has to be active
    // before the command runs.
    controller.left()->focusTable();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.active() == controller.left(); }));

    ASSERT_TRUE(controller.commands().perform(QStringLiteral("findFiles")));
    auto* finder = controller.window()->findChild<FindWindowController*>();
    ASSERT_NE(finder, nullptr);
    EXPECT_TRUE(finder->isVisible());
    EXPECT_EQ(finder->folderField()->text(), QFile::decodeName(left.path()));

    finder->nameField()->setText(QStringLiteral("target"));
    finder->searchClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finder->isRunning(); }, 15000));
    ASSERT_EQ(finder->results().size(), 1);
    finder->goButton()->click();
    // The panel is fetched once and then watched: the jump has to change the folder of this panel
    // from the tree's root to deep/er.
    PanelController* panel = controller.active();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel->currentURL().path() == left.path("deep/er"); }));
    const std::optional<FileItem> cursor = panel->cursorItem();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->name, QByteArray("target.txt"));

    // The same window comes back with its results.
    finder->close();
    ASSERT_TRUE(controller.commands().perform(QStringLiteral("findFiles")));
    EXPECT_EQ(controller.window()->findChildren<FindWindowController*>().size(), 1);
    EXPECT_EQ(finder->results().size(), 1);
}

// The places commands open a panel's places menu, freshly built.
TEST(BrowseCommandsTest, PlacesCommandsOpenThePanelsMenu) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    TempTree tree({"l/", "r/"});
    JobCenter center;
    MainWindowController controller(center);
    controller.window()->show();
    controller.left()->navigate(Location::local(tree.path("l")));
    controller.right()->navigate(Location::local(tree.path("r")));
    struct Case {
        const char* command;
        PanelController* panel;
    };
    // The hotlist has no side of its own, so its menu is expected at the panel that is active when
    // this table is built.
    const Case cases[] = {
        {"showLeftPlaces", controller.left()},
        {"showRightPlaces", controller.right()},
        {"showHotlist", controller.active()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QMenu* menu = controller.view(c.panel)->placesButton()->menu();
        ASSERT_NE(menu, nullptr);
        QStringList shown;
        // The menu runs its own loop; look at it once it is up, then close it.
        QTimer::singleShot(0, [&] {
            for (const QAction* action : menu->actions())
                shown << action->text();
            menu->close();
        });
        // Returns once the timer has closed the menu, so the list is filled by then. Had the menu
        // not come up, value(0) would give an empty string and the check would fail without
        // reading past the end.
        controller.commands().perform(QString::fromUtf8(c.command));
        EXPECT_EQ(shown.value(0), QStringLiteral("Home"));
        EXPECT_TRUE(shown.contains(QStringLiteral("Add Current Folder to Hotlist")));
    }
}
