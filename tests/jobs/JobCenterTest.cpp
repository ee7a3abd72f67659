/*
 * Checks how JobCenter schedules, refuses, pauses, cancels and reports background jobs. A job is
 * started with a title, the locations it reads, those it writes, a queue flag, its work and, where
 * needed, a completion; the work runs on a worker thread and returns error lines, an empty list
 * meaning success. Several tests hold a job at a known point with a Gate or an untilCancelled
 * loop, look at center.jobs() meanwhile, and then process events with waitUntil until the jobs
 * have ended. Alerts go to a ScriptedPrompter, whose answers must be set before the start call
 * that asks.
 */
#include "jobs/JobCenter.h"
#include "JobTestSupport.h"
#include "base/Error.h"
#include "settings/Notifier.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

namespace {

Location at(const char* path) {
    return Location::local(path);
}

// Records what the jobs did, in order, from any thread.
class Log {
public:
    void add(QString entry) {
        std::lock_guard guard(m_lock);
        m_entries.append(std::move(entry));
    }
    QStringList entries() const {
        std::lock_guard guard(m_lock);
        return m_entries;
    }

private:
    mutable std::mutex m_lock;
    QStringList m_entries;
};

// Work that waits until cancelled; cancellation is the only way out.
Job::Work untilCancelled(std::atomic<bool>* started = nullptr) {
    // The non-empty result counts as an error line, so an empty prompter.shown after cancelling
    // proves that a cancelled job's errors are dropped. The loop never calls checkCancelled, so a
    // pause does not hold it up. The started flag is kept as a raw pointer and must outlive the
    // job.
    return [started](TaskContext& context) -> QStringList {
        if (started)
            *started = true;
        while (!context.isCancelled())
            QThread::msleep(5);
        return {QStringLiteral("would be shown if not cancelled")};
    };
}

// Gives every test a fresh JobCenter wired to a fresh prompter. With no scripted answer the
// prompter returns nullopt, which declines, so a start that asks unexpectedly returns false and
// fails its ASSERT_TRUE.
class JobCenterTest : public testing::Test {
protected:
    void SetUp() override { center.setPrompter(&prompter); }

    // Declared before center because members are destroyed in reverse order: center is given a
    // pointer to the prompter and so goes first.
    ScriptedPrompter prompter;
    JobCenter center;
};

} // namespace

TEST_F(JobCenterTest, QueuedJobsRunOneAfterAnotherInStartOrderWhileAnUnqueuedOneOvertakes) {
    Log log;
    Gate releaseFirst;
    std::atomic<int> done = 0;
    // Makes work that logs its start and end with its number and, given a gate, blocks between the
    // two. The 20 ms sleep widens the window in which another queued job could wrongly interleave
    // its entries.
    const auto step = [&](int n, Gate* gate) {
        return [&log, n, gate](TaskContext&) -> QStringList {
            log.add(QStringLiteral("start %1").arg(n));
            if (gate)
                gate->wait();
            QThread::msleep(20);
            log.add(QStringLiteral("end %1").arg(n));
            return {};
        };
    };
    const auto count = [&done](bool) { ++done; };
    // All read and write locations differ, so nothing conflicts and only the queue flag decides
    // the order. q1 occupies the queue until releaseFirst opens.
    ASSERT_TRUE(center.start(QStringLiteral("q1"), {at("/r1")}, {at("/w1")}, true,
                             step(1, &releaseFirst), count));
    ASSERT_TRUE(center.start(QStringLiteral("q2"), {at("/r2")}, {at("/w2")}, true, step(2, nullptr),
                             count));
    ASSERT_TRUE(center.start(QStringLiteral("q3"), {at("/r3")}, {at("/w3")}, true, step(3, nullptr),
                             count));
    EXPECT_EQ(center.jobs()[1]->state, Job::State::waiting);
    EXPECT_EQ(center.jobs()[2]->state, Job::State::waiting);

    ASSERT_TRUE(center.start(QStringLiteral("free"), {at("/r4")}, {at("/w4")}, false,
                             step(4, nullptr), count));
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    EXPECT_EQ(log.entries().last(), QStringLiteral("end 4"));
    EXPECT_FALSE(log.entries().contains(QStringLiteral("end 1")));

    releaseFirst.open();
    ASSERT_TRUE(waitUntil([&] { return done == 4; }));
    QStringList queueOnly = log.entries();
    queueOnly.removeIf([](const QString& e) { return e.endsWith(QLatin1Char('4')); });
    const QStringList expected = {QStringLiteral("start 1"), QStringLiteral("end 1"),
                                  QStringLiteral("start 2"), QStringLiteral("end 2"),
                                  QStringLiteral("start 3"), QStringLiteral("end 3")};
    EXPECT_EQ(queueOnly, expected);
    EXPECT_TRUE(center.jobs().empty());
}

