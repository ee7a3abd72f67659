#pragma once

#include "attributes/AttributeChange.h"
#include "base/Location.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class JobCenter;
class TaskContext;

// Changes the mode, owner and group of local items as one job. Every item is
// reached through its folder's descriptor and never through a symbolic link:
// a link met on the way is neither followed nor entered, and since Linux
// keeps no permissions of a link's own, its mode is left and the line says
// so (its owner and group are the link's, and are changed). Going into a
// folder, the walk holds descriptors only (see FolderChain), so a folder
// swapped for a link meanwhile leads nowhere else.
namespace AttributeJob {
// Carries out `change` on the items at `paths` (absolute). Returns one line
// per item that could not be changed; the others are changed all the same.
// Throws Cancelled when `context` is cancelled.
QStringList perform(const QByteArrayList& paths, const AttributeChange& change,
                    TaskContext& context);

// Registers the job with `center` (its footprint is the items). `completion`
// runs on the main thread however the job ended. False when the user declined
// to queue it behind an overlapping job.
bool start(JobCenter& center, const QString& title, const QList<Location>& items,
           const AttributeChange& change, std::function<void()> completion);
} // namespace AttributeJob
