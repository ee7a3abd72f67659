/*
 * Checks, in a real window, what closes an open drop-down or hides the bar: the setting, its check
 * box in the settings window, a resize, a move, loss of activation and another menu opening. Each
 * case looks at both the model's mode and what is visible. The bar and the main menu bar take
 * turns: whenever the setting changes, one shows and the other hides.
 */
#include "MenuBarFixture.h"
#include "ScriptedHost.h"
#include "menubar/ui/DropPanel.h"
#include "menubar/ui/MenuBarView.h"
#include "panels/PanelController.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "settings/ui/SettingsWindowController.h"
#include "window/ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {
using Mode = MenuBarModel::Mode;
using Idle = MenuBarModel::Idle;
using Selected = MenuBarModel::Selected;
using Open = MenuBarModel::Open;
} // namespace

TEST_F(MenuBarWindowTest, TurningTheSettingOffClosesTheMenuAndHidesTheBarAtOnce) {
    // A menu is opened first, so that the change of the setting meets an open drop-down.
    press(Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(dropDownShown());
    Settings::set(Settings::windowMenu, false, Preferences::standard());
    EXPECT_FALSE(dropDownShown());
    EXPECT_EQ(model().mode(), Mode(Idle{}));
    EXPECT_FALSE(model().showsMnemonics());
    EXPECT_FALSE(bar().view()->isVisible());
    EXPECT_TRUE(mainMenuBar()->isVisible());

    // Hidden, the bar hears nothing: F10, Alt and Alt+letter do nothing.
    press(Qt::Key_F10);
    tapAlt();
    press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(model().mode(), Mode(Idle{}));
    EXPECT_FALSE(dropDownShown());
    // The main menu's keys still work.
    press(Qt::Key_U, Qt::ControlModifier);
    // The panel arrives in the other folder only after events have run, hence the wait.
    EXPECT_TRUE(
        eventually([&] { return controller->left()->currentURL().path() == rightTree.path(); }));

    Settings::set(Settings::windowMenu, true, Preferences::standard());
    EXPECT_TRUE(bar().view()->isVisible());
    EXPECT_FALSE(mainMenuBar()->isVisible());
    press(Qt::Key_F10);
    // Shown again, the bar carries nothing over: F10 selects the first title as on a fresh start.
    EXPECT_EQ(model().mode(), Mode(Selected{0}));
}

TEST_F(MenuBarWindowTest, TheSettingsWindowTogglesTheBar) {
    SettingsWindowController& settings = SettingsWindowController::shared();
    settings.showWindow();
    QCheckBox* box = settings.checkbox(Settings::windowMenu);
    ASSERT_TRUE(box->isChecked());
    // The click aims at the box near the left end, because the middle of a wide check box can lie
    // past its clickable part.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_FALSE(bar().view()->isVisible());
    EXPECT_TRUE(mainMenuBar()->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(bar().view()->isVisible());
    EXPECT_FALSE(mainMenuBar()->isVisible());
    // The controller is shared, so its window is hidden here rather than left in the way of later
    // tests.
    settings.window()->hide();
}

TEST_F(MenuBarWindowTest, ResizeMoveAndDeactivationDismiss) {
    MainWindow* window = controller->window();
    const std::pair<const char*, std::function<void()>> triggers[] = {
        {"resize", [&] { window->resize(window->width() - 10, window->height()); }},
        {"move", [&] { window->move(window->pos() + QPoint(7, 3)); }},
        {"deactivation",
         [&] {
             QWidget other;
             other.show();
             other.activateWindow();
             // A failed ASSERT leaves only this lambda; the checks after trigger() still run.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
        {"another menu opening",
         [&] {
             QMenu menu;
             menu.addAction(QStringLiteral("x"));
             menu.popup(window->mapToGlobal(QPoint(300, 300)));
             // At once, before any change of the active window is heard.
             EXPECT_FALSE(dropDownShown());
             menu.close();
         }},
    };
    for (const auto& [name, trigger] : triggers) {
        SCOPED_TRACE(name);
        // An earlier trigger may have taken the activation away, and the key press needs the
        // window active.
        activate();
        press(Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(dropDownShown());
        trigger();
        // Move, resize and activation may be reported only once the event loop runs, so the
        // closing is polled.
        EXPECT_TRUE(eventually([&] { return !dropDownShown(); }));
        EXPECT_EQ(model().mode(), Mode(Idle{}));
    }
    // Deactivation also forgets a pressed Alt whose release went elsewhere.
    activate();
    // A press without its release leaves Alt armed, as when the release goes to another window.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt);
    ASSERT_TRUE(model().altArmed());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(model().altArmed());
}
