#pragma once

#include "tasks/OperationProgress.h"

#include <QString>

// One-line progress texts shared by jobs, the job strip and the wait window.
namespace ProgressText {
// amount and timing, leaving out whichever is empty, joined with " · ".
QString line(const OperationProgress::Snapshot& snapshot);
// "1.5 MB of 10 MB", "1.5 MB", "4 of 10 items" or empty.
QString amount(const OperationProgress::Snapshot& snapshot);
// Elapsed time, then rate and time left once they mean something; empty in the first 2 s.
QString timing(const OperationProgress::Snapshot& snapshot);
// "1:05" or "1:02:03"; negative durations give "0:00".
QString duration(double seconds);
} // namespace ProgressText
