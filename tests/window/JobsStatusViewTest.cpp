/*
 * Checks how a JobCenter's jobs are shown: the wording in JobText, the one-line strip, and the
 * list that opens from it. The widget tests start jobs whose work blocks on a Gate, so a job keeps
 * running until the test opens the gate or cancels it. Progress is set inside that work, so it
 * arrives from the worker and has to be awaited with eventually(). What a click changes is read
 * straight away, or after refresh(), which re-reads the job without waiting for the strip's timer.
 */
#include "jobs/ui/JobsStatusView.h"
#include "BlockingWork.h"
#include "QtPrint.h"
#include "Wait.h"
#include "jobs/Job.h"
#include "jobs/JobCenter.h"
#include "jobs/ui/JobProgressBar.h"
#include "jobs/ui/JobRow.h"
#include "jobs/ui/JobText.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {
// Work that runs until released or cancelled, after an optional first step.
struct Gate {
    // Held through a shared pointer so that the test and the work look at the same flag: the test
    // sets it later with *gate.open = true. It starts false, which keeps the work blocked.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(false);

    // Wraps the blocking work so that setUp runs first, on the same TaskContext. Both are captured
    // by value, so the returned callable does not refer back to the Gate.
    Job::Work work(std::function<void(TaskContext&)> setUp = {}) const {
        return [inner = blockingWork(open), setUp](TaskContext& context) {
            // The default setUp is an empty std::function, and calling one of those throws.
            if (setUp)
                setUp(context);
            return inner(context);
        };
    }
};

Location at(const char* path) {
    return Location::local(QByteArray(path));
}
} // namespace

// These jobs are plain objects that no JobCenter runs, so the test moves them through their states
// by setting the fields itself.
TEST(JobText, Details) {
    Job waiting;
    waiting.queued = true;
    EXPECT_EQ(JobText::detail(waiting).text,
              QStringLiteral("Queued — starts after the jobs before it"));
    waiting.queued = false;
    EXPECT_EQ(JobText::detail(waiting).text, QStringLiteral("Waiting"));

    Job running;
    running.state = Job::State::running;
    running.context = std::make_shared<TaskContext>();
    // A running job without a status or totals gives neither text nor a fraction.
    EXPECT_EQ(JobText::detail(running).text, QString());
    EXPECT_FALSE(JobText::detail(running).fraction);
    // Of a status that is a path, only the last component is shown.
    running.context->status(QStringLiteral("/home/u/photos/summer.jpg"));
    EXPECT_EQ(JobText::detail(running).text, QStringLiteral("summer.jpg"));
    // 1000 of 4000 bytes is a fraction of 0.25, shown as 25%, and 1000 bytes count as 1 KB. Only
    // the start of the text is compared, so anything after the sizes is left open.
    running.context->progress.setTotals(4000, 2);
    running.context->progress.setBytesDone(1000);
    const JobText::Detail detail = JobText::detail(running);
    EXPECT_TRUE(detail.text.startsWith(QStringLiteral("25% · 1 KB of 4 KB")))
        << detail.text.toStdString();
    ASSERT_TRUE(detail.fraction);
    EXPECT_DOUBLE_EQ(*detail.fraction, 0.25);
    // Cancelling takes precedence over the progress text, although the totals are still set.
    running.context->cancel();
    EXPECT_EQ(JobText::detail(running).text, QStringLiteral("Cancelling…"));

    // The first number is the jobs not queued, the second the queued ones. Only exactly 1 is
    // singular, so 0 gives "0 jobs", and the queued part is dropped when it is 0.
    EXPECT_EQ(JobText::countTitle(1, 0), QStringLiteral("1 job ▾"));
    EXPECT_EQ(JobText::countTitle(0, 1), QStringLiteral("0 jobs, 1 queued ▾"));
    EXPECT_EQ(JobText::countTitle(2, 1), QStringLiteral("2 jobs, 1 queued ▾"));
}

