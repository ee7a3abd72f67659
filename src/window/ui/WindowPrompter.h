#pragma once

#include "jobs/Alert.h"

class QWidget;

// The job center's questions and reports, shown as the window's alerts.
class WindowPrompter : public Prompter {
public:
    explicit WindowPrompter(QWidget* window)
        : m_window(window) {}

    std::optional<int> present(const Alert& alert) override;

private:
    QWidget* m_window;
};