TEST_F(JobCenterTest, OverlappingJobAsksOnceAndIsNotRegisteredWhenDeclined) {
    std::atomic<bool> started = false;
    // /b/x lies inside /b, so this job's write conflicts with the read of /b below although the
    // paths differ. The work runs until cancelled, which keeps the conflict in place for both
    // attempts.
    ASSERT_TRUE(center.start(QStringLiteral("Copying “x”"), {}, {at("/b/x")}, false,
                             untilCancelled(&started)));
    prompter.answers = {QStringLiteral("Cancel")};
    EXPECT_FALSE(center.start(QStringLiteral("Reading b"), {at("/b")}, {at("/c/b")}, false,
                              [](TaskContext&) { return QStringList(); }));
    ASSERT_EQ(prompter.shown.size(), 1u);
    // shown is a vector, so this reference holds only until the next alert is recorded; its last
    // use comes before the second start that asks.
    const Alert& alert = prompter.shown[0];
    EXPECT_EQ(alert.message, QStringLiteral("Copying “x” is using the same files"));
    EXPECT_EQ(alert.informativeText,
              QStringLiteral("Running both at once could damage them. Add Reading b to the "
                             "queue? It starts when the earlier work is done."));
    EXPECT_EQ(alert.buttons,
              (QStringList{QStringLiteral("Add to Queue"), QStringLiteral("Cancel")}));
    EXPECT_EQ(alert.style, Alert::Style::warning);
    EXPECT_EQ(center.jobCount(), 1);

    // Closing the alert any other way declines as well.
    prompter.answers = {QString()};
    EXPECT_FALSE(center.start(QStringLiteral("again"), {at("/b")}, {}, false,
                              [](TaskContext&) { return QStringList(); }));
    EXPECT_EQ(center.jobCount(), 1);
    center.cancelAll([] {});
    ASSERT_TRUE(waitUntil([&] { return center.jobs().empty(); }));
}

TEST_F(JobCenterTest, AddToQueueWaitsUntilTheConflictingJobHasEnded) {
    Gate release;
    std::atomic<bool> secondRan = false;
    ASSERT_TRUE(
        center.start(QStringLiteral("first"), {}, {at("/b")}, false, [&release](TaskContext&) {
            release.wait();
            return QStringList();
        }));
    prompter.answers = {QStringLiteral("Add to Queue")};
    // The job asks to run unqueued, but its write to /b/x/y falls inside the first job's /b. The
    // scripted answer turns it into a queued job, and it then waits even though the first job was
    // never queued.
    ASSERT_TRUE(center.start(QStringLiteral("second"), {}, {at("/b/x/y")}, false,
                             [&secondRan](TaskContext&) {
                                 secondRan = true;
                                 return QStringList();
                             }));
    ASSERT_EQ(center.jobCount(), 2);
    EXPECT_TRUE(center.jobs()[1]->queued);
    EXPECT_EQ(center.jobs()[1]->state, Job::State::waiting);
    QCoreApplication::processEvents();
    EXPECT_FALSE(secondRan);
    release.open();
    ASSERT_TRUE(waitUntil([&] { return center.jobs().empty(); }));
    EXPECT_TRUE(secondRan);
}

TEST_F(JobCenterTest, ReadersOfOneSourceRunTogetherWithoutAQuestion) {
    Gate release;
    std::atomic<int> running = 0;
    // Each run counts itself and then blocks, so running reaches 2 with the gate shut only if both
    // jobs are in their work at the same time.
    const auto work = [&](TaskContext&) {
        ++running;
        release.wait();
        return QStringList();
    };
    // Both read /a, but they write to /b/a and /c/a, which overlap neither each other nor the
    // source. Shared reading is no conflict.
    ASSERT_TRUE(center.start(QStringLiteral("one"), {at("/a")}, {at("/b/a")}, false, work));
    ASSERT_TRUE(center.start(QStringLiteral("two"), {at("/a")}, {at("/c/a")}, false, work));
    EXPECT_TRUE(prompter.shown.empty());
    // EXPECT rather than ASSERT lets a failure here go on to open the gate, without which the
    // workers would stay blocked.
    EXPECT_TRUE(waitUntil([&] { return running == 2; }));
    release.open();
    ASSERT_TRUE(waitUntil([&] { return center.jobs().empty(); }));
}

