/*
 * Splits titles into grapheme clusters and does all its work in cluster positions. mnemonics()
 * hands each title a letter not yet taken; letter() and span() turn such a position back into a
 * character or a UTF-16 range, so they need the same title it was worked out from. Nothing is kept
 * between calls.
 */
#include "menubar/MenuMnemonics.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace {
// Where each user-perceived character starts, plus the end of the text.
QList<int> boundaries(const QString& title) {
    QList<int> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    // toNextBoundary() returns -1 past the end, which stops the loop. "abc" gives 0, 1, 2, 3 and
    // an empty title only 0, so there is always one more boundary than characters.
    for (qsizetype at = 0; at >= 0 && at <= title.size(); at = finder.toNextBoundary())
        result << int(at);
    return result;
}

// Judged by the character's first code point: a combining mark that follows
// does not change what the character is.
char32_t firstCodePoint(const QString& character) {
    const QList<uint> points = character.toUcs4();
    return points.isEmpty() ? 0 : char32_t(points.first());
}

bool isLetter(const QString& character) {
    return QChar::isLetter(firstCodePoint(character));
}

bool isLetterOrDigit(const QString& character) {
    const char32_t point = firstCodePoint(character);
    return QChar::isLetter(point) || QChar::isDigit(point);
}

// The three passes may list a position twice, which is harmless because mnemonics() stops at the
// first free letter. "Save as" gives 0, 5, then 0, 1, 2, 3, 5, 6.
QList<int> candidates(const QStringList& characters) {
    QList<int> result;
    if (!characters.isEmpty() && isLetter(characters.first()))
        result << 0;
    for (int at = 1; at < characters.size(); ++at) {
        if (isLetter(characters[at]) && !isLetter(characters[at - 1]))
            result << at;
    }
    for (int at = 0; at < characters.size(); ++at) {
        if (isLetterOrDigit(characters[at]))
            result << at;
    }
    return result;
}
} // namespace

namespace MenuMnemonics {

QStringList characters(const QString& title) {
    const QList<int> starts = boundaries(title);
    QStringList result;
    for (int i = 0; i + 1 < starts.size(); ++i)
        result << title.mid(starts[i], starts[i + 1] - starts[i]);
    return result;
}

QList<std::optional<int>> mnemonics(const QStringList& titles) {
    QSet<QString> used;
    QList<std::optional<int>> result;
    for (const QString& title : titles) {
        const QStringList chars = characters(title);
        std::optional<int> chosen;
        for (int at : candidates(chars)) {
            const QString lower = chars[at].toLower();
            // With "File" then "Find", F is taken by the first, so the second gets position 1, the
            // i.
            if (!used.contains(lower)) {
                used.insert(lower);
                chosen = at;
                break;
            }
        }
        // Appended even when no letter was free, so results stay in step with the titles.
        result << chosen;
    }
    return result;
}

QString letter(const QString& title, std::optional<int> position) {
    if (!position || *position < 0)
        return {};
    const QStringList chars = characters(title);
    return *position < chars.size() ? chars[*position].toLower() : QString();
}

std::optional<Span> span(const QString& title, std::optional<int> position) {
    if (!position || *position < 0)
        return std::nullopt;
    const QList<int> starts = boundaries(title);
    if (*position + 1 >= starts.size())
        return std::nullopt;
    return Span{starts[*position], starts[*position + 1] - starts[*position]};
}
} // namespace MenuMnemonics
