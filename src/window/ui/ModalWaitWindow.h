#pragma once

#include "tasks/OperationProgress.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

// The small window of a modal wait: a spinner, the task's title with its
// elapsed time, and "Cancel" (also Escape). It stays fully transparent until
// the work has run half a second, so quick work never flickers on screen.
class ModalWaitWindow : public QDialog {
    Q_OBJECT
public:
    ModalWaitWindow(QString title, std::function<void()> cancel);

    // One tick of the 0.25 s timer: shows the window once 0.5 s have passed
    // (for good) and puts the timing text after the title.
    void tick(const OperationProgress::Snapshot& snapshot);

    QString labelText() const;
    QPushButton* cancelButton() const { return m_cancelButton; }

    // Escape cancels the work; the window waits for it to end.
    void reject() override;

private:
    QString m_title;
    std::function<void()> m_cancel;
    QLabel* m_label;
    QPushButton* m_cancelButton;
};
