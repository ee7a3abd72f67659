#include "window/ui/ModalWait.h"

#include "base/Error.h"
#include "window/ui/ModalWaitWindow.h"

#include <QTimer>

#include <exception>
#include <thread>

namespace ModalWait::detail {

void run(const QString& title, const std::function<void(TaskContext&)>& work) {
    const std::shared_ptr<TaskContext> context = TaskContext::create();
    ModalWaitWindow window(title, [context] { context->cancel(); });

    // The result slot: set on the main thread when the worker's outcome
    // arrives. The worker only ever touches the context and its own error.
    bool delivered = false;
    std::exception_ptr failure;

    ModalWaitWindow* target = &window;
    std::thread worker([&work, context, target, &delivered, &failure] {
        std::exception_ptr caught;
        try {
            work(*context);
        } catch (...) {
            caught = std::current_exception();
        }
        // Queued to the main thread, where the modal loop delivers it. The
        // window outlives this thread (joined before the window goes), and an
        // outcome still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(
            target,
            [target, caught, &delivered, &failure] {
                delivered = true;
                failure = caught;
                target->done(QDialog::Accepted);
            },
            Qt::QueuedConnection);
    });

    QTimer ticker;
    ticker.setInterval(250);
    QObject::connect(&ticker, &QTimer::timeout, &window, [&window, &delivered, context] {
        if (!delivered)
            window.tick(context->progress.snapshot());
    });
    ticker.start();

    // The one deliberate modal loop of the program: it runs until the
    // worker's outcome arrives.
    if (!delivered)
        window.exec();
    ticker.stop();
    window.hide();
    worker.join();

    if (!delivered)
        throw Cancelled();
    if (failure)
        std::rethrow_exception(failure);
}
} // namespace ModalWait::detail
