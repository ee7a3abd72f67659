/*
 * Exercises TaskContext with real programs: what run() returns or throws, how a cancel ends work,
 * and how a pause holds it. The cancel and pause tests put the work on a second thread while the
 * test thread steers the context, and they wait for an observable sign (a file, a counter, a
 * process state) before each next step. Time limits of 20 s only bound a failure; a passing test
 * goes on as soon as the sign appears. A cancelled context stays cancelled, so each scenario
 * builds its own.
 */
#include "tasks/TaskContext.h"
#include "base/Error.h"
#include "kit/TempTree.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

// Returns the Error that run() throws, for the caller to examine. When nothing is thrown the test
// is marked as failed, and an Error with code 0 lets the caller's checks go on.
Error runExpectingError(TaskContext& context, const QByteArray& executable,
                        const QByteArrayList& arguments = {}) {
    try {
        context.run(executable, arguments);
    } catch (const Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return Error::wexlo(0, {});
}

// Polls every 10 ms until `path` exists; false after 20 s.
bool waitForFile(const QByteArray& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    struct stat st;
    while (std::chrono::steady_clock::now() < deadline) {
        if (stat(path.constData(), &st) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(TaskContextRun, ReturnsStandardOutputUntrimmedInTheGivenFolder) {
    TempTree tree;
    TaskContext context;
    // The double space and both final newlines have to survive, so any trimming or splitting of
    // the output would show.
    EXPECT_EQ(context.run("/bin/sh", {"-c", "pwd; printf 'a  b\\n\\n'"}, {}, tree.path()),
              QString::fromUtf8(tree.path()) + QStringLiteral("\na  b\n\n"));
}

// Programs get LC_ALL=C unless the caller says otherwise, which keeps their messages in one
// language. The caller's own entries override that default as well as the inherited variables.
TEST(TaskContextRun, EnvironmentEntriesWinOverInheritedOnesIncludingLcAll) {
    setenv("QV_INHERITED", "outer", 1);
    TaskContext context;
    const QString plain =
        context.run("/bin/sh", {"-c", "printf '%s|%s' \"$LC_ALL\" \"$QV_INHERITED\""});
    EXPECT_EQ(plain, QStringLiteral("C|outer"));
    const QString replaced =
        context.run("/bin/sh", {"-c", "printf '%s|%s' \"$LC_ALL\" \"$QV_INHERITED\""},
                    {{"LC_ALL", "POSIX"}, {"QV_INHERITED", "inner"}});
    EXPECT_EQ(replaced, QStringLiteral("POSIX|inner"));
}

TEST(TaskContextRun, ArgumentsAreBytesPassedWithoutAShell) {
    TaskContext context;
    // A shell would act on the ";" and the "$(true)", and \xff is not valid UTF-8. runRaw returns
    // bytes, so the comparison involves no decoding.
    const QByteArray odd("-n\xff\nname; $(true)");
    EXPECT_EQ(context.runRaw("/usr/bin/printf", {"%s", odd}), odd);
}

// A pipe holds a limited amount, so a program that floods standard error blocks unless someone
// reads it while it runs. The exception's text keeps the last three lines.
TEST(TaskContextRun, FloodedStandardErrorDoesNotDeadlockAndKeepsTheLastThreeLines) {
    TaskContext context;
    const Error e = runExpectingError(context, HELPER_flood_stderr);
    EXPECT_EQ(e.domain(), QStringLiteral("Wexlo"));
    EXPECT_EQ(e.code(), 2);
    EXPECT_EQ(e.description(), QStringLiteral("last-1\nlast-2\nlast-3"));
}

TEST(TaskContextRun, SilentFailureNamesTheProgramAndItsStatus) {
    TaskContext context;
    const Error e = runExpectingError(context, HELPER_exit_silent);
    EXPECT_EQ(e.code(), 7);
    // With nothing on standard error the text is built from the program's file name, without its
    // folder, and the status.
    EXPECT_EQ(e.description(), QStringLiteral("exit_silent failed (exit 7)"));
}

TEST(TaskContextRun, TenErrorLinesGiveTheLastThree) {
    TaskContext context;
    const Error e = runExpectingError(
        context, "/bin/sh",
        {"-c", "for i in 1 2 3 4 5 6 7 8 9 10; do echo line$i >&2; done; exit 1"});
    EXPECT_EQ(e.description(), QStringLiteral("line8\nline9\nline10"));
}

TEST(TaskContextRun, StandardInputIsFedWhileOutputIsDrained) {
    TaskContext context;
    EXPECT_EQ(context.run(HELPER_read_stdin, {}), QStringLiteral("0 0\n"));

    // 3,145,745 bytes, far more than a pipe normally holds, so the input has to be fed in pieces
    // while the program runs. 'x' is 120, so the second number expected is 377,489,400; a lost or
    // repeated byte would change both numbers.
    QByteArray input(3 * 1024 * 1024 + 17, 'x');
    const QString out = context.run(HELPER_read_stdin, {}, {}, {}, input);
    EXPECT_EQ(out, QStringLiteral("%1 %2\n").arg(input.size()).arg(qulonglong(input.size()) * 'x'));
}

TEST(TaskContextRun, AHelperLeftRunningWithOurPipesDoesNotHoldTheRunOpen) {
    // A tool that leaves a background helper behind (ssh's connection master,
    // say) must not keep the run waiting for that helper to end.
    TaskContext context;
    const auto before = std::chrono::steady_clock::now();
    // The background sleep inherits the output pipe, so end of file would come only after 40 s.
    // The run has to finish on the shell's exit; the 30 s limit below tells the two apart.
    EXPECT_EQ(context.run("/bin/sh", {"-c", "echo started; sleep 40 & exit 0"}),
              QStringLiteral("started\n"));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
}

TEST(TaskContextRun, MissingExecutableIsThePlatformLaunchError) {
    TaskContext context;
    const Error e = runExpectingError(context, "/nonexistent/tool");
    EXPECT_EQ(e.domain(), QStringLiteral("POSIX"));
    EXPECT_EQ(e.code(), ENOENT);
}

// The second cancel must be harmless. touch would leave a file behind, so its absence shows that
// neither way of running started the program.
TEST(TaskContextCancel, CancelledContextStartsNothing) {
    TempTree tree;
    TaskContext context;
    context.cancel();
    context.cancel();
    EXPECT_TRUE(context.isCancelled());
    EXPECT_THROW(context.run("/bin/touch", {tree.path("ran")}), Cancelled);
    EXPECT_THROW(context.runPrompted("/bin/touch", {tree.path("ran")}, QStringLiteral(":"), {}),
                 Cancelled);
    EXPECT_FALSE(tree.exists("ran"));
}

TEST(TaskContextCancel, CancelFromAnotherThreadEndsARunningProgramEvenIfItExitsZero) {
    TempTree tree;
    for (const bool prompted : {false, true}) {
        auto context = TaskContext::create();
        const QByteArray started = tree.path(prompted ? "started-pty" : "started-pipe");
        // Plain bools are enough: the worker writes them and the test reads them only after
        // join().
        bool cancelled = false;
        bool otherOutcome = false;
        std::thread worker([&] {
            try {
                if (prompted)
                    context->runPrompted(HELPER_hang_until_term, {started}, QStringLiteral("?"),
                                         {});
                else
                    context->run(HELPER_hang_until_term, {started});
                // Reached when the run returns normally, which would mean that a cancelled run
                // passed for a finished one.
                otherOutcome = true;
            } catch (const Cancelled&) {
                cancelled = true;
            } catch (...) {
                otherOutcome = true;
            }
        });
        // The program creates this file itself, so the cancel below meets a running program and
        // not one still to be started.
        ASSERT_TRUE(waitForFile(started));
        const auto before = std::chrono::steady_clock::now();
        context->cancel();
        worker.join();
        EXPECT_TRUE(cancelled) << "prompted=" << prompted;
        EXPECT_FALSE(otherOutcome);
        // Generous: the requirement is "within a second"; this only catches a hang.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    }
}

// A cancel made while nothing runs is not lost: it is remembered and stops the next run.
TEST(TaskContextCancel, ACancelBetweenRunsStopsTheNextOne) {
    TaskContext context;
    EXPECT_EQ(context.run("/bin/echo", {"one"}), QStringLiteral("one\n"));
    context.cancel();
    EXPECT_THROW(context.run("/bin/echo", {"two"}), Cancelled);
}

TEST(TaskContextStatus, StatusSetsCurrentAndTellsTheHook) {
    TaskContext context;
    QString told;
    // The hook is called before status() returns; the test looks at `told` without waiting.
    context.onStatus = [&](const QString& text) { told = text; };
    context.status(QStringLiteral("Preparing\u2026"));
    EXPECT_EQ(told, QStringLiteral("Preparing\u2026"));
    EXPECT_EQ(context.progress.snapshot().current, QStringLiteral("Preparing\u2026"));
}

namespace {
// Waits (up to 20 s) until `condition` holds.
bool within20s(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the deadline, so it is tried at least once and a true result
    // wins over a late clock.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A worker that passes pause points until told to stop, counting them.
struct PausePointWorker {
    // Held by reference, so the context has to outlive the worker; the tests declare it first.
    TaskContext& context;
    std::atomic<int> passed = 0;
    std::atomic<bool> stop = false;
    std::atomic<bool> sawCancel = false;
    // Last member, so the counter and the flags exist before the thread first touches them.
    std::thread thread{[this] {
        while (!stop) {
            // checkpoint() blocks while the context is paused and returns true once it is
            // cancelled; only a pass that did neither is counted.
            if (context.checkpoint()) {
                sawCancel = true;
                return;
            }
            ++passed;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }};
    // `stop` is seen only between checkpoints, so a paused context has to be resumed or cancelled
    // before this runs, or the join would wait on a worker held at its pause point.
    ~PausePointWorker() {
        stop = true;
        thread.join();
    }
};
} // namespace

TEST(TaskContextPause, APausedWorkerWaitsAtItsPausePointUntilResumed) {
    TaskContext context;
    PausePointWorker worker{context};
    ASSERT_TRUE(within20s([&] { return worker.passed > 0; }));
    // pause() returns true only when it changes the state, so the second call gives false.
    EXPECT_TRUE(context.pause());
    EXPECT_FALSE(context.pause()) << "paused already";
    EXPECT_TRUE(context.isPaused());
    // The worker may still be between checkpoints when pause() returns. Only when it is counted as
    // waiting is `passed` final and fit to be compared.
    ASSERT_TRUE(within20s([&] { return context.waitingWorkers() == 1; }));
    const int atPause = worker.passed;
    // Whatever the machine's pace, a worker that waits passes nothing more.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(worker.passed, atPause);
    EXPECT_EQ(context.waitingWorkers(), 1);
    // The watcher is never held up.
    EXPECT_FALSE(context.isCancelled());

    context.resume();
    EXPECT_FALSE(context.isPaused());
    ASSERT_TRUE(within20s([&] { return worker.passed > atPause; }));
    EXPECT_EQ(context.waitingWorkers(), 0);
}

TEST(TaskContextPause, CancelWakesAPausedWorkerAndAnEndedTaskCannotBePaused) {
    TaskContext context;
    {
        PausePointWorker worker{context};
        ASSERT_TRUE(context.pause());
        ASSERT_TRUE(within20s([&] { return context.waitingWorkers() == 1; }));
        context.cancel();
        // The worker can only see the cancel by leaving the blocked checkpoint, with no resume()
        // given.
        ASSERT_TRUE(within20s([&] { return worker.sawCancel.load(); }));
    }
    // The inner scope has joined the worker, so the count of waiting workers must be back at zero.
    EXPECT_EQ(context.waitingWorkers(), 0);
    EXPECT_THROW(context.checkCancelled(), Cancelled);
    // Resuming does not undo a cancel: the context still refuses to be paused.
    context.resume();
    EXPECT_FALSE(context.pause()) << "cancelled";
}

// The start of a program is itself a pause point: run() waits there and is counted among the
// waiting workers until resume().
TEST(TaskContextPause, APausedContextStartsNoProgramUntilResumed) {
    TempTree tree;
    TaskContext context;
    ASSERT_TRUE(context.pause());
    std::atomic<bool> ran = false;
    std::thread worker([&] {
        context.run("/bin/touch", {tree.path("ran")});
        ran = true;
    });
    ASSERT_TRUE(within20s([&] { return context.waitingWorkers() == 1; }));
    EXPECT_FALSE(tree.exists("ran"));
    context.resume();
    // Joined before the checks, so the run has ended and the file's existence no longer depends on
    // timing.
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(tree.exists("ran"));
}

// From pause to resume the clock stands still: a pause of 100 s changes
// neither the elapsed time nor the rate nor the time left.
TEST(TaskContextPause, ThePauseCountsInNeitherTheRateNorTheTimeLeft) {
    std::atomic<double> now = 1000;
    // The context is given its own clock, which holds a reference to `now`; `now` is declared
    // first and outlives it.
    TaskContext context([&now] { return now.load(); });
    context.progress.setTotals(10'000, std::nullopt);
    context.progress.setBytesDone(0);
    now = now + 1;
    context.progress.setBytesDone(1'000);
    ASSERT_TRUE(context.pause());
    now = now + 100;
    EXPECT_DOUBLE_EQ(context.progress.snapshot().elapsed, 1);
    context.resume();
    now = now + 1;
    context.progress.setBytesDone(2'000);
    const OperationProgress::Snapshot snapshot = context.progress.snapshot();
    // 102 s on the clock less the 100 s paused. The rate is 2,000 bytes / 2 s, and the remaining
    // 8,000 bytes take 8 s.
    EXPECT_DOUBLE_EQ(snapshot.elapsed, 2);
    ASSERT_TRUE(snapshot.rate.has_value());
    EXPECT_DOUBLE_EQ(*snapshot.rate, 1'000);
    ASSERT_TRUE(snapshot.eta().has_value());
    EXPECT_DOUBLE_EQ(*snapshot.eta(), 8);
}

namespace {
// The state letter of a process ("R", "S", "T" for stopped…), empty once it is gone.
std::string processState(const std::string& pid) {
    FILE* f = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
    if (!f)
        return {};
    char line[512] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    const std::string text(line, n);
    // The line has the form "42 (name) S ...", and the name may itself hold spaces or ")".
    // Searching from the end finds the bracket that closes it, and the state is two characters
    // further on.
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? std::string()
                                                                  : text.substr(close + 2, 1);
}

// -1 for a missing file, so "> 0" stays false until the program has created the file and written
// to it.
qint64 sizeOf(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? qint64(st.st_size) : -1;
}
} // namespace

// A program running when the task is paused stops and goes on when resumed;
// a cancel while it is stopped still ends it.
TEST(TaskContextPause, TheRunningProgramStopsAndAStoppedOneStillEndsOnCancel) {
    TempTree tree;
    const QByteArray pidFile = tree.path("pid");
    const QByteArray out = tree.path("out");
    TaskContext context;
    std::atomic<bool> cancelled = false;
    std::thread worker([&] {
        try {
            context.run(HELPER_append_slowly, {pidFile, out});
        } catch (const Cancelled&) {
            cancelled = true;
        }
    });
    // Whatever fails below, the program ends and the worker is joined.
    const auto join = qScopeGuard([&] {
        // After a normal end the worker has been joined already and nothing is left to do. On an
        // early exit the cancel comes first, since the join would otherwise wait for a program
        // that is still running or stopped.
        if (worker.joinable()) {
            context.cancel();
            worker.join();
        }
    });
    // Output on disk shows that the program is running; the read of the pid file below relies on
    // the pid having been written before it.
    ASSERT_TRUE(within20s([&] { return sizeOf(out) > 0; }));
    std::string pid;
    {
        FILE* f = std::fopen(pidFile.constData(), "r");
        ASSERT_NE(f, nullptr);
        char text[32] = {};
        ASSERT_GT(std::fread(text, 1, sizeof text - 1, f), 0u);
        std::fclose(f);
        // Going through a number strips a trailing newline, which would spoil the /proc path.
        pid = std::to_string(std::atoi(text));
    }

    ASSERT_TRUE(context.pause());
    // A stop signal takes effect some time after it is sent, so the size is taken only once the
    // kernel reports "T".
    ASSERT_TRUE(within20s([&] { return processState(pid) == "T"; }));
    const qint64 atPause = sizeOf(out);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(sizeOf(out), atPause) << "a stopped program writes nothing";

    context.resume();
    // Growth past the paused size shows that the same program went on, and was not merely marked
    // as running.
    ASSERT_TRUE(within20s([&] { return sizeOf(out) > atPause; }));
    EXPECT_NE(processState(pid), "T");

    ASSERT_TRUE(context.pause());
    ASSERT_TRUE(within20s([&] { return processState(pid) == "T"; }));
    const auto before = std::chrono::steady_clock::now();
    // A stopped process does not act on an ordinary termination signal until it is continued, so
    // the cancel has to get past the stop as well.
    context.cancel();
    worker.join();
    EXPECT_TRUE(cancelled);
    // Generous: this only catches a program left stopped.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    // Empty means that the /proc entry is gone. A process that had ended but was not collected
    // would still show "Z", so this also checks that it was reaped.
    EXPECT_EQ(processState(pid), "");
}
