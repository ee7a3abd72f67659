#pragma once

#include "jobs/Alert.h"
#include "jobs/Job.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// The registry of background jobs. Lives on the main thread; every member is
// called there. Each job declares what it reads and writes; a job that
// overlaps a current one is only started after the user agreed to queue it,
// and queued jobs run one at a time in start order.
//
// What the window wires up:
//  - setPrompter: the real message boxes for the "is using the same files"
//    question and the error report at the end of a job.
//  - jobCountChanged(count) / jobCount: the number of registered jobs (waiting
//    and running) for the window title and the launcher badge; 0 = no badge.
//  - attentionRequested(): a job that ran longer than 10 s has ended; the
//    window asks for attention (QApplication::alert does nothing when the
//    window is already active, which is exactly the wanted rule).
//  - changed() and Notifier::shared().jobCenterChanged() ("JobCenter.changed")
//    after every change of jobs(); the job strip listens to the latter.
class JobCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int jobCount READ jobCount NOTIFY jobCountChanged)
public:
    using ContextFactory = std::function<std::shared_ptr<TaskContext>()>;

    static JobCenter& shared();

    JobCenter();
    ~JobCenter() override;

    // Not owned; may be null, in which case questions are declined and error
    // reports go to the log.
    void setPrompter(Prompter* prompter) { m_prompter = prompter; }
    Prompter* prompter() const { return m_prompter; }
    // How a running job gets its context; tests pass contexts with a clock of
    // their own.
    void setContextFactory(ContextFactory factory) { m_contextFactory = std::move(factory); }

    // Registers a job. Returns false (registering nothing) when it overlaps a
    // current job and the user did not choose "Add to Queue". An unqueued job
    // that is registered runs at once.
    bool start(const QString& title, const QList<Location>& reads, const QList<Location>& writes,
               bool queued, Job::Work work, Job::Completion completion = {});
    // Running: cancels its context; it ends later, unsuccessfully and without
    // an error report. Waiting: removed at once, its completion never runs.
    void cancel(const Job* job);
    // A pausable job (see Job::isPausable) stops at its next chunk or entry
    // and waits there, still running: it keeps its place and its footprint,
    // so jobs that conflict with it, and the queue behind it, keep waiting.
    // The time it is paused counts in neither its rate nor its time left.
    // Anything else is left alone. Cancel ends a paused job at once. Nothing
    // is posted (the list of jobs is unchanged): views re-read.
    void pause(const Job* job);
    void resume(const Job* job);

    // Cancels every job and calls `then` once none is left (at once when
    // there are none).
    void cancelAll(std::function<void()> then);

    // Waiting and running jobs, in start order.
    const std::vector<std::shared_ptr<Job>>& jobs() const { return m_jobs; }
    int jobCount() const { return int(m_jobs.size()); }
    // Whether `job` is still waiting or running.
    bool holds(const Job* job) const;

    // The text of the report shown when a job ends with errors.
    static Alert errorReport(const QString& title, const QStringList& errors);

Q_SIGNALS:
    void changed();
    void jobCountChanged(int count);
    void attentionRequested();

private:
    void run(const std::shared_ptr<Job>& job);
    void pump();
    void notifyChanged();
    void finish(const std::shared_ptr<Job>& job, const QStringList& errors);
    void drained();
    void removeWaiting(const Job* job);
    std::vector<std::shared_ptr<Job>>::iterator find(const Job* job);
    std::optional<int> present(const Alert& alert);

    std::vector<std::shared_ptr<Job>> m_jobs;
    std::vector<std::function<void()>> m_whenIdle;
    Prompter* m_prompter = nullptr;
    ContextFactory m_contextFactory;
};