TEST(JobsStatusView, FollowsTheJobsAndHidesWhenTheLastEnds) {
    JobCenter center;
    JobsStatusView strip(center);
    strip.resize(600, 24);
    EXPECT_FALSE(strip.isVisibleTo(nullptr));
    EXPECT_FALSE(strip.isTimerRunning());

    Gate first;
    Gate second;
    // Both jobs are started with true, which queues them. Nothing is ahead of the first, so it
    // runs at once, and the second waits behind it.
    ASSERT_TRUE(
        center.start(QStringLiteral("Copy “a”"), {at("/a")}, {at("/b/a")}, true, first.work()));
    ASSERT_TRUE(
        center.start(QStringLiteral("Copy “c”"), {at("/c")}, {at("/d/c")}, true, second.work()));
    strip.show();
    EXPECT_TRUE(strip.isVisible());
    EXPECT_TRUE(strip.isTimerRunning());
    // The running job is the one shown; it has no totals: title alone, animated bar.
    EXPECT_EQ(strip.label()->toolTip(), QStringLiteral("Copy “a”"));
    EXPECT_TRUE(JobProgressBar::isIndeterminate(strip.bar()));
    EXPECT_EQ(strip.listButton()->text(), QStringLiteral("1 job, 1 queued ▾"));

    QTest::mouseClick(strip.listButton(), Qt::LeftButton);
    ASSERT_TRUE(strip.isListShown());
    // Rows follow the order of the jobs, so row 0 is the running one. The size is asserted because
    // the rows are indexed below.
    ASSERT_EQ(strip.rows().size(), 2);
    EXPECT_EQ(strip.rows()[0]->button()->text(), QStringLiteral("Cancel"));
    // Visibility is asked relative to the popover, which tests whether the row itself hides its
    // bar. Only the running job has one.
    EXPECT_TRUE(strip.rows()[0]->bar()->isVisibleTo(strip.popover()));
    EXPECT_EQ(strip.rows()[1]->button()->text(), QStringLiteral("Remove"));
    EXPECT_FALSE(strip.rows()[1]->bar()->isVisibleTo(strip.popover()));
    EXPECT_EQ(strip.rows()[1]->detail()->text(),
              QStringLiteral("Queued — starts after the jobs before it"));

    // Remove the waiting job from the list, then cancel the running one.
    QTest::mouseClick(strip.rows()[1]->button(), Qt::LeftButton);
    // Removing a waiting job needs no worker to stop, so the count, the rows and the button title
    // are already right when the click returns.
    EXPECT_EQ(center.jobCount(), 1);
    ASSERT_EQ(strip.rows().size(), 1);
    EXPECT_EQ(strip.listButton()->text(), QStringLiteral("1 job ▾"));
    // The running job stays listed until its work has returned, which leaves time to see
    // "Cancelling…" before the wait below.
    QTest::mouseClick(strip.rows()[0]->button(), Qt::LeftButton);
    strip.refresh();
    EXPECT_EQ(strip.label()->toolTip(), QStringLiteral("Copy “a” — Cancelling…"));
    ASSERT_TRUE(eventually([&] { return center.jobs().empty(); }));
    // Neither gate was opened, so removal and cancellation alone emptied the center.
    EXPECT_FALSE(strip.isVisible());
    EXPECT_FALSE(strip.isTimerRunning());
    EXPECT_FALSE(strip.isListShown());
}

TEST(JobsStatusView, ShowsProgressOfTheRunningJob) {
    JobCenter center;
    JobsStatusView strip(center);
    strip.resize(800, 24);
    strip.show();
    Gate gate;
    ASSERT_TRUE(center.start(QStringLiteral("Copy 3 items"), {at("/a")}, {at("/b")}, false,
                             gate.work([](TaskContext& context) {
                                 context.progress.setTotals(10000, 3);
                                 context.progress.setBytesDone(5000);
                             })));
    // The timer re-reads progress while the job runs.
    ASSERT_TRUE(eventually([&] {
        return strip.label()->toolTip().startsWith(QStringLiteral("Copy 3 items — 50% · "));
    }));
    EXPECT_FALSE(JobProgressBar::isIndeterminate(strip.bar()));
    // 5000 of 10000 bytes is one half, so the bar stands at half its maximum, whatever that
    // maximum is.
    EXPECT_EQ(strip.bar()->value(), strip.bar()->maximum() / 2);
    *gate.open = true;
    ASSERT_TRUE(eventually([&] { return !strip.isVisible(); }));
}

