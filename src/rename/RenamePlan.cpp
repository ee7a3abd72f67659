/*
 * Works out every row's new name and the first reason that stops it, without renaming anything.
 * The constructor runs two passes, because duplicates and names about to be freed can be judged
 * only once all old and new names are known. hasProblems() and pairs() then just read the finished
 * rows.
 */
#include "rename/RenamePlan.h"

#include "rename/RenameNamer.h"

#include <QHash>
#include <QSet>

namespace {

QString nameProblem(const QByteArray& name) {
    if (name.isEmpty())
        return RenamePlan::emptyName;
    if (name.contains('/') || name.contains('\0'))
        return RenamePlan::badCharacter;
    if (name == "." || name == "..")
        return RenamePlan::dotName;
    return {};
}

} // namespace

RenamePlan::RenamePlan(const QList<FileItem>& items, const RenameRules& rules,
                       const NameTaken& taken) {
    const RenameNamer namer(rules);
    QSet<QByteArray> oldNames;
    QHash<QByteArray, int> uses;
    for (qsizetype i = 0; i < items.size(); ++i) {
        oldNames.insert(items.at(i).name);
        Row row{items.at(i).name, namer.newName(items.at(i), i), namer.ruleProblem()};
        ++uses[row.newName];
        m_rows << row;
    }
    for (Row& row : m_rows) {
        // A rule problem applies to every row and hides the checks below.
        if (!row.problem.isEmpty())
            continue;
        row.problem = nameProblem(row.newName);
        if (!row.problem.isEmpty())
            continue;
        // Rows that keep their name are counted too: if "a" stays and "b" becomes "a", both rows
        // are marked.
        if (uses.value(row.newName) > 1)
            row.problem = duplicate;
        // A name an item of the list has now is freed by the rename itself
        // (the job handles chains and cycles); any other one is someone else's.
        else if (row.newName != row.oldName && !oldNames.contains(row.newName) &&
                 taken(row.newName))
            row.problem = exists;
    }
}

bool RenamePlan::hasProblems() const {
    for (const Row& row : m_rows)
        if (!row.problem.isEmpty())
            return true;
    return false;
}

QList<RenamePair> RenamePlan::pairs() const {
    QList<RenamePair> pairs;
    for (const Row& row : m_rows)
        if (row.newName != row.oldName)
            pairs << RenamePair{row.oldName, row.newName};
    return pairs;
}
