/*
 * Checks the helper that runs work while a modal window holds the caller, and hands back the
 * work's value or its error. The first test feeds the window made-up snapshots directly, so it
 * needs no real waiting. The others go through ModalWait::run(), which blocks until the work ends;
 * the last one therefore arranges its key press beforehand, to happen inside the modal loop.
 */
#include "window/ui/ModalWait.h"
#include "ModalDriver.h"
#include "QtPrint.h"
#include "base/Error.h"
#include "window/ui/ModalWaitWindow.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

TEST(ModalWait, WindowStaysTransparentForHalfASecondThenShowsTheTiming) {
    ModalWaitWindow window(QStringLiteral("Renaming…"), [] {});
    OperationProgress::Snapshot snapshot;
    snapshot.elapsed = 0.3;
    window.tick(snapshot);
    EXPECT_EQ(window.windowOpacity(), 0.0);
    EXPECT_EQ(window.labelText(), QStringLiteral("Renaming…"));
    snapshot.elapsed = 5.0;
    // Five seconds is past the half-second limit, so the window turns opaque and the label gains
    // the elapsed time as 0:05.
    window.tick(snapshot);
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_EQ(window.labelText(), QStringLiteral("Renaming…  0:05"));
    snapshot.elapsed = 0.1; // once shown it stays shown
    window.tick(snapshot);
    EXPECT_EQ(window.windowOpacity(), 1.0);
}

TEST(ModalWait, ReturnsTheValueOfQuickWork) {
    const QString value = ModalWait::run(QStringLiteral("Listing…"), [](TaskContext& context) {
        EXPECT_FALSE(context.isCancelled());
        return QStringLiteral("shares");
    });
    EXPECT_EQ(value, QStringLiteral("shares"));
    // Work that returns nothing must be accepted as well.
    ModalWait::run(QStringLiteral("Nothing…"), [](TaskContext&) {});
}

TEST(ModalWait, TheWorksErrorReachesTheCallerNotACancellation) {
    try {
        // The return type is spelled out because a body that only throws would be deduced as void,
        // and the path that returns a value would go untested.
        ModalWait::run(QStringLiteral("Creating folder…"), [](TaskContext&) -> int {
            throw Error::posix(EEXIST, QStringLiteral("mkdir"));
        });
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.isPosix(EEXIST));
    }
}

// A long run shows the window; Escape cancels the context, which terminates
// the program the work is running; the work's own outcome then comes back.
TEST(ModalWait, EscapeTerminatesTheRunningProgram) {
    std::atomic<bool> started = false;
    // No window has an opacity of -1, so the check at the end fails if the step below never saw
    // the window.
    double opacityWhenShown = -1;
    QString label;
    whenModal<ModalWaitWindow>([&](ModalWaitWindow* window) {
        // Wait, inside the modal loop, until the window has become visible.
        auto* poll = new QTimer(window);
        // window and poll are captured by value because the enclosing step has returned by the
        // time the timer fires.
        QObject::connect(poll, &QTimer::timeout, window, [&, window, poll] {
            // Escape must wait for both conditions: sent before the work has started, it could
            // cancel before there is a program to terminate.
            if (!started || window->windowOpacity() < 1.0)
                return;
            poll->stop();
            opacityWhenShown = window->windowOpacity();
            label = window->labelText();
            QTest::keyClick(window, Qt::Key_Escape);
        });
        poll->start(50);
    });
    const auto begun = std::chrono::steady_clock::now();
    bool cancelled = false;
    try {
        ModalWait::run(QStringLiteral("Logging in…"), [&](TaskContext& context) {
            started = true;
            context.run("/bin/sleep", {"60"});
        });
    } catch (const Error&) {
        // sleep ended by SIGTERM: the runner's failure, after the cancel
        cancelled = true;
    } catch (const Cancelled&) {
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(opacityWhenShown, 1.0);
    EXPECT_TRUE(label.startsWith(QStringLiteral("Logging in…"))) << label.toStdString();
    // The limit is half of the 60 s sleep, so passing it shows that the program was stopped and
    // did not simply run out.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
}
