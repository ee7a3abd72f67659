/*
 * Posts work to the application's thread and blocks until it is done; the thread check comes first
 * because a blocking queued call to one's own thread would deadlock.
 */
#include "jobs/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

void MainThread::call(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}
