/*
 * Builds the list row of one job and keeps it in step with the job's state. The constructor
 * creates the widgets and ends in refresh(), which re-reads the job and rewrites the detail line,
 * the bar and both buttons, so it can be called as often as needed. Clicks go out through the
 * center, which must outlive the row.
 */
#include "jobs/ui/JobRow.h"

#include "jobs/Job.h"
#include "jobs/JobCenter.h"
#include "jobs/ui/JobProgressBar.h"
#include "jobs/ui/JobText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

JobRow::JobRow(std::shared_ptr<Job> job, JobCenter& center, QWidget* parent)
    : QWidget(parent)
    , m_job(std::move(job)) {
    auto* title = new QLabel(m_job->title);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    m_detail = new QLabel;
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setTextFormat(Qt::PlainText);
    // The palette's disabled text colour becomes the normal one, so the line looks dimmer while
    // the label stays enabled.
    QPalette secondary = m_detail->palette();
    secondary.setColor(QPalette::WindowText,
                       secondary.color(QPalette::Disabled, QPalette::WindowText));
    m_detail->setPalette(secondary);

    m_bar = JobProgressBar::make();

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(title);
    texts->addWidget(m_detail);
    texts->addWidget(m_bar);

    m_pauseButton = new QPushButton(JobText::pauseTitle(*m_job));
    m_pauseButton->setObjectName(QStringLiteral("pauseButton"));
    connect(m_pauseButton, &QPushButton::clicked, this, [this, &center] {
        togglePause(center, *m_job);
        // Shows the new button title and detail line at once instead of at the strip's next timer
        // tick.
        refresh();
    });

    m_button = new QPushButton(m_job->state == Job::State::running ? QStringLiteral("Cancel")
                                                                   : QStringLiteral("Remove"));
    m_button->setFocusPolicy(Qt::NoFocus);
    // The lambda holds a raw pointer; it stays valid because m_job shares ownership of the job for
    // as long as this row, the connection's context, exists.
    const Job* shown = m_job.get();
    connect(m_button, &QPushButton::clicked, this, [&center, shown] { center.cancel(shown); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addLayout(texts, 1);
    row->addWidget(m_pauseButton, 0, Qt::AlignVCenter);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    refresh();
}

void JobRow::refresh() {
    const JobText::Detail detail = JobText::detail(*m_job);
    // A space stands in for an empty text so that the label still has a line to lay out.
    m_detail->setText(detail.text.isEmpty() ? QStringLiteral(" ") : detail.text);
    m_bar->setVisible(m_job->state == Job::State::running);
    JobProgressBar::show(m_bar, detail.fraction);
    m_button->setText(m_job->state == Job::State::running ? QStringLiteral("Cancel")
                                                          : QStringLiteral("Remove"));
    m_pauseButton->setText(JobText::pauseTitle(*m_job));
    m_pauseButton->setEnabled(m_job->isPausable());
}

void JobRow::togglePause(JobCenter& center, const Job& job) {
    if (job.isPaused())
        center.resume(&job);
    else
        center.pause(&job);
}