TEST_F(JobCenterTest, CancelAllStopsRunningJobsDropsWaitingOnesAndCallsBackOnceAtTheEnd) {
    std::atomic<bool> started = false;
    std::vector<std::pair<QString, bool>> completions;
    // Keeps only the pointer to name, so it must be given string literals, which outlive the job.
    const auto record = [&completions](const char* name) {
        return [&completions, name](bool ok) {
            completions.emplace_back(QString::fromUtf8(name), ok);
        };
    };
    ASSERT_TRUE(center.start(QStringLiteral("running"), {}, {at("/x")}, true,
                             untilCancelled(&started), record("running")));
    ASSERT_TRUE(center.start(QStringLiteral("waiting 1"), {}, {at("/y")}, true, untilCancelled(),
                             record("waiting 1")));
    ASSERT_TRUE(center.start(QStringLiteral("waiting 2"), {}, {at("/z")}, true, untilCancelled(),
                             record("waiting 2")));
    // Makes sure the first work has really begun, so that cancelAll meets one running job and two
    // waiting ones.
    ASSERT_TRUE(waitUntil([&] { return bool(started); }));

    int idleCalls = 0;
    int jobsWhenIdle = -1;
    center.cancelAll([&] {
        ++idleCalls;
        jobsWhenIdle = center.jobCount();
    });
    EXPECT_EQ(idleCalls, 0) << "a job is still running";
    ASSERT_TRUE(waitUntil([&] { return idleCalls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(idleCalls, 1);
    EXPECT_EQ(jobsWhenIdle, 0);
    // Waiting jobs never ran their completion; the running one ended unsuccessfully
    // and its error lines were not shown.
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], std::make_pair(QStringLiteral("running"), false));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(JobCenterTest, CancelAllWithoutJobsCallsBackAtOnce) {
    int calls = 0;
    center.cancelAll([&calls] { ++calls; });
    // Checked without processing events, so the callback has to be made inside cancelAll itself.
    EXPECT_EQ(calls, 1);
}

TEST_F(JobCenterTest, CancellingAWaitingJobStartsTheNextQueuedOne) {
    Gate release;
    std::atomic<bool> thirdRan = false;
    bool secondCompleted = false;
    ASSERT_TRUE(center.start(QStringLiteral("1"), {}, {at("/1")}, true, [&](TaskContext&) {
        release.wait();
        return QStringList();
    }));
    ASSERT_TRUE(center.start(
        QStringLiteral("2"), {}, {at("/2")}, true, [](TaskContext&) { return QStringList(); },
        [&](bool) { secondCompleted = true; }));
    ASSERT_TRUE(center.start(QStringLiteral("3"), {}, {at("/3")}, true, [&](TaskContext&) {
        thirdRan = true;
        return QStringList();
    }));
    // The gate keeps job 1 running, so job 2 at index 1 is still waiting. Cancelling it takes it
    // off the list at once, from 3 jobs to 2, without waiting for events and without calling its
    // completion.
    center.cancel(center.jobs()[1].get());
    EXPECT_EQ(center.jobCount(), 2);
    release.open();
    ASSERT_TRUE(waitUntil([&] { return center.jobs().empty(); }));
    EXPECT_TRUE(thirdRan);
    EXPECT_FALSE(secondCompleted);
}

TEST_F(JobCenterTest, ErrorsAreReportedOnceAsTenLinesAndACountOfTheRest) {
    QStringList errors;
    for (int i = 1; i <= 12; ++i)
        errors.append(QStringLiteral("file%1: Permission denied").arg(i));
    std::optional<bool> success;
    ASSERT_TRUE(center.start(
        QStringLiteral("Copying 12 items"), {}, {at("/t")}, false,
        [errors](TaskContext&) { return errors; }, [&](bool ok) { success = ok; }));
    ASSERT_TRUE(waitUntil([&] { return success.has_value(); }));
    EXPECT_FALSE(*success);
    ASSERT_EQ(prompter.shown.size(), 1u);
    const Alert& alert = prompter.shown[0];
    EXPECT_EQ(alert.message, QStringLiteral("Copying 12 items: 12 problems"));
    // Of the 12 lines the first 10 are shown and 12 - 10 = 2 are counted in the tail, while the
    // title gives the full 12.
    EXPECT_EQ(alert.informativeText, QStringList(errors.mid(0, 10)).join(QLatin1Char('\n')) +
                                         QStringLiteral("\n…and 2 more"));
    EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("OK")});

    // Exactly ten lines is the edge: all of them fit and no tail is added.
    const Alert few = JobCenter::errorReport(QStringLiteral("T"), errors.mid(0, 10));
    EXPECT_EQ(few.informativeText, QStringList(errors.mid(0, 10)).join(QLatin1Char('\n')));
}

