/*
 * Reads listing text line by line into entries, and separately undoes the octal escapes of the
 * sftp client. parse() splits the text, has readColumns() hold each line against the long layout,
 * and fills an entry through readSize() and readDate(). A line that misses the layout or carries a
 * refused name is skipped, while a size too large or a date that cannot be read costs only that
 * value: the size becomes 0 and the date stays absent. Names are handled as raw bytes throughout.
 */
#include "servers/RemoteListing.h"

#include <QLocale>

#include <limits>

namespace {

// Plain ASCII tests that do not depend on the process locale. Bytes from 0x80 up never match, so a
// UTF-8 name is not split inside a character.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool allDigits(const QByteArray& s) {
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!isDigit(c))
            return false;
    return true;
}

// Splits at LF, CR, VT, FF and at NEL, LS and PS in their UTF-8 forms. Empty
// pieces (a CR LF pair among them) are left out by the caller.
QList<QByteArray> splitLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The bounds tests on i + 1 and i + 2 keep a multi-byte break that is cut off at the end
        // of the text as ordinary bytes.
        qsizetype breakLength = 0;
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f')
            breakLength = 1;
        else if (c == 0xC2 && i + 1 < n && static_cast<unsigned char>(text[i + 1]) == 0x85)
            breakLength = 2;
        else if (c == 0xE2 && i + 2 < n && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                  static_cast<unsigned char>(text[i + 2]) == 0xA9))
            breakLength = 3;
        if (breakLength == 0) {
            ++i;
            continue;
        }
        lines.append(text.mid(start, i - start));
        i += breakLength;
        start = i;
    }
    // The rest after the last break, which is empty when the text ends in one; even empty text
    // therefore gives one piece.
    lines.append(text.mid(start));
    return lines;
}

// The columns of one line in the long listing layout:
//   TYPE+PERMISSIONS[markers] LINKS OWNER GROUP SIZE MONTH DAY TIME-OR-YEAR NAME
// Every column but the name is one run of non-space bytes, so reading them as
// whitespace-separated tokens is exactly the anchored pattern
//   ^([-dlbcps])[rwxsStT-]{9}\S*\s+\d+\s+\S+\s+\S+\s+(\d+)\s+([A-Za-z]{3})\s+
//    (\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.+)$
// with one widening: the link count may also be "?", which OpenSSH's sftp
// prints because the protocol does not carry it.
struct Columns {
    char type = 0;
    QByteArray size;
    QByteArray month;
    QByteArray day;
    QByteArray stamp;
    QByteArray name;
};

bool readColumns(const QByteArray& line, Columns& out) {
    const qsizetype n = line.size();
    qsizetype pos = 0;
    // Indexes 0 to 7 are mode, links, owner, group, size, month, day and stamp; the name is taken
    // apart from them, as it may hold spaces.
    QByteArray tokens[8];
    for (int t = 0; t < 8; ++t) {
        if (t > 0) {
            const qsizetype before = pos;
            while (pos < n && isSpace(line[pos]))
                ++pos;
            if (pos == before)
                return false;
        }
        const qsizetype start = pos;
        while (pos < n && !isSpace(line[pos]))
            ++pos;
        // Also refuses a line that begins with a space, since its first token would be empty.
        if (pos == start)
            return false;
        tokens[t] = line.mid(start, pos - start);
    }
    // Exactly one separator before the name, which may itself begin with spaces.
    if (pos >= n || !isSpace(line[pos]))
        return false;
    ++pos;
    if (pos >= n)
        return false;

    const QByteArray& mode = tokens[0];
    static const QByteArray types("-dlbcps");
    static const QByteArray permissions("rwxsStT-");
    // Longer modes pass: markers such as "+" or "." after the nine permission letters are not
    // looked at.
    if (mode.size() < 10 || !types.contains(mode[0]))
        return false;
    for (int i = 1; i < 10; ++i)
        if (!permissions.contains(mode[i]))
            return false;
    if (!allDigits(tokens[1]) && tokens[1] != "?")
        return false;
    if (!allDigits(tokens[4]))
        return false;
    if (tokens[5].size() != 3 || !isAsciiLetter(tokens[5][0]) || !isAsciiLetter(tokens[5][1]) ||
        !isAsciiLetter(tokens[5][2]))
        return false;
    if (tokens[6].size() > 2 || !allDigits(tokens[6]))
        return false;
    const QByteArray& stamp = tokens[7];
    // "9:05" has its colon at 1 and must be 4 bytes long, "12:30" has it at 2 and must be 5. Only
    // the shape is tested, so "99:99" passes here and ends as an absent date in parseDate().
    const qsizetype colon = stamp.indexOf(':');
    const bool isTime = colon >= 1 && colon <= 2 && stamp.size() == colon + 3 &&
                        allDigits(stamp.left(colon)) && allDigits(stamp.mid(colon + 1));
    const bool isYear = stamp.size() == 4 && allDigits(stamp);
    if (!isTime && !isYear)
        return false;

    out.type = mode[0];
    out.size = tokens[4];
    out.month = tokens[5];
    out.day = tokens[6];
    out.stamp = stamp;
    out.name = line.mid(pos);
    return true;
}

