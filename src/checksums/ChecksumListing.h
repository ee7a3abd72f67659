#pragma once

#include "checksums/ChecksumAlgorithm.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>

#include <optional>

// A checksum file read the way `sha256sum -c` (and sha1sum, md5sum, b2sum)
// reads it, so that both find the same lines and the same names: "HASH  NAME",
// "HASH *NAME", the tagged "SHA256 (NAME) = HASH" and the reversed
// "HASH NAME" (the last only when the file's first such line is one), an
// escaped line after a leading backslash, lines starting with "#" skipped, a
// carriage return before the line feed dropped. Every other non-empty line is
// improperly formatted and counted.
struct ChecksumListing {
    struct Entry {
        QByteArray hexHash; // lower case
        QByteArray name;    // the bytes of the name, unescaped
        QCryptographicHash::Algorithm hash = QCryptographicHash::Sha256;
        int line = 0; // from 1
    };

    ChecksumAlgorithm algorithm = ChecksumAlgorithm::sha256;
    QList<Entry> entries;
    QList<int> improperLines;

    // `known`: the algorithm the file's name tells; without it the first
    // line that shows one decides (its tag, else its hash length).
    static ChecksumListing parse(const QByteArray& content,
                                 std::optional<ChecksumAlgorithm> known = std::nullopt);
    // What the content's first telling line says, if anything.
    static std::optional<ChecksumAlgorithm> guess(const QByteArray& content);
};
