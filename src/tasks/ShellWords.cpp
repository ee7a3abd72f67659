/*
 * Turns a command line into byte words in one left-to-right pass, without starting a shell. split
 * makes a Reader for a single call; its read loop skips blanks and has readWord gather plain
 * characters, quoted runs and expansions into one word until an unquoted blank or the end. The
 * helpers share the position m_at and on success leave it just past what they consumed. A
 * construct that cannot be read records an outcome, and the failure travels up as nullopt or
 * false, so the result holds the full word list or none.
 */
#include "tasks/ShellWords.h"

#include "base/HomeFolder.h"

#include <QFile>

#include <cstdlib>
#include <optional>

#include <pwd.h>

namespace {
using Reading = ShellWords::Reading;

// Serves one pass, since nothing resets m_at or a recorded failure. It keeps a reference to the
// text, so the string must outlive it.
class Reader {
public:
    explicit Reader(const QString& text)
        : m_text(text) {}

    Reading read() {
        Reading reading;
        while (true) {
            skipBlanks();
            // A # starts a comment only where a word would begin; in a#b it is an ordinary
            // character. Empty text ends here too, with outcome words and an empty list.
            if (atEnd() || peek() == u'#')
                break;
            const std::optional<QByteArray> word = readWord();
            if (!word) {
                reading.outcome = m_outcome;
                reading.why = m_why;
                // Drops the words read so far, so the caller never gets the front half of a
                // command: "a b | c" gives needsShell and no words.
                reading.words.clear();
                return reading;
            }
            reading.words << *word;
        }
        return reading;
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    // Past the end this gives a null QChar, which matches no syntax character, so callers can look
    // ahead without a bounds check.
    QChar peek(qsizetype ahead = 0) const {
        return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : QChar();
    }
    bool startsWith(const char* what) const {
        return QStringView(m_text).mid(m_at).startsWith(QLatin1String(what));
    }
    // A newline is not skipped, so it reaches readWord and is reported as needing a shell.
    void skipBlanks() {
        while (!atEnd() && (peek() == u' ' || peek() == u'\t'))
            ++m_at;
    }
    std::nullopt_t fail(Reading::Outcome outcome, const QString& why = {}) {
        m_outcome = outcome;
        m_why = why;
        return std::nullopt;
    }
    static QByteArray bytes(QChar c) { return QString(c).toUtf8(); }

    std::optional<QByteArray> readWord() {
        QByteArray word;
        // Only an unquoted ~ in first place is expanded. The name ends at a slash or blank, and
        // the loop below appends the rest: ~/a becomes the home folder plus /a.
        if (peek() == u'~') {
            qsizetype end = m_at + 1;
            while (end < m_text.size() && m_text[end] != u'/' && m_text[end] != u' ' &&
                   m_text[end] != u'\t')
                ++end;
            const QString user = m_text.mid(m_at + 1, end - m_at - 1);
            if (user.isEmpty()) {
                word = HomeFolder::path();
            } else {
                const passwd* entry = ::getpwnam(QFile::encodeName(user).constData());
                if (!entry)
                    return fail(Reading::Outcome::unreadable,
                                QStringLiteral("There is no user \u201C%1\u201D.").arg(user));
                word = entry->pw_dir;
            }
            m_at = end;
        }
        // Adjacent pieces join into one word: 'a'\''b' is a quoted a, an escaped quote and a
        // quoted b, giving a'b. A lone '' still yields a word, of zero bytes.
        while (!atEnd()) {
            const QChar c = peek();
            if (c == u' ' || c == u'\t')
                break;
            if (QStringLiteral(";&|<>()`\n").contains(c))
                return fail(Reading::Outcome::needsShell);
            if (c == u'*' || c == u'?' || c == u'[')
                return fail(Reading::Outcome::unreadable,
                            QStringLiteral("Wildcards are not expanded here."));
            if (c == u'\\') {
                if (m_at + 1 >= m_text.size())
                    return fail(Reading::Outcome::unreadable,
                                QStringLiteral("The line ends in a backslash."));
                word += bytes(m_text[m_at + 1]);
                m_at += 2;
            } else if (c == u'\'') {
                const qsizetype end = m_text.indexOf(u'\'', m_at + 1);
                if (end < 0)
                    return unclosed();
                word += m_text.mid(m_at + 1, end - m_at - 1).toUtf8();
                m_at = end + 1;
            } else if (c == u'"') {
                ++m_at;
                if (!readDoubleQuoted(word))
                    return std::nullopt;
            } else if (c == u'$' && peek(1) == u'\'') {
                m_at += 2;
                if (!readAnsiC(word))
                    return std::nullopt;
            } else if (c == u'$') {
                if (!readVariable(word))
                    return std::nullopt;
            } else {
                word += bytes(c);
                ++m_at;
            }
        }
        return word;
    }

    std::nullopt_t unclosed() {
        return fail(Reading::Outcome::unreadable, QStringLiteral("A quote is not closed."));
    }

    bool readDoubleQuoted(QByteArray& word) {
        while (!atEnd()) {
            const QChar c = peek();
            if (c == u'"') {
                ++m_at;
                return true;
            }
            // Before any other character the backslash is kept as itself, so "\a" yields both
            // characters.
            if (c == u'\\' && QStringLiteral("$`\"\\").contains(peek(1))) {
                word += bytes(peek(1));
                m_at += 2;
            } else if (startsWith("$(printf '")) {
                // Must be tested before the general $ case, where readVariable would refuse the
                // parenthesis.
                if (!readPrintf(word))
                    return false;
            } else if (c == u'$') {
                if (!readVariable(word))
                    return false;
            } else if (c == u'`') {
                fail(Reading::Outcome::needsShell);
                return false;
            } else {
                word += bytes(c);
                ++m_at;
            }
        }
        unclosed();
        return false;
    }

    // $'...': the escapes bash reads there.
    bool readAnsiC(QByteArray& word) {
        while (!atEnd()) {
            const QChar c = peek();
            if (c == u'\'') {
                ++m_at;
                return true;
            }
            if (c != u'\\') {
                word += bytes(c);
                ++m_at;
                continue;
            }
            const QChar e = peek(1);
            // Steps over the backslash and the character after it. If the backslash came last,
            // m_at passes the end, the loop stops and the quote is reported as unclosed.
            m_at += 2;
            // Parallel tables: the index of the letter picks its byte, so n at index 4 gives a
            // newline. Additions must go into both at the same place.
            static const QString simple = QStringLiteral("abefnrtvE\\'\"?");
            static const char values[] = "\a\b\x1b\f\n\r\t\v\x1b\\'\"?";
            if (const qsizetype at = simple.indexOf(e); at >= 0) {
                word += values[at];
            } else if (e == u'x') {
                word += char(number(16, 2));
            } else if (e >= u'0' && e <= u'7') {
                // Steps back because the first octal digit was already consumed as e: \303 is read
                // as 3, 0, 3 and gives byte 195.
                --m_at;
                word += char(number(8, 3));
            } else {
                word += '\\';
                word += bytes(e);
            }
        }
        unclosed();
        return false;
    }

    // "$(printf '\ooo...')": the form ShellQuote writes for bytes that are
    // not UTF-8 where the shell has no $'...'.
    bool readPrintf(QByteArray& word) {
        // The length of the opening $(printf ' that the caller has already matched.
        m_at += 10;
        while (!atEnd() && peek() != u'\'') {
            // printf would read % as the start of a conversion, which is not imitated here.
            if (peek() == u'%') {
                fail(Reading::Outcome::needsShell);
                return false;
            }
            if (peek() == u'\\' && peek(1) >= u'0' && peek(1) <= u'7') {
                ++m_at;
                word += char(number(8, 3));
            } else {
                word += bytes(peek());
                ++m_at;
            }
        }
        // Further arguments or commands after the quoted text need a shell. The closing double
        // quote is left for readDoubleQuoted.
        if (!startsWith("')")) {
            fail(Reading::Outcome::needsShell);
            return false;
        }
        m_at += 2;
        return true;
    }

    bool readVariable(QByteArray& word) {
        ++m_at; // the "$"
        const bool braced = peek() == u'{';
        if (braced)
            ++m_at;
        const qsizetype begin = m_at;
        // isLetterOrNumber accepts letters of other scripts too; the limit keeps names to ASCII.
        while (!atEnd() && (peek().isLetterOrNumber() || peek() == u'_') && peek().unicode() < 128)
            ++m_at;
        const QString name = m_text.mid(begin, m_at - begin);
        // Refuses $1, $? and ${A:-b}, where the name is not followed by the closing brace.
        if (name.isEmpty() || name[0].isDigit() || (braced && peek() != u'}')) {
            fail(peek() == u'(' ? Reading::Outcome::needsShell : Reading::Outcome::unreadable,
                 QStringLiteral("Only plain variables ($NAME) are expanded here."));
            return false;
        }
        if (braced)
            ++m_at;
        // The value goes in unsplit, even with blanks in it; an unset variable adds nothing.
        word += qgetenv(name.toLatin1().constData());
        return true;
    }

    // Reads at most the given number of digits, stopping early at a character that is no digit in
    // the base. The result is cut to one byte: octal 777 is 511 and becomes 255.
    int number(int base, int most) {
        int value = 0;
        for (int digits = 0; digits < most && !atEnd(); ++digits) {
            const char16_t c = peek().unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0 || digit >= base)
                break;
            value = value * base + digit;
            ++m_at;
        }
        return value & 0xFF;
    }

    const QString& m_text;
    qsizetype m_at = 0;
    Reading::Outcome m_outcome = Reading::Outcome::words;
    QString m_why;
};
} // namespace

ShellWords::Reading ShellWords::split(const QString& text) {
    return Reader(text).read();
}
