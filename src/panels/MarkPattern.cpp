/*
 * Splits the typed text into byte patterns once, in the constructor, so that testing a name is a
 * plain loop over fnmatch that stops at the first hit.
 */
#include "panels/MarkPattern.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <fnmatch.h>

MarkPattern::MarkPattern(const QString& pattern) {
    static const QRegularExpression separators(QStringLiteral("[ ;]"));
    const QStringList words = pattern.split(separators, Qt::SkipEmptyParts);
    for (const QString& word : words) {
        // Names are bytes; the typed word is compared in the file-name encoding.
        QByteArray bytes = QFile::encodeName(word);
        // Only the whole word is replaced: "a*.*" is kept as typed and still needs a dot in the
        // name.
        if (bytes == "*.*")
            bytes = "*";
        m_words.append(bytes);
    }
}

bool MarkPattern::matches(const QByteArray& name) const {
    for (const QByteArray& word : m_words) {
        if (::fnmatch(word.constData(), name.constData(), FNM_CASEFOLD) == 0)
            return true;
    }
    return false;
}
