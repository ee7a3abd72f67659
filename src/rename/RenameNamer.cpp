/*
 * Builds an item's new name as raw bytes, in an order that matters. newName() fills both masks and
 * joins the results with a dot, replaced() then searches that joined name, so a search can reach
 * the extension and the dot, and changedCase() comes last, so it also affects replacement text.
 * NameText supplies the text to match on and turns pieces of it back into bytes. The constructor
 * tests the pattern once; if it is not valid, names pass through the replace step unchanged.
 */
#include "rename/RenameNamer.h"

#include "rename/NameText.h"
#include "rename/RenameMask.h"

namespace {

// The replacement with "$1".."$9" and "\1".."\9" filled from the match ("$0"
// the whole match); the typed text itself becomes UTF-8.
QByteArray expanded(const QString& replacement, const QRegularExpressionMatch& match,
                    const NameText& text, bool withGroups) {
    // A plain search has no groups, so "$1" is inserted as typed.
    if (!withGroups)
        return replacement.toUtf8();
    QByteArray result;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        // A "$" or "\" at the end, or before anything but a digit, is copied as it is. One digit
        // is read, so "$12" is group 1 followed by "2".
        if ((c == u'$' || c == u'\\') && i + 1 < replacement.size() &&
            replacement.at(i + 1).isDigit()) {
            const int group = replacement.at(i + 1).digitValue();
            // A group the pattern lacks adds nothing, but its two characters are still skipped:
            // with one group, "a$2b" gives "ab".
            if (group <= match.lastCapturedIndex())
                result += text.bytesOf(match.capturedView(group));
            ++i;
            continue;
        }
        result += QString(c).toUtf8();
    }
    return result;
}

// Any change other than upper and firstLetter lowers the letters, so the caller has to deal with
// unchanged first. Bytes outside A-Z and a-z stay as they are.
QByteArray asciiCase(QByteArray bytes, RenameRules::CaseChange change) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        const bool upper = change == RenameRules::CaseChange::upper ||
                           (change == RenameRules::CaseChange::firstLetter && i == 0);
        if (upper && c >= 'a' && c <= 'z')
            bytes[i] = char(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            bytes[i] = char(c - 'A' + 'a');
    }
    return bytes;
}

QByteArray changedCase(const QByteArray& name, RenameRules::CaseChange change) {
    if (change == RenameRules::CaseChange::unchanged || name.isEmpty())
        return name;
    const NameText text(name);
    // Bytes of unknown encoding: only ASCII letters have a known case.
    if (!text.isUtf8())
        return asciiCase(name, change);
    switch (change) {
    case RenameRules::CaseChange::lower:
        return text.text().toLower().toUtf8();
    case RenameRules::CaseChange::upper:
        return text.text().toUpper().toUtf8();
    case RenameRules::CaseChange::firstLetter:
        break;
    case RenameRules::CaseChange::unchanged:
        return name;
    }
    // The first character up, the rest down ("holiday PHOTO" -> "Holiday photo").
    return QString::fromUtf8(text.characters(0, 1)).toUpper().toUtf8() +
           QString::fromUtf8(text.characters(1, text.length())).toLower().toUtf8();
}

} // namespace

RenameNamer::RenameNamer(RenameRules rules)
    : m_rules(std::move(rules)) {
    // Compiled here just for the validity test; replaced() builds its own pattern for each name. A
    // plain search is escaped there and needs no test.
    if (m_rules.regularExpression && !m_rules.search.isEmpty()) {
        const QRegularExpression pattern(m_rules.search);
        if (!pattern.isValid())
            m_ruleProblem =
                QStringLiteral("The search pattern is not valid: ") + pattern.errorString();
    }
}

// Start 1, step 2 and 3 digits give "001" for index 0 and "005" for index 2. The sign comes on top
// of the padding, so -5 becomes "-005", and a number longer than the width is not cut.
QByteArray RenameNamer::counter(qsizetype index) const {
    const qint64 value = m_rules.counterStart + qint64(index) * m_rules.counterStep;
    const QByteArray digits = QByteArray::number(value < 0 ? -value : value)
                                  .rightJustified(qMax(1, m_rules.counterDigits), '0');
    return value < 0 ? '-' + digits : digits;
}

QByteArray RenameNamer::replaced(const QByteArray& name) const {
    // An empty pattern would match at every position, so an empty search has to stop here.
    if (m_rules.search.isEmpty() || !m_ruleProblem.isEmpty())
        return name;
    const NameText text(name);
    // A name of other bytes is searched byte by byte, so the typed text is
    // looked for as its UTF-8 bytes.
    const QString search =
        text.isUtf8() ? m_rules.search : QString::fromLatin1(m_rules.search.toUtf8());
    const QRegularExpression pattern(
        m_rules.regularExpression ? search : QRegularExpression::escape(search),
        m_rules.caseSensitive ? QRegularExpression::NoPatternOption
                              : QRegularExpression::CaseInsensitiveOption);
    QByteArray result;
    qsizetype done = 0;
    const QString& view = text.text();
    // `done` is the end of the last match. Each round copies the gap before the match, then the
    // replacement; the tail follows the loop. Replacing "_" by "-" in "a_b" copies "a", adds "-",
    // then copies "b".
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(view); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += text.bytesOf(QStringView(view).mid(done, match.capturedStart() - done));
        result += expanded(m_rules.replacement, match, text, m_rules.regularExpression);
        done = match.capturedEnd();
    }
    result += text.bytesOf(QStringView(view).mid(done));
    return result;
}

QByteArray RenameNamer::newName(const FileItem& item, qsizetype index) const {
    RenameMask::Fields fields;
    fields.name = item.baseName();
    fields.extension = item.ext();
    fields.counter = counter(index);
    fields.modified = item.modified;
    QByteArray name = RenameMask::fill(m_rules.nameMask, fields);
    const QByteArray extension = RenameMask::fill(m_rules.extensionMask, fields);
    // No extension means no dot either, so "README" does not become "README.".
    if (!extension.isEmpty())
        name += '.' + extension;
    return changedCase(replaced(name), m_rules.caseChange);
}
