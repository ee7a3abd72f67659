#pragma once

#include <QByteArrayList>

// quorvane-bench subcommands for the file search and the archiver; each
// returns the process exit status, or badUsage for arguments it cannot use.
namespace SearchArchiveBench {
constexpr int badUsage = -1;

// search [--text T] [--case] [--no-subfolders] [--no-hidden] DIR PATTERNS...
int search(QByteArrayList args);
// pack --in DIR --to ARCHIVE NAME...
int pack(QByteArrayList args);
// unpack ARCHIVE INTO (a password, when needed, is read from standard input)
int unpack(const QByteArrayList& args);
} // namespace SearchArchiveBench
