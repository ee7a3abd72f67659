/*
 * Turns two lines of wildcards into regular expressions once, at construction, and then tests
 * single names against them. Exclusion decides first; the included patterns matter only for files.
 */
#include "sync/SyncFilter.h"

SyncFilter::SyncFilter(const QString& included, const QString& excluded)
    : m_included(patterns(included))
    , m_excluded(patterns(excluded)) {}

QList<QRegularExpression> SyncFilter::patterns(const QString& text) {
    QList<QRegularExpression> list;
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    // "*.txt; *.md" gives two patterns, as a run of separators counts as one and empty parts are
    // dropped. wildcardToRegularExpression anchors each pattern, so it has to match the whole
    // name.
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        list << QRegularExpression(QRegularExpression::wildcardToRegularExpression(part));
    }
    return list;
}

bool SyncFilter::matchesAny(const QList<QRegularExpression>& patterns, const QByteArray& name) {
    // Names that are not UTF-8 match by their decoded form; the bytes
    // themselves are never rewritten.
    const QString text = QString::fromUtf8(name);
    for (const QRegularExpression& pattern : patterns) {
        if (pattern.match(text).hasMatch())
            return true;
    }
    return false;
}

bool SyncFilter::acceptsFile(const QByteArray& name) const {
    if (matchesAny(m_excluded, name))
        return false;
    // No included pattern means that every name not excluded is accepted.
    return m_included.isEmpty() || matchesAny(m_included, name);
}

bool SyncFilter::acceptsFolder(const QByteArray& name) const {
    // The included patterns are not asked: with "*.txt" the folder "docs" must still pass, or the
    // text files in it would not be reached.
    return !matchesAny(m_excluded, name);
}