qint64 readSize(const QByteArray& digits) {
    qint64 value = 0;
    for (char c : digits) {
        const int d = c - '0';
        // Tested before multiplying, because signed overflow is undefined. 9223372036854775807
        // still passes, while a final digit of 8 instead of 7 gives 0.
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return 0;
        value = value * 10 + d;
    }
    return value;
}

std::optional<QDateTime> parseDate(const QLocale& english, const QString& text,
                                   const QString& format) {
    const QDateTime parsed = english.toDateTime(text, format);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

std::optional<QDateTime> readDate(const Columns& c, const QDateTime& now, const QLocale& english) {
    const QString monthDay =
        QString::fromLatin1(c.month) + QLatin1Char(' ') + QString::fromLatin1(c.day);
    const QString stamp = QString::fromLatin1(c.stamp);
    if (!stamp.contains(QLatin1Char(':'))) {
        // A year: midnight local time of that day.
        return parseDate(english, monthDay + QLatin1Char(' ') + stamp,
                         QStringLiteral("MMM d yyyy"));
    }
    // A time without a year: this year, unless that lies more than a day
    // ahead (a day of clock skew is tolerated), then last year.
    const QString timeFormat = QStringLiteral("MMM d yyyy H:mm");
    const int year = now.toLocalTime().date().year();
    const auto withYear = [&](int y) {
        return parseDate(
            english, monthDay + QLatin1Char(' ') + QString::number(y) + QLatin1Char(' ') + stamp,
            timeFormat);
    };
    const std::optional<QDateTime> first = withYear(year);
    if (!first)
        return std::nullopt;
    // Read on 2 January 2025, "Dec 31 23:50" first becomes the end of 2025, far ahead, and so is
    // taken as 2024. A stamp three hours ahead of now keeps the current year.
    if (*first > now.addSecs(86400))
        return withYear(year - 1);
    return first;
}

} // namespace

namespace RemoteListing {

bool isSafeName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0');
}

QList<RemoteEntry> parse(const QByteArray& text, const QDateTime& now) {
    // The C locale reads English month names such as "Jan" whatever language the user's system is
    // set to.
    const QLocale english = QLocale::c();
    QList<RemoteEntry> entries;
    for (const QByteArray& line : splitLines(text)) {
        if (line.isEmpty())
            continue;
        Columns columns;
        if (!readColumns(line, columns))
            continue;
        QByteArray name = columns.name;
        if (columns.type == 'l') {
            // For a link the listing prints "name -> target"; "a -> b" is cut to "a", and a link
            // without an arrow keeps its whole text.
            const qsizetype arrow = name.indexOf(" -> ");
            if (arrow >= 0)
                name.truncate(arrow);
        }
        // Tested after the cut, which can turn an acceptable name into a refused one: ".. -> x"
        // becomes "..".
        if (!isSafeName(name))
            continue;
        RemoteEntry entry;
        entry.name = name;
        entry.isDirectory = columns.type == 'd';
        entry.isSymlink = columns.type == 'l';
        entry.size = readSize(columns.size);
        entry.modified = readDate(columns, now, english);
        entries.append(entry);
    }
    return entries;
}

QByteArray decodeClientEscapes(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        // All three digits must be present; a backslash closer to the end than that is copied as
        // it stands.
        if (c == '\\' && i + 3 < n) {
            const char a = text[i + 1], b = text[i + 2], d = text[i + 3];
            // A first digit of at most 3 keeps the value within one byte: 377 is 255, the largest.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                const int value = (a - '0') * 64 + (b - '0') * 8 + (d - '0');
                // Octal 033 is 27 and becomes one byte; 134 is 92, a printable character, so its
                // four characters stay. Zero stays as text too, so decoding never puts a NUL into
                // a name.
                const bool clientEscapes = (value > 0 && value < 0x20 && value != '\t' &&
                                            value != '\n' && value != '\r') ||
                                           value >= 0x7f;
                if (clientEscapes) {
                    out.append(char(value));
                    // The loop's own step passes the fourth character, so decoded bytes are not
                    // examined again.
                    i += 3;
                    continue;
                }
            }
        }
        out.append(c);
    }
    return out;
}

} // namespace RemoteListing