TEST_F(JobCenterTest, WorkThatThrowsEndsWithItsErrorAndASuccessfulJobReportsNothing) {
    std::vector<bool> results;
    ASSERT_TRUE(center.start(
        QStringLiteral("Packing"), {}, {at("/p")}, false,
        [](TaskContext&) -> QStringList {
            // The exception's text takes the place of the error lines, so the job ends with one
            // problem. The lambda needs its explicit return type, since a body that only throws
            // would be deduced as void.
            throw Error::wexlo(2, QStringLiteral("bsdtar: broken"));
        },
        [&](bool ok) { results.push_back(ok); }));
    ASSERT_TRUE(center.start(
        QStringLiteral("Fine"), {}, {at("/q")}, false, [](TaskContext&) { return QStringList(); },
        [&](bool ok) { results.push_back(ok); }));
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message, QStringLiteral("Packing: 1 problem"));
    EXPECT_EQ(prompter.shown[0].informativeText, QStringLiteral("bsdtar: broken"));
    // The two jobs are unqueued and may end in either order, so the test counts successes instead
    // of comparing positions.
    EXPECT_EQ(std::count(results.begin(), results.end(), true), 1);
}

TEST_F(JobCenterTest, OnlyJobsThatRanLongerThanTenSecondsAskForAttention) {
    // Each context gets a clock of its own that the work itself moves on.
    auto now = std::make_shared<std::atomic<double>>(1000.0);
    // The contexts share this one counter, starting at 1000: the short job moves it to 1009.5 and
    // the long one from there to 1020. Elapsed time alone decides, 9.5 against 10.5 seconds, and
    // no real time has to pass.
    center.setContextFactory(
        [now] { return std::make_shared<TaskContext>([now] { return now->load(); }); });
    QSignalSpy attention(&center, &JobCenter::attentionRequested);
    int ended = 0;
    const auto takes = [now](double seconds) {
        return [now, seconds](TaskContext&) {
            *now = *now + seconds;
            return QStringList();
        };
    };
    ASSERT_TRUE(center.start(QStringLiteral("short"), {}, {at("/s")}, true, takes(9.5),
                             [&](bool) { ++ended; }));
    // The second job starts only after the first has ended; otherwise, with one clock, the first
    // job's step could count towards the second.
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    EXPECT_EQ(attention.count(), 0);
    ASSERT_TRUE(center.start(QStringLiteral("long"), {}, {at("/l")}, true, takes(10.5),
                             [&](bool) { ++ended; }));
    ASSERT_TRUE(waitUntil([&] { return ended == 2; }));
    EXPECT_EQ(attention.count(), 1);
}

TEST_F(JobCenterTest, EveryChangeIsPostedWithTheJobCount) {
    QSignalSpy counts(&center, &JobCenter::jobCountChanged);
    // Both spies exist before the first start, so they see the same changes and their counts can
    // be compared at the end.
    QSignalSpy posted(&Notifier::shared(), &Notifier::jobCenterChanged);
    Gate release;
    ASSERT_TRUE(center.start(QStringLiteral("a"), {}, {at("/a")}, false, [&](TaskContext&) {
        release.wait();
        return QStringList();
    }));
    ASSERT_TRUE(center.start(QStringLiteral("b"), {}, {at("/b")}, true,
                             [](TaskContext&) { return QStringList(); }));
    release.open();
    ASSERT_TRUE(waitUntil([&] { return center.jobs().empty(); }));
    // Two starts and two ends give at least four signals, such as 1, 2, 1, 0; further signals in
    // between are allowed.
    QList<int> seen;
    for (const QList<QVariant>& args : counts)
        seen.append(args.at(0).toInt());
    // b cannot finish before it was registered, and each end lowers the count.
    ASSERT_GE(seen.size(), 4);
    EXPECT_EQ(seen.mid(0, 2), (QList<int>{1, 2}));
    EXPECT_EQ(seen.last(), 0);
    EXPECT_EQ(posted.count(), counts.count());
}

