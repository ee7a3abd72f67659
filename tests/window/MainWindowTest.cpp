/*
 * Drives the main window with key presses and clicks and checks what the panels, menus, settings,
 * clipboard and job dialogs show afterwards. The fixture puts two temporary folders into the
 * panels and focuses the left table, which makes the left panel the active one that commands start
 * from. Navigation, jobs and outside programs may finish later and are awaited with eventually(),
 * while marks and settings are read right after the key. A key that opens a modal dialog returns
 * only once it is closed, so its answer is prepared first with whenModal().
 */
#include "window/ui/MainWindow.h"
#include "BlockingWork.h"
#include "FakeFileManager.h"
#include "ModalDriver.h"
#include "PrivateBus.h"
#include "QtPrint.h"
#include "Wait.h"
#include "jobs/JobCenter.h"
#include "jobs/ui/JobsStatusView.h"
#include "kit/TempTree.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelFilterField.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelView.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "settings/ui/SettingsWindowController.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/FunctionBar.h"
#include "window/ui/MainWindowController.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTest>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// A window on two fixture folders, shown and active, the left table focused.
class MainWindowTest : public testing::Test {
protected:
    // The order matters. The bus address is set before the controller exists, and the window has
    // to be active before a table can take the keyboard focus. If an assertion fails here,
    // GoogleTest skips the test body.
    void SetUp() override {
        // Nothing here may reach the desktop of whoever runs the tests.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        controller = std::make_unique<MainWindowController>(center);
        controller->installMainMenu();
        window = controller->window();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        goTo(controller->left(), leftTree.path());
        goTo(controller->right(), rightTree.path());
        controller->left()->focusTable();
    }

    // ASSERT macros need a function that returns void, and a failure leaves only goTo(), not its
    // caller. Paths are compared byte for byte, so the path has to be written the way the panel
    // reports it.
    static void goTo(PanelController* panel, const QByteArray& path) {
        panel->navigate(Location::local(path));
        ASSERT_TRUE(eventually([&] { return panel->currentURL().path() == path; }));
    }

    // Lists the rows as the panel shows them, so the ".." row is included and filtered or hidden
    // files are not.
    static QStringList names(PanelController* panel) {
        QStringList result;
        for (int row = 0; row < panel->model()->count(); ++row)
            result << QString::fromUtf8(panel->model()->item(row).name);
        return result;
    }

    // A name the panel does not show has no row, and rowOf() then gives a negative number. The
    // assertion stops the cursor from being sent there.
    static void cursorOn(PanelController* panel, const char* name) {
        const int row = panel->model()->rowOf(QByteArray(name));
        ASSERT_GE(row, 0) << name;
        panel->moveCursor(row);
    }

    // Finds a menu item by its command, which is kept as the action's object name. Callers have to
    // expect null for a command that has no item.
    QAction* action(const QString& command) const {
        for (QAction* candidate : window->actions()) {
            if (candidate->objectName() == command)
                return candidate;
        }
        return nullptr;
    }

    // Sends a key to the focused widget, as the keyboard would.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to whatever has the focus now, so a test puts the focus in place first.
        // There is no focus widget while no window of the program is active, for example right
        // after a dialog.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }

    // The controller is given a reference to the center, so the center is declared first and
    // outlives it. The temporary folders also stay until the window is gone.
    JobCenter center;
    // A trailing slash makes a folder, and "name=text" a file with that text. With hidden files
    // off, the left panel has five rows: "..", docs, a.txt, b.txt and c.md.
    TempTree leftTree{"docs/", "a.txt=a", "b.txt=b", "c.md=c", ".secret=s"};
    TempTree rightTree{"photos/", "x.jpg=x"};
    std::unique_ptr<MainWindowController> controller;
    MainWindow* window = nullptr;
};
} // namespace

TEST_F(MainWindowTest, TheActivePanelIsTheOneWhoseTableTookTheFocus) {
    EXPECT_EQ(controller->active(), controller->left());
    EXPECT_TRUE(controller->left()->isActive());
    EXPECT_FALSE(controller->right()->isActive());

    // Tab moves the focus to the other table, which makes it active.
    press(Qt::Key_Tab);
    EXPECT_EQ(controller->active(), controller->right());
    EXPECT_TRUE(controller->view(controller->right())->tableView()->hasFocus());
    EXPECT_TRUE(controller->right()->isActive());
    EXPECT_FALSE(controller->left()->isActive());

    // A click into the left table.
    QWidget* viewport = controller->view(controller->left())->tableView()->viewport();
    // The view is a scroll area, whose mouse events arrive at its viewport, so the click is sent
    // there and not to the table itself.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(controller->active(), controller->left());

    // The path field taking the focus does not change the active panel.
    controller->view(controller->right())->pathField()->setFocus();
    EXPECT_EQ(controller->active(), controller->left());
}

