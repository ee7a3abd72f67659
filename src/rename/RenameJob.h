#pragma once

#include "base/Location.h"
#include "rename/RenameLog.h"
#include "rename/RenamePair.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class JobCenter;
class TaskContext;

// Renames items of one local folder as one job. The order follows the chains
// (b -> c before a -> b); a cycle (a -> b, b -> a) goes through a free
// temporary name in the same folder. Nothing is ever replaced: every step
// refuses a name that is taken, so a name someone took meanwhile stops the job
// with every item still present under exactly one name.
namespace RenameJob {
// Carries out `pairs` (distinct old names, distinct new names) in `folder`,
// adding each step to `log`. Returns no line, or the one line of the first
// failure, after which nothing more is renamed. Throws Cancelled when
// `context` is cancelled between two steps.
QStringList perform(const QByteArray& folder, const QList<RenamePair>& pairs, RenameLog& log,
                    TaskContext& context);

// Registers the job with `center` (its footprint is the folder). `completion`
// gets the steps done, on the main thread, however the job ended. False when
// the user declined to queue it behind an overlapping job.
bool start(JobCenter& center, const QString& title, const Location& folder,
           const QList<RenamePair>& pairs,
           std::function<void(const QList<RenamePair>& done)> completion);
} // namespace RenameJob
