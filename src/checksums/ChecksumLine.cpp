/*
 * Builds one checksum line from a hash and a name, and escapes the name only when it holds a byte
 * that needs it.
 */
#include "checksums/ChecksumLine.h"

namespace ChecksumLine {

bool needsEscape(const QByteArray& name) {
    return name.contains('\\') || name.contains('\n') || name.contains('\r');
}

QByteArray escapedName(const QByteArray& name) {
    QByteArray out;
    out.reserve(name.size());
    for (const char c : name) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray format(const QByteArray& hexHash, const QByteArray& name) {
    const bool escape = needsEscape(name);
    QByteArray line;
    // The 4 covers the leading backslash, the two spaces and the line feed; an escaped name is
    // longer, and the array then grows.
    line.reserve(hexHash.size() + name.size() + 4);
    if (escape)
        line += '\\';
    line += hexHash;
    line += "  ";
    line += escape ? escapedName(name) : name;
    line += '\n';
    return line;
}

} // namespace ChecksumLine
