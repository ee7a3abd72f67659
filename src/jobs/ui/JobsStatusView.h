#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class Job;
class JobCenter;
class JobRow;
class QFrame;
class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The thin strip below the panels while background jobs exist: a bar, a
// line and a Pause/Resume button for the most relevant job, and a button that
// opens the list of all jobs with a Pause/Resume and a Cancel or Remove
// button each. Hidden when there are no jobs.
// Follows "JobCenter.changed" and, while jobs exist, re-reads progress four
// times a second.
class JobsStatusView : public QWidget {
    Q_OBJECT
public:
    explicit JobsStatusView(JobCenter& center, QWidget* parent = nullptr);
    ~JobsStatusView() override;

    void jobsChanged();
    void refresh();
    // Opens the list above the button, or closes it.
    void toggleList();

    QProgressBar* bar() const { return m_bar; }
    QLabel* label() const { return m_label; }
    QToolButton* pauseButton() const { return m_pauseButton; }
    QToolButton* listButton() const { return m_listButton; }
    QFrame* popover() const { return m_popover; }
    const QList<JobRow*>& rows() const { return m_rows; }
    bool isTimerRunning() const { return m_timer != nullptr; }
    bool isListShown() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuildList();
    void closeList();
    void togglePauseOfShown();
    // The first enabled pause button of the open list takes the focus, the
    // one of `job` when it has one.
    void focusList(const Job* job);

    JobCenter& m_center;
    QProgressBar* m_bar;
    QLabel* m_label;
    QToolButton* m_pauseButton;
    QToolButton* m_listButton;
    QFrame* m_popover;
    QVBoxLayout* m_list;
    QList<JobRow*> m_rows;
    QTimer* m_timer = nullptr;
    // The job the bar, the line and the pause button show.
    std::weak_ptr<Job> m_shown;
};
