#pragma once

#include <QWidget>

class DropDownView;
class MenuBar;

// The drop-down's window: borderless, never active, never taking the
// keyboard, so the main window keeps its focus while a menu is open. It is
// a tool-tip window (override-redirect on X11, placed exactly where asked
// and above its parent) rather than a popup, which would grab the keyboard
// and the pointer. Its face is the menu colour with corners rounded to 5
// points by a window mask: translucency would need a compositing manager,
// which an X11 desktop need not run. Kept, not deleted, when closed.
class DropPanel : public QWidget {
    Q_OBJECT
public:
    explicit DropPanel(MenuBar& bar);

    // Makes it a child window of `window`, above it while shown.
    void attachTo(QWidget* window);
    void showAt(const QRect& frame);
    DropDownView* view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static Qt::WindowFlags flags();
    DropDownView* m_view;
};
