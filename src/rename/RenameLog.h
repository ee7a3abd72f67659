#pragma once

#include "rename/RenamePair.h"

#include <QList>

#include <mutex>

// The renames one job has carried out, in order, steps through a temporary
// name included. Written by the job's thread, read by the window.
class RenameLog {
public:
    void add(const RenamePair& step);
    QList<RenamePair> steps() const;
    // The pairs that give every item its name from before the steps again
    // (the net effect of the steps, reversed): the job that undoes them.
    static QList<RenamePair> undoPairs(const QList<RenamePair>& steps);

private:
    mutable std::mutex m_lock;
    QList<RenamePair> m_steps;
};
