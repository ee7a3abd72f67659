#pragma once

#include <QString>

#include <optional>

class Job;

// The texts the job strip and its list show for a job.
namespace JobText {
struct Detail {
    QString text;
    std::optional<double> fraction;
};

// "Queued — starts after the jobs before it" or "Waiting" for a job that has
// not started; "Cancelling…" once cancelled; while paused the percentage,
// "Paused" and the amount (the timing stands still, so it is left out);
// otherwise the percentage and the progress line (or the current item's name
// when there is neither), joined with " · ".
Detail detail(const Job& job);

// The pause button's title: "Resume" for a paused job that may still be
// resumed, "Pause" otherwise (also for one cancelled or ended while paused).
QString pauseTitle(const Job& job);

// The list button: "1 job" or "N jobs" (running), ", M queued" when jobs
// wait, then " ▾".
QString countTitle(int running, int waiting);
} // namespace JobText
