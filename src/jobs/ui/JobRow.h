#pragma once

#include <QWidget>

#include <memory>

class Job;
class JobCenter;
class QLabel;
class QProgressBar;
class QPushButton;

// One job in the strip's list: title, detail line and bar, a button that
// pauses and resumes it (enabled only while it runs; it takes the keyboard
// focus, so the open list can be worked with Tab and Space), and a button
// that cancels it ("Cancel" while it runs, "Remove" while it waits).
class JobRow : public QWidget {
    Q_OBJECT
public:
    JobRow(std::shared_ptr<Job> job, JobCenter& center, QWidget* parent = nullptr);

    // Pauses a running job or resumes a paused one, through `center`.
    static void togglePause(JobCenter& center, const Job& job);

    const std::shared_ptr<Job>& job() const { return m_job; }
    void refresh();

    QLabel* detail() const { return m_detail; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* button() const { return m_button; }
    QPushButton* pauseButton() const { return m_pauseButton; }

private:
    std::shared_ptr<Job> m_job;
    QLabel* m_detail;
    QProgressBar* m_bar;
    QPushButton* m_pauseButton;
    QPushButton* m_button;
};