// A paused job keeps its place: the queue behind it and a job that conflicts
// with it wait until it has been resumed and has ended.
TEST_F(JobCenterTest, APausedJobHoldsItsFootprintAndTheQueueBehindItKeepsItsOrder) {
    Log log;
    Gate release;
    std::atomic<bool> done1 = false;
    const auto step = [&log](int n) {
        return [&log, n](TaskContext& context) -> QStringList {
            log.add(QStringLiteral("start %1").arg(n));
            context.checkCancelled();
            log.add(QStringLiteral("end %1").arg(n));
            return {};
        };
    };
    ASSERT_TRUE(center.start(
        QStringLiteral("q1"), {}, {at("/w1")}, true,
        [&](TaskContext& context) -> QStringList {
            log.add(QStringLiteral("start 1"));
            release.wait();
            context.checkCancelled(); // the pause point
            log.add(QStringLiteral("end 1"));
            return {};
        },
        [&done1](bool) { done1 = true; }));
    ASSERT_TRUE(center.start(QStringLiteral("q2"), {}, {at("/w2")}, true, step(2)));
    ASSERT_TRUE(center.start(QStringLiteral("q3"), {}, {at("/w3")}, true, step(3)));
    const std::shared_ptr<Job> first = center.jobs()[0];
    ASSERT_TRUE(first->isPausable());
    // Paused while the work is still blocked at the gate, so the request is in place before the
    // work reaches checkCancelled. The flag is set at once; the worker stops only at that call.
    center.pause(first.get());
    EXPECT_TRUE(first->isPaused());
    release.open();
    ASSERT_TRUE(waitUntil([&] { return first->context->waitingWorkers() == 1; }));

    // Still paused a second later; nothing behind it has started.
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(log.entries(), QStringList{QStringLiteral("start 1")});
    ASSERT_EQ(center.jobCount(), 3);
    EXPECT_EQ(center.jobs()[1]->state, Job::State::waiting);
    EXPECT_EQ(center.jobs()[2]->state, Job::State::waiting);

    // Its writes still count: an overlapping job is asked about and queued.
    prompter.answers = {QStringLiteral("Add to Queue")};
    // /w1/x lies inside /w1, which the paused q1 still writes. The job is queued behind q3 at
    // index 3, so its entries come last below.
    ASSERT_TRUE(center.start(QStringLiteral("free"), {}, {at("/w1/x")}, false, step(4)));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message, QStringLiteral("q1 is using the same files"));
    EXPECT_EQ(center.jobs()[3]->state, Job::State::waiting);

    center.resume(first.get());
    EXPECT_FALSE(first->isPaused());
    ASSERT_TRUE(waitUntil([&] { return center.jobs().empty(); }));
    EXPECT_TRUE(done1);
    EXPECT_EQ(first->state, Job::State::ended);
    EXPECT_FALSE(first->isPausable()) << "ended";
    const QStringList expected = {QStringLiteral("start 1"), QStringLiteral("end 1"),
                                  QStringLiteral("start 2"), QStringLiteral("end 2"),
                                  QStringLiteral("start 3"), QStringLiteral("end 3"),
                                  QStringLiteral("start 4"), QStringLiteral("end 4")};
    EXPECT_EQ(log.entries(), expected);
}

TEST_F(JobCenterTest, OnlyARunningJobThatIsNotCancelledPauses) {
    std::atomic<bool> started = false;
    ASSERT_TRUE(
        center.start(QStringLiteral("runs"), {}, {at("/a")}, true, untilCancelled(&started)));
    ASSERT_TRUE(center.start(QStringLiteral("waits"), {}, {at("/b")}, true, untilCancelled()));
    const std::shared_ptr<Job> running = center.jobs()[0];
    const std::shared_ptr<Job> waiting = center.jobs()[1];
    EXPECT_FALSE(waiting->isPausable());
    center.pause(waiting.get());
    EXPECT_FALSE(waiting->isPaused());

    center.pause(running.get());
    EXPECT_TRUE(running->isPaused());
    // Cancel ends a paused job (its work here never reaches a pause point).
    center.cancel(running.get());
    EXPECT_FALSE(running->isPausable());
    // Clears any pause left over, so that isPaused below can only report what the pause after it
    // did.
    center.resume(running.get());
    center.pause(running.get());
    EXPECT_FALSE(running->isPaused()) << "a cancelled job does not pause again";
    // This work too ends only when cancelled, so a job left in the queue would start and keep the
    // list from ever emptying.
    center.cancel(waiting.get());
    ASSERT_TRUE(waitUntil([&] { return center.jobs().empty(); }));
    EXPECT_FALSE(running->isPausable()) << "ended";
}
