#pragma once

#include "files/FileItem.h"
#include "rename/RenamePair.h"
#include "rename/RenameRules.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The new names of the items of one folder under one set of rules, with every
// reason not to rename found before anything happens.
class RenamePlan {
public:
    struct Row {
        QByteArray oldName;
        QByteArray newName;
        QString problem; // empty when this row is fine
    };
    // Whether a name is taken in the folder now (a dangling link counts).
    using NameTaken = std::function<bool(const QByteArray& name)>;

    RenamePlan(const QList<FileItem>& items, const RenameRules& rules, const NameTaken& taken);

    const QList<Row>& rows() const { return m_rows; }
    bool hasProblems() const;
    // The rows whose name changes, in item order.
    QList<RenamePair> pairs() const;

    static inline const QString emptyName = QStringLiteral("The new name is empty");
    static inline const QString badCharacter =
        QStringLiteral("A name cannot hold \u201C/\u201D or NUL");
    static inline const QString dotName =
        QStringLiteral("\u201C.\u201D and \u201C..\u201D are not names");
    static inline const QString duplicate = QStringLiteral("Another item gets the same name");
    static inline const QString exists = QStringLiteral("An item with this name is in the folder");

private:
    QList<Row> m_rows;
};
