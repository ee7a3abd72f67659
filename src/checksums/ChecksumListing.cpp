#include "checksums/ChecksumListing.h"

#include <cctype>
#include <cstring>

namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\t';
}

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The bytes up to the first NUL: the tools treat names as C strings.
QByteArray untilNul(const char* s, qsizetype length) {
    const void* nul = std::memchr(s, '\0', std::size_t(length));
    return QByteArray(s, nul ? static_cast<const char*>(nul) - s : length);
}

// Undoes "\\", "\n" and "\r"; any other escape, a lone backslash at the end
// or a NUL make the line improper.
std::optional<QByteArray> unescape(const char* s, qsizetype length) {
    QByteArray out;
    out.reserve(length);
    for (qsizetype i = 0; i < length; ++i) {
        if (s[i] == '\0')
            return std::nullopt;
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == length)
            return std::nullopt;
        switch (s[i]) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// BLAKE2b lines carry their own length (b2sum -l); those Qt can compute.
std::optional<QCryptographicHash::Algorithm> blake2bOfBits(long bits) {
    switch (bits) {
    case 160:
        return QCryptographicHash::Blake2b_160;
    case 256:
        return QCryptographicHash::Blake2b_256;
    case 384:
        return QCryptographicHash::Blake2b_384;
    case 512:
        return QCryptographicHash::Blake2b_512;
    default:
        return std::nullopt;
    }
}

// One file's reading state: whether its lines are reversed ("HASH NAME") is
// settled by the first line that tells (-1 until then).
class LineReader {
public:
    explicit LineReader(ChecksumAlgorithm algorithm)
        : m_algorithm(algorithm) {}

    // `s` holds `length` bytes and a NUL after them.
    std::optional<ChecksumListing::Entry> read(const char* s, qsizetype length) {
        m_hexLength = ChecksumAlgorithms::hexLength(m_algorithm);
        m_hash = ChecksumAlgorithms::qtAlgorithm(m_algorithm);
        qsizetype i = 0;
        while (isWhite(s[i]))
            ++i;
        bool escaped = false;
        if (s[i] == '\\') {
            ++i;
            escaped = true;
        }
        const QByteArray tag = ChecksumAlgorithms::tag(m_algorithm);
        if (length - i >= tag.size() && std::memcmp(s + i, tag.constData(), tag.size()) == 0)
            return tagged(s, length, i + tag.size(), escaped);
        return plain(s, length, i, escaped);
    }

private:
    bool isBlake2b() const { return m_algorithm == ChecksumAlgorithm::blake2b; }

    // "TAG (NAME) = HASH", from just after the tag.
    std::optional<ChecksumListing::Entry> tagged(const char* s, qsizetype length, qsizetype i,
                                                 bool escaped) {
        if (isBlake2b()) {
            // b2sum ends the tag at the next byte whatever it is; "-N" after
            // it gives the length in bits.
            if (i >= length)
                return std::nullopt;
            const bool lengthGiven = s[i] == '-';
            if (s[i] != '(')
                ++i;
            long bits = 512;
            if (lengthGiven) {
                qsizetype end = i;
                while (end < length && std::isdigit(static_cast<unsigned char>(s[end])))
                    ++end;
                if (end == i)
                    return std::nullopt;
                bits = QByteArray(s + i, end - i).toLong();
                if (bits <= 0 || bits > 512 || bits % 8 != 0)
                    return std::nullopt;
                i = end;
            }
            const auto algorithm = blake2bOfBits(bits);
            if (!algorithm)
                return std::nullopt;
            m_hash = *algorithm;
            m_hexLength = int(bits / 4);
        }
        if (s[i] == ' ')
            ++i;
        if (s[i] != '(')
            return std::nullopt;
        ++i;
        return bsd(s + i, length - i, escaped);
    }

    std::optional<ChecksumListing::Entry> bsd(const char* s, qsizetype length, bool escaped) {
        if (length == 0)
            return std::nullopt;
        qsizetype close = length - 1;
        while (close > 0 && s[close] != ')')
            --close;
        if (s[close] != ')')
            return std::nullopt;
        ChecksumListing::Entry entry;
        if (escaped) {
            const auto name = unescape(s, close);
            if (!name)
                return std::nullopt;
            entry.name = *name;
        } else
            entry.name = untilNul(s, close);
        qsizetype i = close + 1;
        while (isWhite(s[i]))
            ++i;
        if (s[i] != '=')
            return std::nullopt;
        ++i;
        while (isWhite(s[i]))
            ++i;
        if (!hexDigitsToEnd(s + i, length - i))
            return std::nullopt;
        entry.hexHash = QByteArray(s + i, m_hexLength).toLower();
        entry.hash = m_hash;
        return entry;
    }

    // Exactly the hash's digits, then the end (or a NUL, where a C string ends).
    bool hexDigitsToEnd(const char* s, qsizetype length) const {
        if (length < m_hexLength)
            return false;
        for (int k = 0; k < m_hexLength; ++k)
            if (!isHex(s[k]))
                return false;
        return length == m_hexLength || s[m_hexLength] == '\0';
    }

    // "HASH  NAME", "HASH *NAME" or the reversed "HASH NAME".
    std::optional<ChecksumListing::Entry> plain(const char* s, qsizetype length, qsizetype i,
                                                bool escaped) {
        if (isBlake2b()) {
            // b2sum takes the length from the digits.
            int digits = 0;
            while (i + digits < length && isHex(s[i + digits]))
                ++digits;
            const auto algorithm = blake2bOfBits(long(digits) * 4);
            if (digits < 2 || digits % 2 != 0 || digits > 128 || !algorithm)
                return std::nullopt;
            m_hexLength = digits;
            m_hash = *algorithm;
        } else if (length - i < m_hexLength + 2 + (s[i] == '\\' ? 1 : 0))
            return std::nullopt; // too short to hold a hash, a blank and a name
        const qsizetype hashAt = i;
        i += m_hexLength;
        if (i > length || !isWhite(s[i]))
            return std::nullopt;
        for (qsizetype k = hashAt; k < i; ++k)
            if (!isHex(s[k]))
                return std::nullopt;
        ++i;
        if (length - i == 1 || (s[i] != ' ' && s[i] != '*')) {
            // Reversed lines never mix with the others: a name cannot be told
            // from a leading blank of the next one.
            if (m_reversed == 0)
                return std::nullopt;
            m_reversed = 1;
        } else if (m_reversed != 1) {
            m_reversed = 0;
            ++i;
        }
        ChecksumListing::Entry entry;
        if (escaped) {
            const auto name = unescape(s + i, length - i);
            if (!name)
                return std::nullopt;
            entry.name = *name;
        } else
            entry.name = untilNul(s + i, length - i);
        entry.hexHash = QByteArray(s + hashAt, m_hexLength).toLower();
        entry.hash = m_hash;
        return entry;
    }

    ChecksumAlgorithm m_algorithm;
    int m_hexLength = 0;
    QCryptographicHash::Algorithm m_hash = QCryptographicHash::Sha256;
    int m_reversed = -1;
};

// Calls `visit(line, length, number)` for every line that is neither a
// comment nor empty, with the line feed and one carriage return removed.
template <typename Visit>
void forEachLine(const QByteArray& content, Visit visit) {
    qsizetype start = 0;
    int number = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        const qsizetype next = end < 0 ? content.size() : end + 1;
        if (end < 0)
            end = content.size();
        ++number;
        QByteArray line = content.mid(start, end - start);
        start = next;
        if (line.startsWith('#'))
            continue;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        visit(line, number);
    }
}

} // namespace

