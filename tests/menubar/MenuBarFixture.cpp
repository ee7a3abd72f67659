/*
 * Builds a real main window with its in-window menu bar for each test and takes it down again. The
 * remaining helpers send keys to whichever widget has the focus or read back what the window
 * shows. Key events therefore take the same path through the application as a user's, which is why
 * SetUp ends only once some widget holds the focus.
 */
#include "MenuBarFixture.h"

#include "menubar/ui/DropPanel.h"
#include "menubar/ui/MenuBarView.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "settings/Settings.h"
#include "window/CommanderMenus.h"
#include "window/ui/MainWindow.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <cstdlib>

void MenuBarWindowTest::SetUp() {
    // Nothing here may reach the desktop of whoever runs the tests.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    controller = std::make_unique<MainWindowController>(center);
    // As the program registers it at launch, before the menus are built.
    controller->commands().add(QStringLiteral("terminate"), [this] { ++quitRequests; });
    controller->installMainMenu();
    // The bar works on the controller's commands, so the controller has to exist first and outlive
    // it.
    menuBar = std::make_unique<MenuBar>(controller->commands());
    menuBar->attach(controller->window());
    menuBar->setMenus(CommanderMenus::commanderMenus(true));
    controller->setInWindowMenuBar(menuBar->view());
    controller->window()->show();
    activate();
    for (auto [panel, path] : {std::pair{controller->left(), leftTree.path()},
                               std::pair{controller->right(), rightTree.path()}}) {
        panel->navigate(Location::local(path));
        ASSERT_TRUE(eventually([&] { return panel->currentURL().path() == path; }));
    }
    controller->left()->focusTable();
    // press and tapAlt need a focus widget and fail without one.
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() != nullptr; }));
}

void MenuBarWindowTest::TearDown() {
    // Jobs get up to 30 seconds to end while the controller still exists. As an expectation and
    // not an assertion, a timeout still lets the resets below run.
    EXPECT_TRUE(eventually([&] { return center.jobCount() == 0; }, 30000));
    menuBar.reset();
    controller.reset();
}

void MenuBarWindowTest::activate() {
    controller->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
}

QMenuBar* MenuBarWindowTest::mainMenuBar() const {
    return controller->mainMenuBar();
}

bool MenuBarWindowTest::dropDownShown() const {
    return bar().panel()->isVisible();
}

void MenuBarWindowTest::press(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

// Both events go to the widget focused before the press, even if handling the press moved the
// focus.
void MenuBarWindowTest::tapAlt() {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyPress(focus, Qt::Key_Alt);
    QTest::keyRelease(focus, Qt::Key_Alt);
}

QStringList MenuBarWindowTest::names(PanelController* panel) {
    QStringList result;
    for (int row = 0; row < panel->model()->count(); ++row)
        result << QString::fromUtf8(panel->model()->item(row).name);
    return result;
}
