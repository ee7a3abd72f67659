#pragma once

#include <QWidget>

#include <memory>

class Job;
class JobCenter;
class QLabel;
class QProgressBar;
class QPushButton;

// One job in the strip's list: title, detail line and bar, and a button that
// cancels it ("Cancel" while it runs, "Remove" while it waits).
class JobRow : public QWidget {
    Q_OBJECT
public:
    JobRow(std::shared_ptr<Job> job, JobCenter& center, QWidget* parent = nullptr);

    const std::shared_ptr<Job>& job() const { return m_job; }
    void refresh();

    QLabel* detail() const { return m_detail; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* button() const { return m_button; }

private:
    std::shared_ptr<Job> m_job;
    QLabel* m_detail;
    QProgressBar* m_bar;
    QPushButton* m_button;
};
