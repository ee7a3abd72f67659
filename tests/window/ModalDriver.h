#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// Runs `step` on the main thread once a modal window of type W is up and has
// the keyboard, from inside the modal loop that a blocking call under test
// runs. Polls the active modal widget; the call under test supplies the loop.
// A window that never gets that far is failed and closed after 20 s, so a
// broken test ends instead of waiting forever.
template <typename W>
void whenModal(std::function<void(W*)> step) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // A modal dialog becomes the active modal widget while it is still being
    // shown, before its buttons are visible, and on a busy machine activation
    // lags behind showing; keys sent then (Return for the default button) are
    // dropped and the dialog waits forever. Step only a dialog that was
    // already up, exposed and active on the previous tick.
    auto seen = std::make_shared<QPointer<W>>();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step, seen, clock] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        if (clock->elapsed() > 20000) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no active modal window within 20 s";
            if (QWidget* stuck = QApplication::activeModalWidget())
                stuck->close();
            return;
        }
        const bool up = window && window->isVisible() && window->windowHandle() &&
                        window->windowHandle()->isExposed();
        if (!up) {
            *seen = nullptr;
            return;
        }
        if (!window->isActiveWindow()) {
            window->activateWindow();
            return;
        }
        if (seen->data() != window) {
            *seen = window;
            return;
        }
        poll->stop();
        poll->deleteLater();
        step(window);
    });
    poll->start();
}
