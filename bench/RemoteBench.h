#pragma once

#include <QByteArrayList>

// The server transfers of quorvane-bench: a download or an upload through
// the same RemoteSession the window's jobs use, one job's worth of items on
// one shared connection (see servers.sh).
namespace RemoteBench {
// The exit status, or SearchArchiveBench::badUsage for a command not handled.
//   sftp-download HOST PORT USER SERVER-PATH LOCAL-TARGET
//   sftp-upload HOST PORT USER LOCAL-PATH SERVER-PATH
int run(const QByteArray& command, const QByteArrayList& args);
} // namespace RemoteBench