TEST_F(MainWindowTest, CtrlSFiltersTheActivePanelAndEscapeShowsEverythingAgain) {
    PanelController* left = controller->left();
    PanelController* right = controller->right();
    press(Qt::Key_S, Qt::ControlModifier);
    QWidget* leftField = controller->view(left)->filterField();
    ASSERT_EQ(QApplication::focusWidget(), leftField);
    // Capital letters find a.txt and b.txt, so the filter ignores case. The ".." row stays
    // whatever the filter says.
    QTest::keyClicks(leftField, QStringLiteral("TXT"));
    EXPECT_EQ(names(left), (QStringList{QStringLiteral(".."), QStringLiteral("a.txt"),
                                        QStringLiteral("b.txt")}));
    // Tab leaves the field for its own table, not the next widget.
    press(Qt::Key_Tab);
    EXPECT_TRUE(controller->view(left)->tableView()->hasFocus());
    EXPECT_EQ(controller->active(), left);
    // The other panel gets a filter of its own.
    press(Qt::Key_Tab);
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), controller->view(right)->filterField());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("jpg"));
    EXPECT_EQ(names(right), (QStringList{QStringLiteral(".."), QStringLiteral("x.jpg")}));
    // Escape clears only the filter it was pressed in. The right panel is back to "..", photos and
    // x.jpg, while the left still has its three filtered rows instead of five.
    press(Qt::Key_Escape);
    EXPECT_EQ(controller->view(right)->tableView()->hasFocus(), true);
    EXPECT_EQ(names(right).size(), 3);
    EXPECT_EQ(names(left).size(), 3);
    EXPECT_EQ(left->filterText(), QStringLiteral("TXT"));
}

