/*
 * Shows the jobs of a center as a one-line strip with a popup list. The center's signal enters at
 * jobsChanged(), which shows or hides the strip, creates or deletes the timer and rebuilds an open
 * list; the timer calls refresh(), which re-reads texts and progress but keeps the rows. Rows are
 * deleted and recreated as a whole, so a JobRow pointer must not be kept across a rebuild or a
 * close.
 */
#include "jobs/ui/JobsStatusView.h"

#include "jobs/Job.h"
#include "jobs/JobCenter.h"
#include "jobs/ui/JobProgressBar.h"
#include "jobs/ui/JobRow.h"
#include "jobs/ui/JobText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A label that gives way first and cuts its text in the middle.
class MiddleElidedLabel : public QLabel {
public:
    void setFullText(const QString& text) {
        m_full = text;
        updateShown();
    }
    const QString& fullText() const { return m_full; }

protected:
    // The cut depends on the width, so each resize elides again from m_full; starting from the
    // text already cut would never bring the lost middle back.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        updateShown();
    }

private:
    void updateShown() {
        // At least 1 pixel is asked for, since the label may be squeezed to no width at all.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(width(), 1)));
        setToolTip(m_full);
    }
    QString m_full;
};
} // namespace

JobsStatusView::JobsStatusView(JobCenter& center, QWidget* parent)
    : QWidget(parent)
    , m_center(center) {
    setObjectName(QStringLiteral("jobsStrip"));
    m_bar = JobProgressBar::make();
    m_bar->setFixedWidth(140);

    auto* label = new MiddleElidedLabel;
    label->setObjectName(QStringLiteral("jobLabel"));
    label->setTextFormat(Qt::PlainText);
    // Ignored takes the label's size hint out of the layout, so a long text cannot widen the
    // strip, and the elided text does not influence the width it was cut for.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont small = label->font();
    // Scales the default size by 11/13, so 13 points become 11.
    small.setPointSizeF(small.pointSizeF() * 11.0 / 13.0);
    label->setFont(small);
    m_label = label;

    // Like the list button, a mouse control: the keyboard reaches pausing
    // through the open list.
    m_pauseButton = new QToolButton;
    m_pauseButton->setObjectName(QStringLiteral("jobPauseButton"));
    m_pauseButton->setAutoRaise(true);
    m_pauseButton->setFocusPolicy(Qt::NoFocus);
    m_pauseButton->setText(QStringLiteral("Pause"));
    m_pauseButton->setEnabled(false);
    connect(m_pauseButton, &QToolButton::clicked, this, &JobsStatusView::togglePauseOfShown);

    m_listButton = new QToolButton;
    m_listButton->setObjectName(QStringLiteral("jobListButton"));
    m_listButton->setAutoRaise(true);
    m_listButton->setFocusPolicy(Qt::NoFocus);
    connect(m_listButton, &QToolButton::clicked, this, &JobsStatusView::toggleList);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(8);
    layout->addWidget(m_bar);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_pauseButton);
    layout->addWidget(m_listButton);

    // A transient list: Qt closes a popup when the user clicks elsewhere.
    m_popover = new QFrame(this, Qt::Popup);
    m_popover->setObjectName(QStringLiteral("jobList"));
    m_popover->setFrameShape(QFrame::StyledPanel);
    m_list = new QVBoxLayout(m_popover);
    m_list->setContentsMargins(12, 12, 12, 12);
    m_list->setSpacing(12);
    m_list->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    setVisible(false);
    // The center's own "JobCenter.changed", so a strip follows the center it shows.
    connect(&center, &JobCenter::changed, this, &JobsStatusView::jobsChanged);
}

// The popup, its rows and the timer are descendants of this widget, so QWidget's destructor
// deletes them.
JobsStatusView::~JobsStatusView() = default;

bool JobsStatusView::isListShown() const {
    return m_popover->isVisible();
}

