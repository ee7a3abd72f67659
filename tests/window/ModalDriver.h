#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

// Runs `step` on the main thread once a modal window of type W is up and has
// the keyboard, from inside the modal loop that a blocking call under test
// runs. Polls the active modal widget; the call under test supplies the loop.
// A window that never gets that far is failed and closed after 20 s, so a
// broken test ends instead of waiting forever.
template <typename W>
void whenModal(std::function<void(W*)> step) {
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, step] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        const bool late = clock->elapsed() > 20000;
        if (window && !window->isActiveWindow() && !late) {
            // On a busy machine activation lags behind showing.
            window->activateWindow();
            return;
        }
        if (!window && !late)
            return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (late) {
            ADD_FAILURE() << "no active modal window within 20 s";
            if (QWidget* stuck = QApplication::activeModalWidget())
                stuck->close();
            return;
        }
        step(window);
    });
    poll->start();
}
