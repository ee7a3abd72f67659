/*
 * Formats bytes as a hex dump with line breaks between the lines but none after the last, so empty
 * input gives an empty string.
 */
#include "preview/HexFormat.h"

namespace HexFormat {

QString lines(const QByteArray& bytes, qint64 offset) {
    static const char digits[] = "0123456789abcdef";
    QString out;
    // Rounds up, so 17 bytes need (17 + 15) / 16 = 2 lines.
    const qsizetype lineCount = (bytes.size() + bytesPerLine - 1) / bytesPerLine;
    // Per line: 10 for the offset and its two spaces, 4 per byte (three in the hex column, one in
    // the text), 2 for the gap and the line break.
    out.reserve(lineCount * (10 + bytesPerLine * 4 + 2));
    for (qsizetype start = 0; start < bytes.size(); start += bytesPerLine) {
        if (start > 0)
            out += u'\n';
        out += QStringLiteral("%1  ").arg(offset + start, 8, 16, QLatin1Char('0'));
        for (int column = 0; column < bytesPerLine; ++column) {
            const qsizetype at = start + column;
            if (at < bytes.size()) {
                // Unsigned, because a negative char would index before the digits.
                const auto byte = static_cast<unsigned char>(bytes[at]);
                out += QLatin1Char(digits[byte >> 4]);
                out += QLatin1Char(digits[byte & 0xf]);
                out += u' ';
            } else {
                // Keeps the text column aligned on a short last line.
                out += QStringLiteral("   ");
            }
        }
        out += u' ';
        for (qsizetype at = start; at < qMin(start + bytesPerLine, bytes.size()); ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            out += byte >= 0x20 && byte < 0x7f ? QLatin1Char(static_cast<char>(byte))
                                               : QLatin1Char('.');
        }
    }
    return out;
}
} // namespace HexFormat