std::optional<ChecksumAlgorithm> ChecksumListing::guess(const QByteArray& content) {
    std::optional<ChecksumAlgorithm> found;
    forEachLine(content, [&found](const QByteArray& line, int) {
        if (found)
            return;
        qsizetype i = 0;
        while (i < line.size() && isWhite(line[i]))
            ++i;
        if (i < line.size() && line[i] == '\\')
            ++i;
        const QByteArray rest = line.mid(i);
        for (ChecksumAlgorithm algorithm : ChecksumAlgorithms::all())
            if (rest.startsWith(ChecksumAlgorithms::tag(algorithm) + ' ') ||
                rest.startsWith(ChecksumAlgorithms::tag(algorithm) + '(') ||
                (algorithm == ChecksumAlgorithm::blake2b && rest.startsWith("BLAKE2b-"))) {
                found = algorithm;
                return;
            }
        int digits = 0;
        while (digits < rest.size() && isHex(rest[digits]))
            ++digits;
        if (digits < rest.size() && isWhite(rest[digits]))
            found = ChecksumAlgorithms::fromHexLength(digits);
    });
    return found;
}

ChecksumListing ChecksumListing::parse(const QByteArray& content,
                                       std::optional<ChecksumAlgorithm> known) {
    ChecksumListing listing;
    listing.algorithm = known ? *known : guess(content).value_or(ChecksumAlgorithm::sha256);
    LineReader reader(listing.algorithm);
    forEachLine(content, [&](const QByteArray& line, int number) {
        // QByteArray keeps a NUL after its bytes, which the reader relies on.
        auto entry = reader.read(line.constData(), line.size());
        if (!entry) {
            listing.improperLines << number;
            return;
        }
        entry->line = number;
        listing.entries << *entry;
    });
    return listing;
}
