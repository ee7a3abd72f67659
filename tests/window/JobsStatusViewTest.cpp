#include "jobs/ui/JobsStatusView.h"
#include "BlockingWork.h"
#include "QtPrint.h"
#include "Wait.h"
#include "jobs/Job.h"
#include "jobs/JobCenter.h"
#include "jobs/ui/JobProgressBar.h"
#include "jobs/ui/JobRow.h"
#include "jobs/ui/JobText.h"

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
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(false);

    Job::Work work(std::function<void(TaskContext&)> setUp = {}) const {
        return [inner = blockingWork(open), setUp](TaskContext& context) {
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
    EXPECT_EQ(JobText::detail(running).text, QString());
    EXPECT_FALSE(JobText::detail(running).fraction);
    running.context->status(QStringLiteral("/home/u/photos/summer.jpg"));
    EXPECT_EQ(JobText::detail(running).text, QStringLiteral("summer.jpg"));
    running.context->progress.setTotals(4000, 2);
    running.context->progress.setBytesDone(1000);
    const JobText::Detail detail = JobText::detail(running);
    EXPECT_TRUE(detail.text.startsWith(QStringLiteral("25% · 1 KB of 4 KB")))
        << detail.text.toStdString();
    ASSERT_TRUE(detail.fraction);
    EXPECT_DOUBLE_EQ(*detail.fraction, 0.25);
    running.context->cancel();
    EXPECT_EQ(JobText::detail(running).text, QStringLiteral("Cancelling…"));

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
    ASSERT_EQ(strip.rows().size(), 2);
    EXPECT_EQ(strip.rows()[0]->button()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(strip.rows()[0]->bar()->isVisibleTo(strip.popover()));
    EXPECT_EQ(strip.rows()[1]->button()->text(), QStringLiteral("Remove"));
    EXPECT_FALSE(strip.rows()[1]->bar()->isVisibleTo(strip.popover()));
    EXPECT_EQ(strip.rows()[1]->detail()->text(),
              QStringLiteral("Queued — starts after the jobs before it"));

    // Remove the waiting job from the list, then cancel the running one.
    QTest::mouseClick(strip.rows()[1]->button(), Qt::LeftButton);
    EXPECT_EQ(center.jobCount(), 1);
    ASSERT_EQ(strip.rows().size(), 1);
    EXPECT_EQ(strip.listButton()->text(), QStringLiteral("1 job ▾"));
    QTest::mouseClick(strip.rows()[0]->button(), Qt::LeftButton);
    strip.refresh();
    EXPECT_EQ(strip.label()->toolTip(), QStringLiteral("Copy “a” — Cancelling…"));
    ASSERT_TRUE(eventually([&] { return center.jobs().empty(); }));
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
    EXPECT_EQ(strip.bar()->value(), strip.bar()->maximum() / 2);
    *gate.open = true;
    ASSERT_TRUE(eventually([&] { return !strip.isVisible(); }));
}
