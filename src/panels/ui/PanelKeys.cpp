/*
 * Turns key presses into calls on the panel and reports whether a press is used up; false hands
 * the key back to the table. It keeps no state: the modifiers, with the keypad bit removed, and
 * the row count are read afresh on each call.
 */
#include "panels/ui/PanelKeys.h"

#include "panels/PanelController.h"
#include "panels/PanelDelegate.h"
#include "panels/PanelModel.h"
#include "settings/Settings.h"

#include <QKeyEvent>

#include <algorithm>

namespace PanelKeys {

bool handle(PanelController& panel, int visibleRows, QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const int count = panel.model()->count();
    // Shift with a cursor key marks the rows the cursor passes.
    const bool marking = mods == Qt::ShiftModifier;
    // Only the plain move is clamped here; markMovingTo gets the row as computed, so Shift+Up on
    // row 0 passes -1. The inner max keeps the upper bound at 0 for an empty list, as std::clamp
    // needs its bounds in order.
    const auto go = [&](int row, bool throughTarget = false) {
        if (marking)
            panel.markMovingTo(row, throughTarget);
        else
            panel.moveCursor(std::clamp(row, 0, std::max(0, count - 1)));
    };
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (ctrl) {
            panel.cycleTab((mods & Qt::ShiftModifier) || event->key() == Qt::Key_Backtab ? -1 : 1);
        } else if (PanelDelegate* d = panel.delegate()) {
            if (PanelController* other = d->otherPanel(&panel))
                other->focusTable();
        }
        // Used up even without a delegate or another panel, so Tab does not fall through to Qt's
        // focus chain.
        return true;
    case Qt::Key_Space:
        if (mods != Qt::NoModifier)
            return false;
        panel.toggleMarkAtCursor(Settings::isOn(Settings::spaceAdvances, *panel.defaults()));
        return true;
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier)
            return false;
        panel.toggleMarkAtCursor(true);
        return true;
    case Qt::Key_Escape:
        // Loading is checked first and with any modifiers, so Escape during a listing leaves the
        // quick filter as it is.
        if (panel.isLoading()) {
            panel.cancelLoading();
            return true;
        }
        if (mods != Qt::NoModifier || panel.filterText().isEmpty())
            return false;
        panel.clearFilter();
        return true;
    case Qt::Key_Home:
        go(0, true);
        return true;
    case Qt::Key_End:
        go(count - 1, true);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (count == 0)
            return true;
        // One row less than a page keeps a row of the old page in sight: with 20 visible rows,
        // Page Down from row 5 goes to 24.
        const int step = std::max(1, visibleRows - 1);
        const int from = std::max(0, panel.cursorRow());
        const int to = event->key() == Qt::Key_PageDown ? from + step : from - step;
        go(to);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        panel.openCursorItem();
        return true;
    case Qt::Key_Down:
        if (marking) {
            go(panel.cursorRow() + 1);
            return true;
        }
        if (!ctrl)
            return false;
        panel.openCursorItem();
        return true;
    case Qt::Key_Backspace:
        panel.goUp();
        return true;
    case Qt::Key_Up:
        if (marking) {
            go(panel.cursorRow() - 1);
            return true;
        }
        if (!ctrl)
            return false;
        panel.goUp();
        return true;
    default:
        return false;
    }
}

} // namespace PanelKeys
