#include "tasks/ShellQuote.h"

#include <QList>

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there
// begins none (a stray continuation byte, an overlong form, a surrogate, a
// code point past U+10FFFF, a sequence cut short).
qsizetype utf8Length(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

bool isPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArray("_-.,/+:@%=").contains(c);
}

QString hex(unsigned char byte) {
    return QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

QString ansiC(const QByteArray& bytes) {
    QString text = QStringLiteral("$'");
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = utf8Length(bytes, at);
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            text += hex(byte);
            ++at;
            continue;
        }
        if (byte == '\'' || byte == '\\')
            text += QLatin1Char('\\');
        text += QString::fromUtf8(bytes.mid(at, length));
        at += length;
    }
    return text + QLatin1Char('\'');
}

QString posix(const QByteArray& bytes) {
    // Runs of valid UTF-8 go in single quotes (a control character too: it
    // stands for itself there); runs of other bytes come from printf, whose
    // output loses only trailing newlines, and a newline is valid UTF-8.
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        if (utf8Length(bytes, at) == 0) {
            text += QStringLiteral("\"$(printf '");
            for (; at < bytes.size() && utf8Length(bytes, at) == 0; ++at)
                text += QStringLiteral("\\%1").arg(static_cast<unsigned char>(bytes[at]), 3, 8,
                                                   QLatin1Char('0'));
            text += QStringLiteral("')\"");
            continue;
        }
        text += QLatin1Char('\'');
        for (qsizetype length; at < bytes.size() && (length = utf8Length(bytes, at)) > 0;
             at += length) {
            if (bytes[at] == '\'')
                text += QStringLiteral("'\\''");
            else
                text += QString::fromUtf8(bytes.mid(at, length));
        }
        text += QLatin1Char('\'');
    }
    return text;
}

} // namespace

namespace ShellQuote {

Dialect dialectOf(const QByteArray& shellPath) {
    const QByteArray program = shellPath.mid(shellPath.lastIndexOf('/') + 1);
    for (const char* name : {"bash", "zsh", "ksh", "ksh93", "mksh", "lksh", "rbash"}) {
        if (program == name)
            return Dialect::ansiC;
    }
    return Dialect::posix;
}

QString word(const QByteArray& bytes, Dialect dialect) {
    if (bytes.isEmpty())
        return QStringLiteral("''");
    bool plain = true;
    bool anyEscape = false;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        plain = plain && isPlain(char(byte));
        anyEscape = anyEscape || byte < 0x20 || byte == 0x7F;
    }
    // "=" and ":" are plain within a word, but "~" or "=" in front is read
    // as the home folder or an assignment by some shells.
    if (plain && bytes[0] != '=')
        return QString::fromLatin1(bytes);
    for (qsizetype at = 0; at < bytes.size() && !anyEscape;) {
        const qsizetype length = utf8Length(bytes, at);
        anyEscape = length == 0;
        at += length == 0 ? 1 : length;
    }
    if (dialect == Dialect::ansiC && anyEscape)
        return ansiC(bytes);
    return posix(bytes);
}

QString nameWord(const QByteArray& name, Dialect dialect) {
    return word(name.startsWith('-') ? QByteArray("./") + name : name, dialect);
}

} // namespace ShellQuote
