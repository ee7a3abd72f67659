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
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= qMin<qsizetype>(4, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const int needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return needed > back ? back : 0;
    }
    return 0;
}
} // namespace

TextBlockReader::TextBlockReader(const QByteArray& path) {
    m_fd.reset(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!m_fd.valid())
        throw Error::posix(errno);
    struct stat status {};
    if (::fstat(m_fd.get(), &status) != 0)
        throw Error::posix(errno);
    m_size = S_ISREG(status.st_mode) ? status.st_size : 0;
    m_encoding = TextEncodings::detect(bytes(0, 4096));
}

QByteArray TextBlockReader::bytes(qint64 offset, qint64 length) const {
    offset = qBound<qint64>(0, offset, m_size);
    length = qBound<qint64>(0, length, m_size - offset);
    QByteArray out(length, Qt::Uninitialized);
    qint64 done = 0;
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

TextBlockReader::Block TextBlockReader::block(qint64 offset, qint64 length) const {
    const int unit = TextEncodings::unitSize(m_encoding.encoding);
    qint64 start = qMax<qint64>(offset, m_encoding.bomLength);
    start -= (start - m_encoding.bomLength) % unit;
    QByteArray raw = bytes(start, length + 4);
    if (m_encoding.encoding == TextEncoding::utf8) {
        // Begin at a character's first byte.
        qsizetype skip = 0;
        while (skip < raw.size() && skip < 4 && isUtf8Continuation(raw[skip]))
            ++skip;
        raw.remove(0, skip);
        start += skip;
    }
    if (raw.size() > length)
        raw.truncate(length);
    if (start + raw.size() < m_size) {
        if (m_encoding.encoding == TextEncoding::utf8)
            raw.chop(unfinishedUtf8Tail(raw));
        else
            raw.chop(raw.size() % unit);
    }
    Block result;
    result.start = start;
    result.end = start + raw.size();
    result.text = TextEncodings::decode(raw, m_encoding.encoding);
    return result;
}
