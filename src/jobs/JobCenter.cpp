#include "jobs/JobCenter.h"

#include "base/Error.h"
#include "settings/Notifier.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace {

// A job that took longer than this asks for attention when it ends.
constexpr double longJobSeconds = 10;
constexpr int shownErrorLines = 10;

// Turns these exceptions into error lines, because one that left the thread's function would
// terminate the program. A cancelled run gives an empty list just as a successful one does, so
// finish also asks the context.
QStringList runWork(const Job::Work& work, TaskContext& context) {
    try {
        return work(context);
    } catch (const Cancelled&) {
        return {};
    } catch (const Error& e) {
        return {e.description()};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what())};
    }
}

} // namespace

JobCenter& JobCenter::shared() {
    static JobCenter center;
    return center;
}

JobCenter::JobCenter()
    : m_contextFactory([] { return std::make_shared<TaskContext>(); }) {}

JobCenter::~JobCenter() {
    // Jobs still running at exit are stopped and their threads joined, so no
    // worker outlives the objects it reports to.
    for (const auto& job : m_jobs) {
        // Cancelling first keeps the join from waiting for the whole work. A job that never
        // started has neither context nor thread.
        if (job->context)
            job->context->cancel();
        if (job->m_thread.joinable())
            job->m_thread.join();
    }
}

std::optional<int> JobCenter::present(const Alert& alert) {
    if (m_prompter)
        return m_prompter->present(alert);
    qWarning().noquote() << alert.message << alert.informativeText;
    return std::nullopt;
}

bool JobCenter::start(const QString& title, const QList<Location>& reads,
                      const QList<Location>& writes, bool queued, Job::Work work,
                      Job::Completion completion) {
    auto job = std::make_shared<Job>();
    job->title = title;
    for (const Location& l : reads)
        job->reads.append(Job::pathKey(l));
    for (const Location& l : writes)
        job->writes.append(Job::pathKey(l));
    job->queued = queued;
    job->work = std::move(work);
    if (completion)
        job->completion = std::move(completion);

    if (!queued) {
        // A copy of the list: the question runs a modal loop in which other
        // jobs may end.
        const auto current = m_jobs;
        for (const auto& other : current) {
            if (!job->conflicts(*other))
                continue;
            Alert alert;
            alert.style = Alert::Style::warning;
            // Job titles quote the names they name already ("Copying “a”"):
            // quoting the title again would double the marks.
            alert.message = other->title + QStringLiteral(" is using the same files");
            alert.informativeText = QStringLiteral("Running both at once could damage them. Add ") +
                                    title +
                                    QStringLiteral(" to the queue? It starts when the earlier "
                                                   "work is done.");
            alert.buttons = {QStringLiteral("Add to Queue"), QStringLiteral("Cancel")};
            if (present(alert) != 0)
                return false;
            job->queued = true;
            break;
        }
    }

    m_jobs.push_back(job);
    if (!job->queued)
        run(job);
    pump();
    notifyChanged();
    return true;
}

void JobCenter::run(const std::shared_ptr<Job>& job) {
    job->context = m_contextFactory();
    job->state = Job::State::running;
    QPointer<JobCenter> self(this);
    std::shared_ptr<TaskContext> context = job->context;
    Job::Work work = job->work;
    // The closure's reference keeps the job alive while the work runs. The queued connection makes
    // finish run on the center's thread, not on the worker.
    job->m_thread = std::thread([self, job, context, work] {
        const QStringList errors = runWork(work, *context);
        QMetaObject::invokeMethod(
            self.get(),
            [self, job, errors] {
                if (self)
                    self->finish(job, errors);
            },
            Qt::QueuedConnection);
    });
}

// Considers only the first waiting queued job, which keeps the start order: if A is blocked by a
// running unqueued job, B behind it waits too, even when nothing conflicts with B.
void JobCenter::pump() {
    const bool queueBusy = std::any_of(m_jobs.begin(), m_jobs.end(), [](const auto& j) {
        return j->queued && j->state == Job::State::running;
    });
    if (queueBusy)
        return;
    const auto next = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto& j) {
        return j->queued && j->state == Job::State::waiting;
    });
    if (next == m_jobs.end())
        return;
    const std::shared_ptr<Job> job = *next;
    for (const auto& other : m_jobs)
        if (other->state == Job::State::running && job->conflicts(*other))
            return;
    run(job);
}

