/*
 * Reads a text file piece by piece at byte offsets and decodes the pieces without splitting
 * characters. The constructor fixes the size and the encoding, and the other methods measure
 * against both. bytes() does the reading; block() trims its result to whole characters,
 * wholeLines() and wholeLinesBefore() go on to line breaks, and lineStart() and skipLines() search
 * for line starts through breakIn(). Positions are file offsets that include the byte order mark,
 * and no read position is kept between calls.
 */
#include "preview/TextBlockReader.h"

#include "base/Error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
bool isUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// How many bytes at the end of `bytes` start a UTF-8 character that the
// block does not finish.
qsizetype unfinishedUtf8Tail(const QByteArray& bytes) {
    // Steps back to the last byte that begins a character and compares the length it announces
    // with the bytes present. A block ending in E2 82 gives 2, as E2 announces three bytes; one
    // ending in E2 82 AC gives 0.
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= qMin<qsizetype>(4, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const int needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return needed > back ? back : 0;
    }
    // Nothing but continuation bytes, which is not UTF-8, or no bytes at all: nothing to hold
    // back.
    return 0;
}

// The UTF-16 code unit at `at` in `bytes`.
char16_t unitAt(const QByteArray& bytes, qsizetype at, bool bigEndian) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
}
} // namespace

TextBlockReader::TextBlockReader(const QByteArray& path) {
    m_fd.reset(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!m_fd.valid())
        throw Error::posix(errno);
    struct stat status {};
    if (::fstat(m_fd.get(), &status) != 0)
        throw Error::posix(errno);
    // Anything but a regular file counts as empty, so bytes() never reads from a pipe or device.
    m_size = S_ISREG(status.st_mode) ? status.st_size : 0;
    // Needs m_size set first, because bytes() clamps to it.
    m_encoding = TextEncodings::detect(bytes(0, 4096));
}