TEST_F(MainWindowTest, SwapAndTargetEqualsSourceMoveOnlyLocations) {
    // A second tab on the left gives the panels different tab counts, 2 and 1, so a swap that
    // exchanged the tabs as well would be noticed.
    controller->left()->newTab();
    ASSERT_EQ(controller->left()->tabs().size(), 2);
    press(Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(
        eventually([&] { return controller->left()->currentURL().path() == rightTree.path(); }));
    EXPECT_EQ(controller->right()->currentURL().path(), leftTree.path());
    EXPECT_EQ(controller->left()->tabs().size(), 2); // tabs stay with their panel
    EXPECT_EQ(controller->right()->tabs().size(), 1);

    // The other panel goes to the active panel's folder. After the swap the left one shows
    // rightTree, so both end there.
    press(Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_TRUE(
        eventually([&] { return controller->right()->currentURL().path() == rightTree.path(); }));
    EXPECT_EQ(controller->left()->currentURL().path(), rightTree.path());
}

TEST_F(MainWindowTest, HomeAndGoToPath) {
    press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(
        eventually([&] { return controller->left()->currentURL().path() == qgetenv("HOME"); }));
    // Ctrl+L only moves the focus into the active panel's path field; it does not navigate.
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(controller->view(controller->left())->pathField()->hasFocus());
}

TEST_F(MainWindowTest, CopyPathTakesTheMarkedItemsOrTheFolder) {
    // Nothing is marked yet and the cursor is still on "..", so there is no item whose path could
    // be taken.
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(leftTree.path()))
        << "the cursor on “..”: the folder itself";

    for (const char* name : {"a.txt", "b.txt", "docs"}) {
        // The cursor is placed anew for each name, so the loop does not depend on where marking
        // leaves it.
        cursorOn(controller->left(), name);
        controller->left()->toggleMarkAtCursor(false);
    }
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // One path per line, checked without regard to order. A newline at the end would make split()
    // return a fourth, empty part.
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
    EXPECT_EQ(lines.size(), 3);
    for (const char* name : {"a.txt", "b.txt", "docs"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(leftTree.path(name)))) << name;
    EXPECT_FALSE(QGuiApplication::clipboard()->text().endsWith(u'\n'));
}

TEST_F(MainWindowTest, ShowHiddenFilesReloadsBothPanelsKeepingTheCursor) {
    cursorOn(controller->left(), "b.txt");
    EXPECT_FALSE(names(controller->left()).contains(QStringLiteral(".secret")));
    // The settings window is open meanwhile: its checkbox follows too.
    SettingsWindowController::shared().showWindow();
    // The settings window may have taken the activation. The shortcut belongs to the main window,
    // which has to be active again, with the table focused, before the key is sent.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    controller->left()->focusTable();

    press(Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
    // The setting is already stored when the key press returns, but the listing may follow later
    // and is awaited.
    EXPECT_TRUE(Settings::isOn(Settings::showHidden, Preferences::standard()));
    ASSERT_TRUE(
        eventually([&] { return names(controller->left()).contains(QStringLiteral(".secret")); }));
    EXPECT_TRUE(controller->right()->showHidden());
    ASSERT_TRUE(controller->left()->cursorItem());
    // The cursor is compared by name and not by row, because the added .secret can shift the rows.
    EXPECT_EQ(controller->left()->cursorItem()->name, QByteArray("b.txt"));
    EXPECT_TRUE(SettingsWindowController::shared().checkbox(Settings::showHidden)->isChecked());

    // The menu's check mark shows the setting when the menu opens.
    QAction* toggle = action(QStringLiteral("toggleHidden"));
    ASSERT_NE(toggle, nullptr);
    // No menu is really opened here, so the signal that precedes opening is sent by hand to each
    // one. The check mark is brought up to date by it.
    for (QMenu* menu : controller->mainMenuBar()->findChildren<QMenu*>())
        Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(toggle->isChecked());

    // And back, from the settings window.
    QCheckBox* box = SettingsWindowController::shared().checkbox(Settings::showHidden);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); // on the box
    // The setting ends off, as it began. It lives in the standard preferences, which the other
    // tests read too.
    EXPECT_FALSE(Settings::isOn(Settings::showHidden, Preferences::standard()));
    ASSERT_TRUE(
        eventually([&] { return !names(controller->left()).contains(QStringLiteral(".secret")); }));
    for (QMenu* menu : controller->mainMenuBar()->findChildren<QMenu*>())
        Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(toggle->isChecked());
    // The settings window is one shared object that outlives this fixture, so it is hidden instead
    // of being left open for later tests.
    SettingsWindowController::shared().window()->hide();
}

TEST_F(MainWindowTest, MarkByPatternAsksWithTheSuggestedPattern) {
    // The suggestion comes from the item under the cursor: c.md gives "*.md".
    cursorOn(controller->left(), "c.md");
    QString proposed;
    QString title;
    whenModal<AlertDialog>([&](AlertDialog* dialog) {
        title = dialog->alert().message;
        proposed = dialog->field()->text();
        // The typed text has to replace the suggestion, although the field is not cleared first.
        // Appended to it, "*.md*.txt" would match none of the files.
        QTest::keyClicks(dialog->field(), QStringLiteral("*.txt"));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    });
    press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(title, QStringLiteral("Mark files"));
    EXPECT_EQ(proposed, QStringLiteral("*.md"));
    EXPECT_EQ(controller->left()->model()->marks(),
              (QSet<QByteArray>{QByteArray("a.txt"), QByteArray("b.txt")}));
    // Offscreen, nothing hands the activation back after a dialog.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    controller->left()->focusTable();

    whenModal<AlertDialog>([&](AlertDialog* dialog) {
        title = dialog->alert().message;
        QTest::keyClicks(dialog->field(), QStringLiteral("a*"));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    });
    // Unmarking takes away only what matches: from a.txt and b.txt, "a*" removes the first and
    // leaves the second marked.
    press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(title, QStringLiteral("Unmark files"));
    EXPECT_EQ(controller->left()->model()->marks(), (QSet<QByteArray>{QByteArray("b.txt")}));
}

TEST_F(MainWindowTest, OpenTerminalStartsInTheActiveFolder) {
    TempTree bin;
    const QByteArray script = bin.path("terminal");
    {
        // The inner scope closes the stream, so the script is completely written before anything
        // runs it.
        std::ofstream file(script.toStdString());
        // The script writes its folder to a temporary name and then renames it. The file "where"
        // thus appears only when its content is complete, and waiting for it to exist is enough
        // before reading it.
        file << "#!/bin/sh\npwd -P > \"$WHERE.tmp\" && mv \"$WHERE.tmp\" \"$WHERE\"\n";
    }
    ::chmod(script.constData(), 0755);
    // The started program inherits both variables: TERMINAL names the script to run, and WHERE
    // tells that script where to leave its answer.
    setenv("TERMINAL", script.constData(), 1);
    setenv("WHERE", bin.path("where").constData(), 1);
    // Moving to the right panel shows that the active folder is used, and not simply the left one.
    press(Qt::Key_Tab);
    ASSERT_EQ(controller->active(), controller->right());
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(eventually([&] { return bin.exists("where"); }));
    // "pwd -P" prints the path with symbolic links resolved, so the expected path is resolved in
    // the same way. With a null buffer realpath() allocates the result, which has to be freed
    // here.
    char* real = ::realpath(rightTree.path().constData(), nullptr);
    EXPECT_EQ(bin.read("where"), std::string(real) + "\n");
    std::free(real);
}

TEST_F(MainWindowTest, CloseTabClosesTheTabOrAsksToCloseTheWindow) {
    int closeRequests = 0;
    // Replacing the handler with a counter leaves the window open, so a request to close can be
    // told apart from closing.
    window->closeRequested = [&] { ++closeRequests; };
    controller->left()->newTab();
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(controller->left()->tabs().size(), 1);
    EXPECT_EQ(closeRequests, 0);
    // Only one tab is left now, and a panel keeps its last tab, so the same key asks for the
    // window to close instead.
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, EqualWidthsAndTheRememberedFrame) {
    QSplitter* split = controller->split();
    // The handle takes up part of the splitter, so its width is subtracted to make the sizes add
    // up. With a width of 805 and a handle of 5, the panels get 200 and 600.
    split->setSizes({200, split->width() - split->handleWidth() - 200});
    press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    const QList<int> sizes = split->sizes();
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);

    // Within the 800x600 offscreen screen: a larger frame would be fitted.
    window->resize(760, 500);
    controller->saveFrame();
    EXPECT_TRUE(Preferences::standard().contains(QStringLiteral("MainWindow")));
    // A second controller stands for the next start: it takes its window size from the preferences
    // saved just before.
    MainWindowController again(center);
    EXPECT_EQ(again.window()->size(), QSize(760, 500));
}