void JobsStatusView::jobsChanged() {
    const bool any = !m_center.jobs().empty();
    setVisible(any);
    if (!any) {
        delete m_timer;
        // isTimerRunning() goes by this pointer, so it is cleared along with the delete; the next
        // job creates a new timer.
        m_timer = nullptr;
        closeList();
        m_shown.reset();
        m_pauseButton->setText(QStringLiteral("Pause"));
        m_pauseButton->setEnabled(false);
        return;
    }
    if (!m_timer) {
        // Parented to the strip, so it goes with it; Qt timers keep firing
        // while menus are tracked and modal windows run.
        m_timer = new QTimer(this);
        m_timer->setInterval(250);
        connect(m_timer, &QTimer::timeout, this, &JobsStatusView::refresh);
        m_timer->start();
    }
    // The rows are rebuilt before refresh() runs, so that it updates rows of the current jobs.
    if (isListShown())
        rebuildList();
    refresh();
}

void JobsStatusView::refresh() {
    const auto& jobs = m_center.jobs();
    if (jobs.empty())
        return;
    // The strip shows the first running job, or the first job when none runs. For waiting,
    // running, running it shows the second, and the counts are 2 running and 1 waiting.
    std::shared_ptr<Job> shown = jobs.front();
    int running = 0;
    int waiting = 0;
    for (const auto& job : jobs) {
        if (job->state == Job::State::running) {
            if (running == 0)
                shown = job;
            ++running;
        } else {
            ++waiting;
        }
    }
    const JobText::Detail detail = JobText::detail(*shown);
    // The cast holds because the constructor puts a MiddleElidedLabel into m_label; another label
    // type there would make it invalid.
    static_cast<MiddleElidedLabel*>(m_label)->setFullText(
        detail.text.isEmpty() ? shown->title
                              : shown->title + QStringLiteral(" \u2014 ") + detail.text);
    JobProgressBar::show(m_bar, detail.fraction);
    // Kept as a weak pointer, so the strip does not prolong the job's life between refreshes.
    m_shown = shown;
    m_pauseButton->setText(JobText::pauseTitle(*shown));
    m_pauseButton->setEnabled(shown->isPausable());
    m_listButton->setText(JobText::countTitle(running, waiting));
    if (isListShown()) {
        for (JobRow* row : m_rows)
            row->refresh();
    }
}

void JobsStatusView::toggleList() {
    if (isListShown()) {
        closeList();
        return;
    }
    if (m_center.jobs().empty())
        return;
    rebuildList();
    focusList(nullptr);
    m_popover->adjustSize();
    const QPoint top = m_listButton->mapToGlobal(QPoint(0, 0));
    // Aligns the right edges and opens upwards: with the button at x 500 and 80 wide, a list 300
    // wide goes to x 280. The size is read here, so adjustSize() has to come first.
    m_popover->move(top.x() + m_listButton->width() - m_popover->width(),
                    top.y() - m_popover->height());
    m_popover->show();
}

// QLabel and QProgressBar pass a press on to their parent, so a click on the line or the bar
// toggles the list too.
void JobsStatusView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    toggleList();
}

void JobsStatusView::togglePauseOfShown() {
    // Once the job is gone lock() gives null, and the click only refreshes the strip.
    if (const std::shared_ptr<Job> shown = m_shown.lock())
        JobRow::togglePause(m_center, *shown);
    refresh();
}

void JobsStatusView::focusList(const Job* job) {
    JobRow* first = nullptr;
    for (JobRow* row : m_rows) {
        if (!row->pauseButton()->isEnabled())
            continue;
        // The first enabled row is the fallback, and a later row showing `job` replaces it. With a
        // null `job` the first one stays.
        if (!first || row->job().get() == job)
            first = row;
    }
    if (first)
        first->pauseButton()->setFocus(Qt::PopupFocusReason);
}

void JobsStatusView::rebuildList() {
    // The rows go, and with them the focus: it comes back to the same job.
    const Job* focused = nullptr;
    for (JobRow* row : m_rows)
        if (row->pauseButton()->hasFocus())
            focused = row->job().get();
    // Deleting the rows may release the last reference to a job, so `focused` is only compared
    // from here on, not dereferenced. Qt takes a deleted widget out of its layout, so m_list needs
    // no clearing, but m_rows does.
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const auto& job : m_center.jobs()) {
        auto* row = new JobRow(job, m_center, m_popover);
        m_list->addWidget(row);
        m_rows << row;
    }
    if (focused)
        focusList(focused);
    m_popover->adjustSize();
}

// This does not run when Qt closes the popup after a click elsewhere; the old rows then stay in
// m_rows until the next rebuild or close deletes them.
void JobsStatusView::closeList() {
    m_popover->hide();
    qDeleteAll(m_rows);
    m_rows.clear();
}