QByteArray TextBlockReader::bytes(qint64 offset, qint64 length) const {
    // Both values are clamped, so a caller may ask past the end: with size 100, offset 90 and
    // length 50 give 10 bytes.
    offset = qBound<qint64>(0, offset, m_size);
    length = qBound<qint64>(0, length, m_size - offset);
    QByteArray out(length, Qt::Uninitialized);
    qint64 done = 0;
    // pread may return less than asked, so it repeats until the range is full or nothing more
    // comes.
    while (done < length) {
        const ssize_t got = ::pread(m_fd.get(), out.data() + done, length - done, offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the file shrank, or cannot be read: show what there is
        done += got;
    }
    out.truncate(done);
    return out;
}

// The range returned can differ from the one asked for: the start may move to a character boundary
// and the end may move back to one. To read on without gaps or repeats, pass the returned `end` as
// the next offset.
TextBlockReader::Block TextBlockReader::block(qint64 offset, qint64 length) const {
    const int unit = TextEncodings::unitSize(m_encoding.encoding);
    qint64 start = qMax<qint64>(offset, m_encoding.bomLength);
    // Code units are counted from behind the byte order mark. With a two-byte mark, offset 7 in
    // UTF-16 moves back to 6.
    start -= (start - m_encoding.bomLength) % unit;
    // The extra four bytes replace what is skipped at the front; the surplus is cut off below.
    QByteArray raw = bytes(start, length + 4);
    if (m_encoding.encoding == TextEncoding::utf8) {
        // Begin at a character's first byte.
        qsizetype skip = 0;
        while (skip < raw.size() && skip < 4 && isUtf8Continuation(raw[skip]))
            ++skip;
        raw.remove(0, skip);
        start += skip;
    } else if (unit == 2 && raw.size() >= 2 &&
               QChar::isLowSurrogate(
                   unitAt(raw, 0, m_encoding.encoding == TextEncoding::utf16be))) {
        // Nor in the middle of a surrogate pair.
        raw.remove(0, 2);
        start += 2;
    }
    if (raw.size() > length)
        raw.truncate(length);
    // At the end of the file an unfinished character is kept, since no later block could complete
    // it and `end` has to reach the file's size.
    if (start + raw.size() < m_size) {
        if (m_encoding.encoding == TextEncoding::utf8)
            raw.chop(unfinishedUtf8Tail(raw));
        else {
            raw.chop(raw.size() % unit);
            // Nor a surrogate pair.
            const bool bigEndian = m_encoding.encoding == TextEncoding::utf16be;
            if (raw.size() >= 2 && QChar::isHighSurrogate(unitAt(raw, raw.size() - 2, bigEndian)))
                raw.chop(2);
        }
    }
    Block result;
    result.start = start;
    result.end = start + raw.size();
    result.text = TextEncodings::decode(raw, m_encoding.encoding);
    return result;
}

// Returns the index just behind a line break in `raw`, or -1 when there is none: the last break if
// `last` is set, else the first at or after `from`. `rawStart` is the file offset of `raw`, needed
// to tell where whole UTF-16 units lie.
qsizetype TextBlockReader::breakIn(const QByteArray& raw, qint64 rawStart, bool last,
                                   qsizetype from) const {
    const int unit = TextEncodings::unitSize(m_encoding.encoding);
    if (unit == 1) {
        const qsizetype at = last ? raw.lastIndexOf('\n') : raw.indexOf('\n', from);
        return at < 0 ? -1 : at + 1;
    }
    // A UTF-16 break is the code unit 0x000A, at a whole unit's place.
    const int low = m_encoding.encoding == TextEncoding::utf16be ? 1 : 0;
    // The first whole unit inside `raw`. With a two-byte mark and rawStart 5 it is at index 1; a
    // `from` of 4 then raises it to 5.
    qsizetype first = (unit - (rawStart - m_encoding.bomLength) % unit) % unit;
    if (first < from)
        first += (from - first + unit - 1) / unit * unit;
    if (last) {
        // The last unit that fits completely: with 8 bytes and `first` 1, that is index 5.
        qsizetype at = first + (raw.size() - first) / unit * unit - unit;
        for (; at >= first; at -= unit) {
            if (raw[at + low] == '\n' && raw[at + 1 - low] == 0)
                return at + unit;
        }
        return -1;
    }
    for (qsizetype at = first; at + 1 < raw.size(); at += unit) {
        if (raw[at + low] == '\n' && raw[at + 1 - low] == 0)
            return at + unit;
    }
    return -1;
}

// Moves forward to the next character start, or stays if already on one. Unlike block(), it rounds
// a split UTF-16 unit up: with a two-byte mark, 5 becomes 6.
qint64 TextBlockReader::characterStart(qint64 offset) const {
    const int unit = TextEncodings::unitSize(m_encoding.encoding);
    offset = qBound<qint64>(m_encoding.bomLength, offset, m_size);
    offset += (unit - (offset - m_encoding.bomLength) % unit) % unit;
    if (m_encoding.encoding == TextEncoding::utf8) {
        const QByteArray head = bytes(offset, 4);
        qsizetype skip = 0;
        while (skip < head.size() && skip < 3 && isUtf8Continuation(head[skip]))
            ++skip;
        offset += skip;
    } else if (unit == 2) {
        const QByteArray head = bytes(offset, 2);
        if (head.size() == 2 &&
            QChar::isLowSurrogate(unitAt(head, 0, m_encoding.encoding == TextEncoding::utf16be)))
            offset += 2;
    }
    // Rounding up can step past the end of a file with an odd number of bytes.
    return qMin(offset, m_size);
}

// Ends the block behind its last line break. A line longer than the block has no break to cut at
// and is returned in part, so that a caller still gets ahead.
TextBlockReader::Block TextBlockReader::wholeLines(qint64 offset, qint64 length) const {
    Block result = block(offset, length);
    if (result.end >= m_size)
        return result;
    const QByteArray raw = bytes(result.start, result.end - result.start);
    const qsizetype cut = breakIn(raw, result.start, true);
    if (cut <= 0 || cut == raw.size())
        return result;
    result.end = result.start + cut;
    result.text = TextEncodings::decode(raw.left(cut), m_encoding.encoding);
    return result;
}

TextBlockReader::Block TextBlockReader::wholeLinesBefore(qint64 end, qint64 length) const {
    Block result;
    end = qBound<qint64>(m_encoding.bomLength, end, m_size);
    qint64 start = qMax<qint64>(m_encoding.bomLength, end - length);
    if (start > m_encoding.bomLength) {
        // The break that ends the line just before `end` does not count:
        // cutting there would leave nothing.
        const int unit = TextEncodings::unitSize(m_encoding.encoding);
        // Leaves out the final unit, which holds that break. For the range "b\ncd\n" the probe is
        // "b\ncd", the cut is 2 and the result is "cd\n".
        const QByteArray probe = bytes(start, end - start - unit);
        const qsizetype cut = breakIn(probe, start, false);
        // Without a break the range lies within one long line, so it starts at a character
        // instead.
        start = cut >= 0 ? start + cut : characterStart(start);
    }
    // characterStart() may have moved beyond `end` in a very short range.
    result.start = qMin(start, end);
    result.end = end;
    result.text =
        TextEncodings::decode(bytes(result.start, end - result.start), m_encoding.encoding);
    return result;
}

qint64 TextBlockReader::lineStart(qint64 offset) const {
    offset = characterStart(offset);
    if (offset <= m_encoding.bomLength)
        return m_encoding.bomLength;
    // Looks back one block at most, so a huge line costs a single read.
    const qint64 from = qMax<qint64>(m_encoding.bomLength, offset - blockSize);
    // The bytes stop just before `offset`, so an offset that already starts a line finds the break
    // directly before it and comes back unchanged.
    const qsizetype cut = breakIn(bytes(from, offset - from), from, true);
    if (cut >= 0)
        return from + cut;
    // With no break found, the line starts at the beginning of the text if the search got that
    // far; otherwise the offset itself stands in for it.
    return from == m_encoding.bomLength ? from : offset;
}

// Gives the offset behind the `count`-th line break after `from`. If the file has fewer, it gives
// the start of the last line reached, and `passed` tells how many breaks were crossed.
qint64 TextBlockReader::skipLines(qint64 from, qint64 count, qint64* passed) const {
    qint64 at = qMax<qint64>(from, m_encoding.bomLength);
    qint64 done = 0;
    qint64 lastStart = at;
    while (done < count && at < m_size) {
        const QByteArray raw = bytes(at, blockSize);
        if (raw.isEmpty())
            break;
        qsizetype position = 0;
        while (done < count) {
            const qsizetype next = breakIn(raw, at, false, position);
            if (next < 0)
                break;
            position = next;
            ++done;
            // A break at the very end starts no further line: skipping 5 lines in "a\nb\n" returns
            // 2, the start of "b", with 2 passed.
            if (at + position < m_size)
                lastStart = at + position;
        }
        if (done == count)
            at += position;
        else
            at += raw.size() - raw.size() % TextEncodings::unitSize(m_encoding.encoding);
    }
    if (passed)
        *passed = done;
    return done == count ? qMin(at, m_size) : lastStart;
}
