#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

#include <optional>

// The hashes a checksum file can hold, each as the GNU tools write it
// (sha256sum, sha1sum, md5sum and b2sum, whose default is BLAKE2b-512).
enum class ChecksumAlgorithm { sha256, sha1, md5, blake2b };

namespace ChecksumAlgorithms {
// In the order the create dialog offers them, the default first.
QList<ChecksumAlgorithm> all();
// "SHA-256", for people.
QString title(ChecksumAlgorithm algorithm);
// The file name extension without the dot: "sha256", "sha1", "md5", "b2".
QByteArray extension(ChecksumAlgorithm algorithm);
// The name that opens a tagged line ("SHA256 (name) = hash").
QByteArray tag(ChecksumAlgorithm algorithm);
// Hexadecimal digits of one hash.
int hexLength(ChecksumAlgorithm algorithm);
QCryptographicHash::Algorithm qtAlgorithm(ChecksumAlgorithm algorithm);

// From a checksum file's extension (any case: "SHA256SUMS" and "x.sha256"
// both name SHA-256); none when the name tells nothing.
std::optional<ChecksumAlgorithm> fromFileName(const QByteArray& name);
std::optional<ChecksumAlgorithm> fromHexLength(int digits);
} // namespace ChecksumAlgorithms
