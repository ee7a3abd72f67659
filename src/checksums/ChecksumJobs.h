#pragma once

#include "base/Location.h"
#include "checksums/ChecksumCreation.h"
#include "checksums/ChecksumReport.h"

#include <QList>

#include <functional>
#include <optional>

class JobCenter;

// The two checksum commands as jobs of the job center, with progress and
// cancel like every other background work. Their failures reach the user
// through the center's error report.
namespace ChecksumJobs {
// Reads the items, writes the checksum files. `completion` (main thread)
// gets the paths written, relative to the folder, however the job ended.
// False when the user declined to queue it behind an overlapping job.
bool startCreation(JobCenter& center, const ChecksumRequest& request,
                   std::function<void(const QList<QByteArray>& written)> completion);
// Reads the checksum file and what it lists. `completion` (main thread)
// gets the report, or none when the job was cancelled or the file could
// not be read.
bool startVerification(JobCenter& center, const Location& checksumFile,
                       std::function<void(const std::optional<ChecksumReport>&)> completion);

// The write footprint of a creation: the one file, or where each item's
// files go.
QList<Location> creationWrites(const ChecksumRequest& request);
} // namespace ChecksumJobs
