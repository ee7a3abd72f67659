#pragma once

#include "base/UniqueFd.h"
#include "preview/TextEncoding.h"

#include <QByteArray>
#include <QString>

// Reads a text file block by block at any offset, so a file of any size
// shows its first screen after one small read; nothing holds the whole file.
// Safe to use from one thread at a time (pread keeps no shared position).
class TextBlockReader {
public:
    static constexpr qint64 blockSize = 64 * 1024;

    // Opens `path` ; a link is followed, as the panel shows its target.
    // Throws Error when it cannot be opened.
    explicit TextBlockReader(const QByteArray& path);

    qint64 size() const { return m_size; }
    const DetectedEncoding& encoding() const { return m_encoding; }
    int fd() const { return m_fd.get(); }

    // Raw bytes [offset, offset + length) clipped to the file.
    QByteArray bytes(qint64 offset, qint64 length) const;

    struct Block {
        qint64 start = 0; // where the decoded text begins in the file
        qint64 end = 0;   // where the next block begins
        QString text;
    };
    // The text of about `length` bytes from `offset`: the start moves forward
    // to a whole code unit and past the byte-order mark; the end moves back
    // so no character is cut in two (the next block takes it up).
    Block block(qint64 offset, qint64 length = blockSize) const;

private:
    UniqueFd m_fd;
    qint64 m_size = 0;
    DetectedEncoding m_encoding;
};