TEST(JobsStatusView, PauseAndResumeFromTheStripAndFromTheListByKeyboard) {
    JobCenter center;
    JobsStatusView strip(center);
    strip.resize(800, 24);
    strip.show();
    Gate first;
    Gate second;
    ASSERT_TRUE(center.start(QStringLiteral("Copy “a”"), {at("/a")}, {at("/b/a")}, true,
                             first.work([](TaskContext& context) {
                                 context.progress.setTotals(10000, 1);
                                 context.progress.setBytesDone(5000);
                             })));
    ASSERT_TRUE(
        center.start(QStringLiteral("Copy “c”"), {at("/c")}, {at("/d/c")}, true, second.work()));
    // Holding the job keeps it readable after it has left the center's list.
    const std::shared_ptr<Job> running = center.jobs()[0];
    // Pausing before the worker has set its progress would leave the 50% out of the texts checked
    // below.
    ASSERT_TRUE(
        eventually([&] { return running->context->progress.snapshot().bytesDone == 5000; }));
    strip.refresh();
    QToolButton* pause = strip.pauseButton();
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
    EXPECT_TRUE(pause->isEnabled());

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(running->isPaused());
    EXPECT_EQ(pause->text(), QStringLiteral("Resume"));
    EXPECT_EQ(strip.label()->toolTip(), QStringLiteral("Copy “a” — 50% · Paused · 5 KB of 10 KB"));
    // isPaused() changes with the click, but the worker stops only when it next checks. This waits
    // until it is really held.
    ASSERT_TRUE(eventually([&] { return running->context->waitingWorkers() == 1; }));

    // The list: the running job's button resumes it; the waiting one's is off.
    strip.toggleList();
    ASSERT_TRUE(strip.isListShown());
    ASSERT_EQ(strip.rows().size(), 2);
    // The pointer is used again after each key press, so the row has to be updated in place and
    // not rebuilt while the jobs stay the same.
    QPushButton* rowPause = strip.rows()[0]->pauseButton();
    EXPECT_EQ(rowPause->text(), QStringLiteral("Resume"));
    EXPECT_TRUE(rowPause->isEnabled());
    EXPECT_EQ(strip.rows()[0]->detail()->text(), QStringLiteral("50% · Paused · 5 KB of 10 KB"));
    EXPECT_FALSE(strip.rows()[1]->pauseButton()->isEnabled());
    // The open list has the keyboard: Space on the focused button resumes.
    ASSERT_EQ(QApplication::focusWidget(), rowPause);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(running->isPaused());
    EXPECT_EQ(rowPause->text(), QStringLiteral("Pause"));
    // The second Space pauses again, so the cancellation below meets a paused job.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(running->isPaused());

    // Cancel ends the paused job at once; its buttons go off.
    JobRow kept(running, center);
    // The strip drops a row when its job leaves the list. The separate row "kept" stays, so the
    // buttons of an ended job can still be read.
    QTest::mouseClick(strip.rows()[0]->button(), Qt::LeftButton);
    strip.refresh();
    kept.refresh();
    EXPECT_FALSE(kept.pauseButton()->isEnabled());
    ASSERT_TRUE(eventually([&] { return running->state == Job::State::ended; }));
    kept.refresh();
    EXPECT_FALSE(kept.pauseButton()->isEnabled());
    EXPECT_EQ(kept.pauseButton()->text(), QStringLiteral("Pause"));

    // The next job runs; once it ends too, the strip's button is off.
    ASSERT_TRUE(eventually([&] { return center.jobs().front()->state == Job::State::running; }));
    strip.refresh();
    // The same strip button now serves the second job, and the first job's pause does not carry
    // over to it.
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
    *second.open = true;
    ASSERT_TRUE(eventually([&] { return center.jobs().empty(); }));
    EXPECT_FALSE(pause->isEnabled());
}