// An item passes if the controller's commands have it built. The four editing commands selectAll,
// cut, copy and paste are accepted by name instead.
TEST_F(MainWindowTest, MenusHoldOnlyWhatIsBuilt) {
    QStringList menus;
    for (QAction* menu : controller->mainMenuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("Quorvane"), QStringLiteral("Files"),
                                  QStringLiteral("Edit"), QStringLiteral("Mark"),
                                  QStringLiteral("Commands"), QStringLiteral("Net"),
                                  QStringLiteral("Show"), QStringLiteral("Configuration"),
                                  QStringLiteral("Window")}));
    // Every item that is shown runs something.
    for (QAction* item : window->actions())
        EXPECT_TRUE(controller->commands().isBuilt(item->objectName()) ||
                    item->objectName() == QLatin1String("selectAll") ||
                    item->objectName() == QLatin1String("cut") ||
                    item->objectName() == QLatin1String("copy") ||
                    item->objectName() == QLatin1String("paste"))
            << item->objectName().toStdString();
    // Every command of the function-key bar is built: F3 to F8.
    EXPECT_EQ(controller->functionBar()->buttonCount(), 6);
    EXPECT_TRUE(controller->functionBar()->isVisible());
    EXPECT_TRUE(controller->mainMenuBar()->isVisible());
}

TEST_F(MainWindowTest, TitleShowsTheJobCount) {
    // One flag serves both jobs, so setting it once ends both and the title drops its count.
    auto release = std::make_shared<std::atomic<bool>>(false);
    const Job::Work work = blockingWork(release);
    ASSERT_TRUE(center.start(QStringLiteral("one"), {}, {Location::local("/x")}, false, work));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvane — 1 job"));
    // Neither job is queued, and their paths do not overlap, so the second starts without the
    // question tested below.
    ASSERT_TRUE(center.start(QStringLiteral("two"), {}, {Location::local("/y")}, false, work));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvane — 2 jobs"));
    EXPECT_TRUE(controller->jobsStrip()->isVisible());
    *release = true;
    ASSERT_TRUE(eventually([&] { return window->windowTitle() == QStringLiteral("Quorvane"); }));
}

