#pragma once

#include "checksums/ChecksumReplaceAsker.h"

#include <QByteArray>

#include <functional>

// Writes a checksum file into its folder the safe way: the text goes into a
// fresh temporary file beside it (created exclusively, never a link), which
// is then renamed into place. A file that is there already is replaced only
// when `mayReplace` agrees, asked again should one appear meanwhile; a folder
// of that name never is. On any failure or cancel the temporary file goes and
// whatever was there stays as it was.
namespace ChecksumFileWriter {
enum class Outcome { written, skipped };

// `folder` is an open descriptor of the folder. Throws Error (its
// description says what failed) or Cancelled when `mayReplace` says cancel.
Outcome write(int folder, const QByteArray& name, const QByteArray& content,
              const std::function<ChecksumReplaceAsker::Choice()>& mayReplace);
} // namespace ChecksumFileWriter
