#pragma once

#include "files/FileItem.h"
#include "rename/RenameRules.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

// Computes the new name of each item under one set of rules: the masks, then
// the search and replace on the whole new name, then the case change.
class RenameNamer {
public:
    explicit RenameNamer(RenameRules rules);

    // Empty when the rules can be applied; otherwise why not (a search pattern
    // that is not a valid regular expression).
    const QString& ruleProblem() const { return m_ruleProblem; }
    // The new name of `item`, the `index`th of the items (which drives the counter).
    QByteArray newName(const FileItem& item, qsizetype index) const;

private:
    QByteArray counter(qsizetype index) const;
    QByteArray replaced(const QByteArray& name) const;

    RenameRules m_rules;
    QString m_ruleProblem;
};