// The job center's questions and reports appear as the window's alerts.
TEST_F(MainWindowTest, JobCenterAsksAndReportsThroughTheWindow) {
    // The first job writes to /b/a and the second takes /b, which contains it. That overlap is
    // what brings up the question.
    auto release = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(center.start(QStringLiteral("Copy “a”"), {}, {Location::local("/b/a")}, false,
                             blockingWork(release)));
    AlertForm asked;
    whenModal<AlertDialog>([&](AlertDialog* dialog) {
        asked = dialog->alert();
        QTest::keyClick(dialog, Qt::Key_Return); // the default: "Add to Queue"
    });
    ASSERT_TRUE(center.start(QStringLiteral("Move “b”"), {Location::local("/b")}, {}, false,
                             [](TaskContext&) -> QStringList {
                                 // This work fails on purpose with 12 messages. It runs only after
                                 // the first job has ended, because the answer puts it into the
                                 // queue.
                                 QStringList errors;
                                 for (int i = 1; i <= 12; ++i)
                                     errors << QStringLiteral("f%1: Permission denied").arg(i);
                                 return errors;
                             }));
    EXPECT_EQ(asked.message, QStringLiteral("Copy “a” is using the same files"));
    EXPECT_EQ(asked.informativeText,
              QStringLiteral("Running both at once could damage them. Add Move “b” to the queue? "
                             "It starts when the earlier work is done."));
    ASSERT_EQ(asked.buttons.size(), 2);
    EXPECT_EQ(asked.buttons[0], QStringLiteral("Add to Queue"));
    ASSERT_EQ(center.jobCount(), 2);
    // Accepting the queue still counts as a successful start; the job is just marked as queued.
    EXPECT_TRUE(center.jobs()[1]->queued);

    AlertForm report;
    // The handler is in place before the release, because the report opens while eventually() is
    // waiting.
    whenModal<AlertDialog>([&](AlertDialog* dialog) {
        report = dialog->alert();
        dialog->press(0);
    });
    *release = true;
    ASSERT_TRUE(eventually([&] { return !report.message.isEmpty(); }));
    EXPECT_TRUE(report.message.startsWith(QStringLiteral("Move “b”: 12 problem")));
    // Of the 12 messages, 2 are only counted, so ten are left to be listed.
    EXPECT_TRUE(report.informativeText.endsWith(QStringLiteral("…and 2 more")));
    EXPECT_TRUE(eventually([&] { return center.jobs().empty(); }));
}

