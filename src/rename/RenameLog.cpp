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
    QList<RenamePair> items;             // first name -> current name, in the order first seen
    QHash<QByteArray, qsizetype> itemAt; // current name -> its place in `items`
    for (const RenamePair& step : steps) {
        const auto found = itemAt.constFind(step.from);
        qsizetype at = items.size();
        if (found == itemAt.cend()) {
            items << RenamePair{step.from, step.to};
        } else {
            at = found.value();
            itemAt.erase(found);
            items[at].to = step.to;
        }
        itemAt.insert(step.to, at);
    }
    QList<RenamePair> pairs;
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (it->from != it->to)
            pairs << RenamePair{it->to, it->from};
    return pairs;
}
