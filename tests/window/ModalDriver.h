#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

// Runs `step` on the main thread once a modal window of type W is up, from
// inside the modal loop that a blocking call under test runs. Polls the
// active modal widget; the call under test supplies the loop.
template <typename W>
void whenModal(std::function<void(W*)> step) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    // A modal dialog becomes the active modal widget while it is still being
    // shown, before its buttons are visible; keys sent then (Return for the
    // default button) are dropped and the dialog waits forever. Step only a
    // dialog that was already up and exposed on the previous tick.
    auto seen = std::make_shared<QPointer<W>>();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step, seen] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        const bool up = window && window->isVisible() && window->windowHandle() &&
                        window->windowHandle()->isExposed();
        if (!up) {
            *seen = nullptr;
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
