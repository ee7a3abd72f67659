#include "rename/RenameLog.h"

#include <QHash>

void RenameLog::add(const RenamePair& step) {
    std::lock_guard guard(m_lock);
    m_steps << step;
}

QList<RenamePair> RenameLog::steps() const {
    std::lock_guard guard(m_lock);
    return m_steps;
}

QList<RenamePair> RenameLog::undoPairs(const QList<RenamePair>& steps) {
    // Follow each item from its first name to the name it has now.
    QHash<QByteArray, QByteArray> originalOf; // current name -> first name
    QList<QByteArray> order;                  // current names, in the order first seen
    for (const RenamePair& step : steps) {
        const QByteArray original =
            originalOf.contains(step.from) ? originalOf.take(step.from) : step.from;
        const qsizetype at = order.indexOf(step.from);
        if (at >= 0)
            order[at] = step.to;
        else
            order << step.to;
        originalOf.insert(step.to, original);
    }
    QList<RenamePair> pairs;
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const QByteArray original = originalOf.value(*it);
        if (original != *it)
            pairs << RenamePair{*it, original};
    }
    return pairs;
}
