/*
 * Builds a name from a mask: fill() copies the literal text and has field() replace each token,
 * with range() and datePart() working out the parts. Inserted bytes are not scanned again, so a
 * "[C]" inside the old name stays as it is.
 */
#include "rename/RenameMask.h"

#include "rename/NameText.h"

#include <QRegularExpression>

namespace {

QByteArray range(const QByteArray& bytes, const QRegularExpressionMatch& match) {
    const NameText text(bytes);
    const qsizetype first = match.captured(2).toLongLong();
    // Characters count from 1. A number too large to convert becomes 0 and also gives nothing.
    if (first < 1)
        return {};
    qsizetype last = first;
    // "[N2-4]" takes characters 2 to 4, "[N2-]" runs to the end, and "[N2]" takes one.
    if (match.hasCaptured(3))
        last = match.captured(3).isEmpty() ? text.length() : match.captured(3).toLongLong();
    if (last < first)
        return {};
    return text.characters(first - 1, last - first + 1);
}

QByteArray datePart(const std::optional<QDateTime>& modified, QChar field) {
    if (!modified || !modified->isValid())
        return {};
    const QDate date = modified->toLocalTime().date();
    // Padded to fixed widths, so 5 March gives "03" and "05".
    if (field == u'Y')
        return QByteArray::number(date.year()).rightJustified(4, '0');
    const int value = field == u'M' ? date.month() : date.day();
    return QByteArray::number(value).rightJustified(2, '0');
}

QByteArray field(const QRegularExpressionMatch& match, const RenameMask::Fields& fields) {
    // Group 1 is set only for a range; a plain letter is in group 4.
    if (match.hasCaptured(1))
        return range(match.captured(1) == u"N" ? fields.name : fields.extension, match);
    const QString letter = match.captured(4);
    if (letter == u"N")
        return fields.name;
    if (letter == u"E")
        return fields.extension;
    if (letter == u"C")
        return fields.counter;
    return datePart(fields.modified, letter.at(0));
}

} // namespace

namespace RenameMask {

QByteArray fill(const QString& mask, const Fields& fields) {
    // A range only goes with N and E; "[C2]" and the like stay as typed.
    static const QRegularExpression token(
        QStringLiteral(R"(\[(?:([NE])(\d+)(?:-(\d*))?|([NECYMD]))\])"));
    QByteArray result;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = token.globalMatch(mask); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(mask).mid(done, match.capturedStart() - done).toUtf8();
        result += field(match, fields);
        done = match.capturedEnd();
    }
    // The text after the last token, or the whole mask if it has none.
    result += QStringView(mask).mid(done).toUtf8();
    return result;
}
} // namespace RenameMask
