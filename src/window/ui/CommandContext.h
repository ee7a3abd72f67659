#pragma once

class JobCenter;
class PanelController;
class Prompter;
class QWidget;

// What the window's commands work with, and all they see of the window: the
// two panels and which one is active, the job center their work runs in, the
// window that parents their dialogs, and the prompter that says why a
// command does not run. The window keeps it up to date and outlives every
// command that holds it; deferred work holds the panels and the window
// through QPointer instead, as they may be gone by then.
class CommandContext {
public:
    CommandContext(PanelController* left, PanelController* right, JobCenter& center,
                   QWidget* window, Prompter& prompter)
        : m_left(left)
        , m_right(right)
        , m_active(left)
        , m_center(center)
        , m_window(window)
        , m_prompter(prompter) {}

    PanelController* left() const { return m_left; }
    PanelController* right() const { return m_right; }
    // The panel whose table last took the focus.
    PanelController* active() const { return m_active; }
    PanelController* other(const PanelController* panel) const {
        return panel == m_left ? m_right : m_left;
    }
    // The window sets it as the focus moves.
    void setActive(PanelController* panel) { m_active = panel; }

    JobCenter& jobCenter() const { return m_center; }
    // The main window: the parent of every dialog a command opens.
    QWidget* window() const { return m_window; }
    Prompter& prompter() const { return m_prompter; }

private:
    PanelController* m_left;
    PanelController* m_right;
    PanelController* m_active;
    JobCenter& m_center;
    QWidget* m_window;
    Prompter& m_prompter;
};
