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
    // The same, ending after the block's last line break when it has one
    // (and the file goes on), so the next block begins a line.
    Block wholeLines(qint64 offset, qint64 length = blockSize) const;
    // About `length` bytes that end at `end` (where a block of this reader
    // begins), read backwards: the start moves forward to just after the
    // first line break, so the block begins a line; in a line longer than
    // the block, to the first whole character. Empty at the file's start.
    Block wholeLinesBefore(qint64 end, qint64 length = blockSize) const;

    // Where the line holding `offset` begins, looking back at most one
    // block; within a longer line, the first whole character at or after
    // `offset`.
    qint64 lineStart(qint64 offset) const;
    // Where the line begins `count` line breaks after `from` (a line
    // start), reading forward in blocks. At the end of the file first: the
    // start of its last line, and `*passed` says how many breaks there were.
    qint64 skipLines(qint64 from, qint64 count, qint64* passed = nullptr) const;

private:
    // The index in `raw` (read from `rawStart`) just after its first line
    // break at or after `from`, or after its last with `last`; -1 when it
    // has none.
    qsizetype breakIn(const QByteArray& raw, qint64 rawStart, bool last, qsizetype from = 0) const;
    // `offset` moved forward to the first whole character.
    qint64 characterStart(qint64 offset) const;

    UniqueFd m_fd;
    qint64 m_size = 0;
    DetectedEncoding m_encoding;
};
