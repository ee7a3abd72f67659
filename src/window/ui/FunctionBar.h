#pragma once

#include <QWidget>

class CommandRegistry;

// The row of function-key buttons at the bottom of the window (F3 View … F8
// Delete): equal widths, 24 high, spacing 4, never taking the focus. The keys
// themselves belong to the menu; a button only sends its command. Buttons of
// commands that are not built are left out.
class FunctionBar : public QWidget {
    Q_OBJECT
public:
    explicit FunctionBar(const CommandRegistry& registry, QWidget* parent = nullptr);

    int buttonCount() const { return m_buttons; }

private:
    int m_buttons = 0;
};
