/*
 * Turns a job's state and progress into the strings of the strip and its list. detail() tests its
 * cases in order (not started, cancelled, paused, running) and returns at the first that fits, so
 * a job cancelled while paused reads as cancelling.
 */
#include "jobs/ui/JobText.h"

#include "jobs/Job.h"
#include "tasks/ProgressText.h"

#include <QStringList>

namespace JobText {

Detail detail(const Job& job) {
    if (!job.context) {
        return {job.queued ? QStringLiteral("Queued \u2014 starts after the jobs before it")
                           : QStringLiteral("Waiting"),
                std::nullopt};
    }
    if (job.context->isCancelled())
        return {QStringLiteral("Cancelling\u2026"), std::nullopt};
    // One snapshot feeds both the percentage and the text, so they describe the same moment.
    const OperationProgress::Snapshot snapshot = job.context->progress.snapshot();
    const std::optional<double> fraction = snapshot.fraction();
    QStringList parts;
    // The percentage is cut, not rounded: 0.999 reads 99%.
    if (fraction)
        parts << QString::number(int(*fraction * 100)) + QStringLiteral("%");
    if (job.context->isPaused()) {
        parts << QStringLiteral("Paused");
        const QString amount = ProgressText::amount(snapshot);
        if (!amount.isEmpty())
            parts << amount;
        return {parts.join(QStringLiteral(" \u00b7 ")), fraction};
    }
    const QString line = ProgressText::line(snapshot);
    if (!line.isEmpty()) {
        parts << line;
    } else if (!fraction && !snapshot.current.isEmpty()) {
        // A trailing slash goes first, or the last component would be empty: "a/b/" gives "b".
        // Without a slash lastIndexOf() returns -1, and mid(0) keeps the whole name.
        const QString trimmed =
            snapshot.current.endsWith(u'/') ? snapshot.current.chopped(1) : snapshot.current;
        parts << trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    }
    return {parts.join(QStringLiteral(" \u00b7 ")), fraction};
}

QString pauseTitle(const Job& job) {
    return job.isPausable() && job.isPaused() ? QStringLiteral("Resume") : QStringLiteral("Pause");
}

QString countTitle(int running, int waiting) {
    QString title =
        running == 1 ? QStringLiteral("1 job") : QString::number(running) + QStringLiteral(" jobs");
    if (waiting > 0)
        title += QStringLiteral(", ") + QString::number(waiting) + QStringLiteral(" queued");
    return title + QStringLiteral(" \u25be");
}
} // namespace JobText
