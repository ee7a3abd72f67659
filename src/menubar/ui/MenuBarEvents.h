#pragma once

#include <QObject>

class MenuBar;
class QKeyEvent;
class QMouseEvent;
class QWidget;
class QWindow;

// The program-wide event filter of the in-window menu bar. It sees every
// key, modifier key and mouse press before the focused widget does, hands
// it to the bar's state machine and swallows what the bar takes. Keys are
// taken at the shortcut-override stage, before the window's key
// equivalents are matched, so that a key the bar uses (F5 while a menu is
// open, say) never fires a shortcut as well; a key the bar lets through
// reaches the shortcuts unchanged. Mouse presses are taken where they
// reach a window, before Qt hands the focus to the widget under the
// pointer. It also dismisses the bar when the window is deactivated,
// resized or moved, and when any other menu opens.
class MenuBarEvents : public QObject {
    Q_OBJECT
public:
    explicit MenuBarEvents(MenuBar& bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool key(QWidget* receiver, QKeyEvent* event);
    bool mouseDown(QWindow* receiver, QMouseEvent* event);

    MenuBar& m_bar;
    // A key taken at its shortcut override, whose key press follows.
    int m_takenKey = 0;
};
