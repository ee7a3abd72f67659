/*
 * Measures how long the main thread's event loop stands still while a copy runs beside it. A timer
 * on the loop records the gaps between its ticks, a second thread runs the transfer, and progress
 * and the final quit reach the loop as queued calls.
 */
#include "LatencyProbe.h"

#include "base/Location.h"
#include "files/TransferEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

int LatencyProbe::copy(QByteArrayList args) {
    int threads = 0;
    if (const qsizetype at = args.indexOf("--threads"); at >= 0 && at + 1 < args.size()) {
        threads = args[at + 1].toInt();
        args.remove(at, 2);
    }
    if (args.size() != 2) {
        std::fputs("usage: quorvane-bench copy-latency [--threads N] SOURCE TARGET\n", stderr);
        return 2;
    }
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are static.
    static int argc = 1;
    static char name[] = "quorvane-bench";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    qint64 ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // With ticks at 5 and 22 ms, the second records a gap of 17 ms.
        longest = std::max(longest, now - last);
        last = now;
        ++ticks;
    });
    timer.start(5);

    TransferEngine engine;
    engine.threads = threads;
    // Progress goes to the loop, as a job's does to the window.
    std::atomic<qint64> shown{0};
    engine.onProgress = [&](const Location&, qint64 done, qint64) {
        QMetaObject::invokeMethod(
            &app, [&shown, done] { shown = done; }, Qt::QueuedConnection);
    };
    std::thread work([&] {
        engine.transfer({{Location::local(args[0]), Location::local(args[1])}}, false);
        // Queued, so the quit still counts if the copy finishes before exec has started.
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    // The engine's errors are read only once its thread has ended.
    work.join();
    std::printf("longest stall %.1f ms over %lld ticks (%lld bytes shown, %lld errors)\n",
                double(longest) / 1e6, static_cast<long long>(ticks),
                static_cast<long long>(shown.load()), static_cast<long long>(engine.errors.size()));
    return engine.errors.isEmpty() ? 0 : 1;
}
