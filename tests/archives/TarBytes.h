/*
 * Builds tar bytes in memory. Each entry call goes through header(), which appends one 512-byte
 * header to m_bytes, and file() adds the content behind it; the calls return the object, so they
 * chain. finish() and truncated() return a copy with an ending added and leave m_bytes as it was.
 */
#pragma once

#include <QByteArray>

#include <stdexcept>

// Writes a ustar archive entry by entry, for archives no well-behaved tool
// would make: "../" names, absolute paths, links to anywhere.
class TarBytes {
public:
    TarBytes& file(const QByteArray& name, const QByteArray& content) {
        header(name, '0', {}, content.size());
        m_bytes += content;
        // Content fills whole blocks: 22 bytes get 490 of padding, and 512 get none thanks to the
        // outer remainder.
        m_bytes += QByteArray((512 - content.size() % 512) % 512, '\0');
        return *this;
    }
    TarBytes& folder(const QByteArray& name, int mode = 0755) {
        return header(name, '5', {}, 0, mode);
    }
    TarBytes& symlink(const QByteArray& name, const QByteArray& target) {
        return header(name, '2', target, 0);
    }
    TarBytes& hardlink(const QByteArray& name, const QByteArray& target) {
        return header(name, '1', target, 0);
    }
    QByteArray finish() const { return m_bytes + QByteArray(1024, '\0'); }
    // Ends in the middle of a header, as a download cut short does.
    QByteArray truncated() const { return m_bytes + QByteArray(100, 'x'); }

private:
    static void put(char* field, qsizetype width, const QByteArray& value) {
        // A value exactly as wide as its field fits, without a closing NUL; a longer one would run
        // into the next field.
        if (value.size() > width)
            throw std::runtime_error("tar field too long");
        std::copy(value.begin(), value.end(), field);
    }
    static QByteArray octal(qint64 value, int digits) {
        return QByteArray::number(value, 8).rightJustified(digits, '0');
    }

    TarBytes& header(const QByteArray& name, char type, const QByteArray& link, qint64 size,
                     int mode = 0644) {
        QByteArray h(512, '\0');
        char* d = h.data();
        put(d, 100, name);
        put(d + 100, 8, octal(mode, 7));
        put(d + 108, 8, octal(0, 7));
        put(d + 116, 8, octal(0, 7));
        put(d + 124, 12, octal(size, 11));
        put(d + 136, 12, octal(1'700'000'000, 11));
        // The checksum counts its own field as eight spaces, so they must stand there before the
        // sum is taken.
        put(d + 148, 8, QByteArray(8, ' '));
        d[156] = type;
        put(d + 157, 100, link);
        put(d + 257, 6, QByteArray("ustar", 6));
        put(d + 263, 2, "00");
        unsigned sum = 0;
        for (char c : h)
            sum += static_cast<unsigned char>(c);
        // The length is passed because the literal begins with a NUL.
        put(d + 148, 8, octal(sum, 6) + QByteArray("\0 ", 2));
        m_bytes += h;
        return *this;
    }

    QByteArray m_bytes;
};
