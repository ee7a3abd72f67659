#pragma once

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

// Which names take part in a synchronization: files whose name matches one of
// the included patterns ("*" when none is given), and no item, file or folder,
// whose name matches an excluded one (an excluded folder is left out with
// everything inside). Patterns are shell wildcards separated by spaces or
// ";", matched against the name alone, case-sensitively as Linux names are.
class SyncFilter {
public:
    SyncFilter() = default;
    SyncFilter(const QString& included, const QString& excluded);

    bool acceptsFile(const QByteArray& name) const;
    bool acceptsFolder(const QByteArray& name) const;

private:
    static QList<QRegularExpression> patterns(const QString& text);
    static bool matchesAny(const QList<QRegularExpression>& patterns, const QByteArray& name);

    QList<QRegularExpression> m_included;
    QList<QRegularExpression> m_excluded;
};
