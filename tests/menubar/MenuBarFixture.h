#pragma once

#include "jobs/JobCenter.h"
#include "kit/Eventually.h"
#include "kit/TempTree.h"
#include "menubar/ui/MenuBar.h"
#include "window/ui/MainWindowController.h"

#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

class PanelController;
class QMenuBar;

// The main window with its in-window menu bar as the program builds them
// at launch (main menu, then the bar with its menus, handed to the window),
// shown and active, the left table focused, both panels on fixture folders.
class MenuBarWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MenuBar& bar() const { return *menuBar; }
    MenuBarModel& model() const { return bar().model(); }
    QMenuBar* mainMenuBar() const;
    bool dropDownShown() const;

    // A key to whatever has the keyboard focus, as the keyboard sends it:
    // modifier keys down first and up last.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Alt pressed and released with nothing else.
    static void tapAlt();
    static QStringList names(PanelController* panel);
    // Gives the window the activation back (offscreen, nothing else does).
    void activate();

    JobCenter center;
    TempTree leftTree{"docs/", "a.txt=a", "b.txt=b"};
    TempTree rightTree{"photos/", "x.jpg=x"};
    std::unique_ptr<MainWindowController> controller;
    std::unique_ptr<MenuBar> menuBar;
    int quitRequests = 0;
};
