#pragma once

#include "sync/SyncRow.h"
#include "sync/SyncSide.h"

#include <QString>
#include <QStringList>

#include <functional>

class JobCenter;
class Prompter;
class TaskContext;

// Carries out the actions of a comparison as one job. Folders to be made come
// first, parents before children; then the copies, local ones through the
// transfer engine (a temporary file renamed into place, so a cancel or a
// failure leaves the old file), server ones through the session; then the
// deletions, deepest first, a folder only once it is empty: a folder that
// still holds items the filter left out is kept and reported. An item that
// changed since the comparison is not replaced without asking the conflict
// question, and not deleted at all. Per-item failures are error lines; the
// run goes on. Two local folders of which one is, or holds, the other (by
// device and inode) are refused with one line: a mirror would copy a tree
// into itself.
namespace SyncRun {
QStringList perform(const SyncRows& rows, const SyncSide& left, const SyncSide& right,
                    TaskContext& context, Prompter* prompter = nullptr);

// Registers the job (its footprint: both folders read, each one written
// that an action changes). `completion` runs on the main thread however the
// job ended. False when the user declined to queue it.
bool start(JobCenter& center, const QString& title, const SyncRows& rows, const SyncSide& left,
           const SyncSide& right, std::function<void(bool)> completion);
} // namespace SyncRun
