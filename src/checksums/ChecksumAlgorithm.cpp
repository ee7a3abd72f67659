/*
 * Maps each checksum algorithm to its names, digest length and Qt counterpart, and finds the
 * algorithm again from a file name or a digest length. The switches have no default case, so a
 * compiler can warn when an enumerator is missing; the returns after them serve values outside the
 * enumeration. A new algorithm needs an entry in every switch, in all() and in the table of
 * endings.
 */
#include "checksums/ChecksumAlgorithm.h"

namespace ChecksumAlgorithms {

QList<ChecksumAlgorithm> all() {
    return {ChecksumAlgorithm::sha256, ChecksumAlgorithm::sha1, ChecksumAlgorithm::md5,
            ChecksumAlgorithm::blake2b};
}

QString title(ChecksumAlgorithm algorithm) {
    switch (algorithm) {
    case ChecksumAlgorithm::sha256:
        return QStringLiteral("SHA-256");
    case ChecksumAlgorithm::sha1:
        return QStringLiteral("SHA-1");
    case ChecksumAlgorithm::md5:
        return QStringLiteral("MD5");
    case ChecksumAlgorithm::blake2b:
        return QStringLiteral("BLAKE2b");
    }
    return {};
}

QByteArray extension(ChecksumAlgorithm algorithm) {
    switch (algorithm) {
    case ChecksumAlgorithm::sha256:
        return "sha256";
    case ChecksumAlgorithm::sha1:
        return "sha1";
    case ChecksumAlgorithm::md5:
        return "md5";
    case ChecksumAlgorithm::blake2b:
        return "b2";
    }
    return {};
}

// Not interchangeable with title(): this gives "SHA256" where title() gives "SHA-256".
QByteArray tag(ChecksumAlgorithm algorithm) {
    switch (algorithm) {
    case ChecksumAlgorithm::sha256:
        return "SHA256";
    case ChecksumAlgorithm::sha1:
        return "SHA1";
    case ChecksumAlgorithm::md5:
        return "MD5";
    case ChecksumAlgorithm::blake2b:
        return "BLAKE2b";
    }
    return {};
}

// Two digits stand for one byte, so a 256-bit SHA-256 digest takes 256 / 4 = 64.
int hexLength(ChecksumAlgorithm algorithm) {
    switch (algorithm) {
    case ChecksumAlgorithm::sha256:
        return 64;
    case ChecksumAlgorithm::sha1:
        return 40;
    case ChecksumAlgorithm::md5:
        return 32;
    case ChecksumAlgorithm::blake2b:
        return 128;
    }
    return 0;
}

QCryptographicHash::Algorithm qtAlgorithm(ChecksumAlgorithm algorithm) {
    switch (algorithm) {
    case ChecksumAlgorithm::sha256:
        return QCryptographicHash::Sha256;
    case ChecksumAlgorithm::sha1:
        return QCryptographicHash::Sha1;
    case ChecksumAlgorithm::md5:
        return QCryptographicHash::Md5;
    case ChecksumAlgorithm::blake2b:
        // The 512-bit variant is the one that fits the 128 digits given by hexLength().
        return QCryptographicHash::Blake2b_512;
    }
    return QCryptographicHash::Sha256;
}

std::optional<ChecksumAlgorithm> fromFileName(const QByteArray& name) {
    const QByteArray lower = name.toLower();
    // Longest first: ".sha256" also ends in neither of the others, but
    // "SHA1SUMS" must not be read as MD5 or the reverse.
    const std::pair<const char*, ChecksumAlgorithm> endings[] = {
        {".sha256", ChecksumAlgorithm::sha256},    {"sha256sums", ChecksumAlgorithm::sha256},
        {".sha256sum", ChecksumAlgorithm::sha256}, {".sha1", ChecksumAlgorithm::sha1},
        {"sha1sums", ChecksumAlgorithm::sha1},     {".sha1sum", ChecksumAlgorithm::sha1},
        {".md5", ChecksumAlgorithm::md5},          {"md5sums", ChecksumAlgorithm::md5},
        {".md5sum", ChecksumAlgorithm::md5},       {".b2", ChecksumAlgorithm::blake2b},
        {"b2sums", ChecksumAlgorithm::blake2b},    {".b2sum", ChecksumAlgorithm::blake2b},
        {".blake2b", ChecksumAlgorithm::blake2b},
    };
    // Compares in lower case, so "SHA256SUMS" matches "sha256sums". No ending in the table is the
    // tail of another, so at most one row can match; adding one that breaks this would make the
    // order of rows decide.
    for (const auto& [ending, algorithm] : endings)
        if (lower.endsWith(ending))
            return algorithm;
    return std::nullopt;
}

// Works because the four lengths differ: 40 digits can only mean SHA-1 here. If two algorithms
// shared a length, the one listed first in all() would win. Any other count, zero included, gives
// no result.
std::optional<ChecksumAlgorithm> fromHexLength(int digits) {
    for (ChecksumAlgorithm algorithm : all())
        if (hexLength(algorithm) == digits)
            return algorithm;
    return std::nullopt;
}

} // namespace ChecksumAlgorithms