void JobCenter::notifyChanged() {
    Q_EMIT jobCountChanged(jobCount());
    Q_EMIT changed();
    Q_EMIT Notifier::shared().jobCenterChanged();
}

Alert JobCenter::errorReport(const QString& title, const QStringList& errors) {
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message =
        title + (errors.size() == 1 ? QStringLiteral(": 1 problem")
                                    : QStringLiteral(": %1 problems").arg(errors.size()));
    alert.informativeText = errors.mid(0, shownErrorLines).join(QLatin1Char('\n'));
    if (errors.size() > shownErrorLines)
        alert.informativeText +=
            QStringLiteral("\n\u2026and %1 more").arg(errors.size() - shownErrorLines);
    alert.buttons = {QStringLiteral("OK")};
    return alert;
}

void JobCenter::finish(const std::shared_ptr<Job>& job, const QStringList& errors) {
    // The worker's last act was to post this call, so the join is immediate.
    if (job->m_thread.joinable())
        job->m_thread.join();
    m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), job), m_jobs.end());
    job->state = Job::State::ended;
    pump();
    notifyChanged();

    const bool cancelled = !job->context || job->context->isCancelled();
    const bool isLong = job->context && job->context->progress.snapshot().elapsed > longJobSeconds;
    job->completion(errors.isEmpty() && !cancelled);
    if (isLong)
        Q_EMIT attentionRequested();
    if (!errors.isEmpty() && !cancelled)
        present(errorReport(job->title, errors));
    if (m_jobs.empty())
        drained();
}

std::vector<std::shared_ptr<Job>>::iterator JobCenter::find(const Job* job) {
    return std::find_if(m_jobs.begin(), m_jobs.end(),
                        [job](const auto& j) { return j.get() == job; });
}

void JobCenter::removeWaiting(const Job* job) {
    const auto it = find(job);
    if (it == m_jobs.end())
        return;
    m_jobs.erase(it);
    pump();
    notifyChanged();
}

void JobCenter::cancel(const Job* job) {
    const auto it = find(job);
    if (it == m_jobs.end())
        return;
    // run creates the context, so having one tells a started job from a waiting one. The started
    // job stays listed until finish.
    if ((*it)->context) {
        (*it)->context->cancel();
        return;
    }
    removeWaiting(job);
    if (m_jobs.empty())
        drained();
}

void JobCenter::pause(const Job* job) {
    const auto it = find(job);
    if (it != m_jobs.end() && (*it)->isPausable())
        (*it)->context->pause();
}

void JobCenter::resume(const Job* job) {
    const auto it = find(job);
    if (it != m_jobs.end() && (*it)->context)
        (*it)->context->resume();
}

void JobCenter::cancelAll(std::function<void()> then) {
    // Stored before anything is cancelled, so that drained finds it even when the list empties
    // during this call.
    m_whenIdle.push_back(std::move(then));
    // A copy, because removeWaiting erases from m_jobs during the loop.
    const auto snapshot = m_jobs;
    for (const auto& job : snapshot) {
        // Read now, not at the start: removing a waiting job may have started this one.
        if (job->context)
            job->context->cancel();
        else
            removeWaiting(job.get());
    }
    if (m_jobs.empty())
        drained();
}

void JobCenter::drained() {
    // Moved out first, so a callback that calls cancelAll adds to the member list and not to the
    // one being looped over.
    auto callbacks = std::move(m_whenIdle);
    m_whenIdle.clear();
    for (auto& callback : callbacks)
        callback();
}

bool JobCenter::holds(const Job* job) const {
    return std::any_of(m_jobs.begin(), m_jobs.end(),
                       [job](const std::shared_ptr<Job>& held) { return held.get() == job; });
}
