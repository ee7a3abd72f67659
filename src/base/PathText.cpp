/*
 * Turns byte paths into editable text and back, using "%" and two hexadecimal digits as the
 * escape. Encoding walks the bytes and copies each whole UTF-8 sequence that sequenceLength
 * accepts, escaping single bytes otherwise. Decoding copies plain runs and replaces only complete
 * escapes.
 */
#include "base/PathText.h"

namespace {
bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at `at`, 0 when the byte there does not
// start one (stray continuation, overlong form, surrogate, beyond U+10FFFF,
// or cut short).
int sequenceLength(const QByteArray& bytes, qsizetype at) {
    // The caller must pass a position inside the array, since the lead byte is read without a
    // check.
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    // Only the second byte has a range that depends on the lead. E0 80 80 fails here, as 80 is
    // below A0; later bytes need only be continuations.
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (!isContinuation(byte(i)))
            return 0;
    return length;
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
} // namespace

QString PathText::encoded(const QByteArray& path) {
    static const char digits[] = "0123456789ABCDEF";
    QByteArray utf8;
    utf8.reserve(path.size());
    for (qsizetype at = 0; at < path.size();) {
        const auto byte = static_cast<unsigned char>(path[at]);
        const int length = sequenceLength(path, at);
        // "%" is escaped too, as "%25"; otherwise a file really named "%41" would decode to "A".
        if (length == 0 || byte == '%' || byte < 0x20 || byte == 0x7F) {
            utf8.append('%');
            utf8.append(digits[byte >> 4]);
            utf8.append(digits[byte & 0xF]);
            // Advances one byte only, so what follows a broken sequence is examined afresh: E2 82
            // 41 becomes "%E2%82A".
            ++at;
        } else {
            utf8.append(path.constData() + at, length);
            at += length;
        }
    }
    return QString::fromUtf8(utf8);
}

QByteArray PathText::decoded(const QString& text) {
    QByteArray path;
    path.reserve(text.size());
    qsizetype plainFrom = 0;
    const auto flushPlain = [&](qsizetype to) {
        // Converts a run as a whole, which keeps surrogate pairs together.
        if (to > plainFrom)
            path.append(QStringView(text).mid(plainFrom, to - plainFrom).toUtf8());
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        // Both digits must lie within the text, so the last character of "100%" stays a plain "%".
        if (text[at] != QLatin1Char('%') || at + 2 >= text.size())
            continue;
        const int high = hexValue(text[at + 1]);
        const int low = hexValue(text[at + 2]);
        if (high < 0 || low < 0)
            continue;
        flushPlain(at);
        path.append(char(high * 16 + low));
        at += 2;
        // The next plain run starts after the second digit, so the escape itself is not copied as
        // text.
        plainFrom = at + 1;
    }
    flushPlain(text.size());
    return path;
}
