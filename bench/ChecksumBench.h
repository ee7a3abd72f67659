#pragma once

#include <QByteArrayList>

// The checksum commands as the program runs them, for checksums.sh.
namespace ChecksumBench {
// "checksum-create FOLDER NAME ITEM..." or "checksum-verify FILE"; -1 for
// another command.
int run(const QByteArray& command, const QByteArrayList& args);
} // namespace ChecksumBench
