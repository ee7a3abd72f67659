#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `step` on the main thread once a modal window of type W is up, from
// inside the modal loop that a blocking call under test runs. Polls the
// active modal widget; the call under test supplies the loop.
template <typename W>
void whenModal(std::function<void(W*)> step) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            step(window);
        }
    });
    poll->start();
}
