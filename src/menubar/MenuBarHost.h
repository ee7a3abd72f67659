#pragma once

#include "window/CommandEntry.h"

// What the menu bar's state machine needs from the window around it: the
// views, the window's focus, the command table's rules and the command
// sending. The widget side implements it; tests fill it with a script.
class MenuBarHost {
public:
    virtual ~MenuBarHost() = default;

    // Whether there is a window to drop menus from.
    virtual bool hasWindow() const = 0;
    // Whether the window's keyboard focus is in a text editor.
    virtual bool isEditingText() const = 0;
    virtual bool isEnabled(const CommandEntry& entry) const = 0;
    virtual bool isChecked(const CommandEntry& entry) const = 0;

    // Sizes the drop-down for the bar's entries, places it under the title
    // `index` and shows it attached to the window, without taking the
    // keyboard from the window.
    virtual void showDropDown(int index) = 0;
    // Detaches the drop-down from the window and takes it off the screen;
    // nothing when it is not shown.
    virtual void hideDropDown() = 0;
    // The bar's state changed: the title strip and the drop-down redraw.
    virtual void redraw() = 0;
    virtual void beep() = 0;
    // Sends the entry's command exactly as the main menu's item would.
    virtual void perform(const CommandEntry& entry) = 0;
};