// Exactly one menu bar shows: the in-window one while "windowMenu" is on,
// the main menu otherwise.
TEST_F(MainWindowTest, OneMenuBarShows) {
    // A plain widget is enough here, since only its visibility is checked.
    auto* inWindow = new QWidget;
    controller->setInWindowMenuBar(inWindow);
    EXPECT_TRUE(inWindow->isVisible());
    EXPECT_FALSE(controller->mainMenuBar()->isVisible());
    // Changing the setting switches the bars within the call, so nothing has to be awaited.
    Settings::set(Settings::windowMenu, false, Preferences::standard());
    EXPECT_FALSE(inWindow->isVisible());
    EXPECT_TRUE(controller->mainMenuBar()->isVisible());
    // The main menu's keys work either way.
    press(Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(
        eventually([&] { return controller->left()->currentURL().path() == rightTree.path(); }));
    Settings::set(Settings::windowMenu, true, Preferences::standard());
    EXPECT_TRUE(inWindow->isVisible());
    EXPECT_FALSE(controller->mainMenuBar()->isVisible());
    // A second swap undoes the first, so the left panel returns to leftTree. This time the key is
    // pressed while the main menu bar is hidden.
    press(Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(
        eventually([&] { return controller->left()->currentURL().path() == leftTree.path(); }));
}

TEST_F(MainWindowTest, CalculateFolderSizesAndRefresh) {
    // "#3000" makes a file of that many bytes. The expected 5000 is 3000 from docs itself plus
    // 2000 from its subfolder, so the calculation has to go into subfolders.
    leftTree.create({"docs/one#3000", "docs/sub/two#2000"});
    press(Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(eventually([&] {
        // The default of -1 tells a size that is not there yet from a folder of 0 bytes.
        return controller->left()->model()->folderSizes().value(QByteArray("docs"), -1) == 5000;
    }));

    // A file made behind the panels' backs shows at once after Refresh (a
    // local folder lists synchronously), before the folder watcher, which
    // needs the event loop and 0.3 s, could have shown it.
    rightTree.create("new.txt=n");
    press(Qt::Key_R, Qt::ControlModifier);
    // The left panel is active, yet the right one shows the new file: Refresh lists both panels.
    EXPECT_TRUE(names(controller->right()).contains(QStringLiteral("new.txt")));
}

// Reveal asks the desktop's file manager for the marked items, or for the
// folder itself when nothing is marked.
TEST_F(MainWindowTest, RevealShowsTheMarkedItemsInTheFileManager) {
    PrivateBus bus; // the desktop's session bus, of this test's own
    FakeFileManager manager;
    // The connection is registered under this name, which is used again at the end to close it.
    ASSERT_TRUE(serveFileManager(manager, bus.address(), QStringLiteral("file-manager")));
    press(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(eventually([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{Location::local(leftTree.path()).toUrl().toString()});

    for (const char* name : {"a.txt", "docs"}) {
        // The items are marked in the order a.txt, docs, but they are expected in the order of the
        // table.
        cursorOn(controller->left(), name);
        controller->left()->toggleMarkAtCursor(false);
    }
    // Without clearing, the wait below would be satisfied at once by the earlier request.
    manager.shown.clear();
    press(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(eventually([&] { return !manager.shown.isEmpty(); }));
    QStringList expected;
    for (const char* name : {"docs", "a.txt"}) // table order: folders first
        expected << Location::local(leftTree.path(name)).toUrl().toString();
    EXPECT_EQ(manager.shown, expected);
    // Qt keeps a named connection until it is told to drop it, so it is released here, while the
    // private bus still exists.
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

TEST_F(MainWindowTest, TheKeypadMarksAndInvertsButTypesInTextFields) {
    cursorOn(controller->left(), "c.md");
    QString title;
    whenModal<AlertDialog>([&](AlertDialog* dialog) {
        title = dialog->alert().message;
        dialog->field()->clear();
        QTest::keyClicks(dialog->field(), QStringLiteral("*.txt"));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    });
    // The keypad modifier alone tells this key from the plus of the main keyboard. It opens the
    // same dialog as Ctrl+Plus.
    press(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(title, QStringLiteral("Mark files"));
    EXPECT_EQ(controller->left()->model()->marks(),
              (QSet<QByteArray>{QByteArray("a.txt"), QByteArray("b.txt")}));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    controller->left()->focusTable();

    whenModal<AlertDialog>([&](AlertDialog* dialog) {
        title = dialog->alert().message;
        dialog->field()->clear();
        QTest::keyClicks(dialog->field(), QStringLiteral("a*"));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    });
    press(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(title, QStringLiteral("Unmark files"));
    EXPECT_EQ(controller->left()->model()->marks(), (QSet<QByteArray>{QByteArray("b.txt")}));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    controller->left()->focusTable();

    // Inverting swaps marked and unmarked: b.txt loses its mark and the other three items gain
    // one. The ".." row is never marked.
    press(Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(controller->left()->model()->marks(),
              (QSet<QByteArray>{QByteArray("docs"), QByteArray("a.txt"), QByteArray("c.md")}));

    // In the path field the keypad types.
    QLineEdit* field = controller->view(controller->left())->pathField();
    // With the focus in a text field the same keys have to be typed and not run commands. The
    // field is emptied first so that it holds nothing but these keys.
    field->setFocus();
    field->clear();
    press(Qt::Key_Plus, Qt::KeypadModifier);
    press(Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(field->text(), QStringLiteral("+*"));
    // Still the three marks from before, so the asterisk did not invert them as well.
    EXPECT_EQ(controller->left()->model()->marks().size(), 3);
}

TEST_F(MainWindowTest, CtrlHShowsHiddenFilesAndAltArrowsGoBackAndForward) {
    // Ctrl+H switches the same setting as Ctrl+Shift+Period, and a second press switches it back.
    press(Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(Settings::isOn(Settings::showHidden, Preferences::standard()));
    ASSERT_TRUE(
        eventually([&] { return names(controller->left()).contains(QStringLiteral(".secret")); }));
    EXPECT_FALSE(window->isMinimized());
    press(Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(Settings::isOn(Settings::showHidden, Preferences::standard()));
    ASSERT_TRUE(
        eventually([&] { return !names(controller->left()).contains(QStringLiteral(".secret")); }));

    // Entering docs gives the panel a place to go back from. Alt+Left returns to leftTree, and
    // Alt+Right goes to docs again.
    goTo(controller->left(), leftTree.path("docs"));
    press(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(
        eventually([&] { return controller->left()->currentURL().path() == leftTree.path(); }));
    press(Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(eventually(
        [&] { return controller->left()->currentURL().path() == leftTree.path("docs"); }));
}
