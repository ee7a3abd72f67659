#pragma once

#include "servers/RemoteEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// Turns the text of a Unix "ls -l" style listing (an SFTP client's "ls -lan",
// an FTP server's LIST answer) into entries. A pure function that never fails:
// lines of any other shape are skipped.
//
// It is also the first gate against hostile servers: names that could make a
// local path leave its folder ("", ".", "..", anything holding "/" or NUL)
// are dropped without a word.
namespace RemoteListing {

// `now` completes dates printed without a year (the form used for recent files).
QList<RemoteEntry> parse(const QByteArray& text, const QDateTime& now);

// Whether a name from a server may become one component of a local path.
bool isSafeName(const QByteArray& name);

// The OpenSSH client prints every byte it cannot show (other than tab, CR
// and LF) as a backslash and three octal digits; this restores those bytes.
// Escapes of printable characters are left alone, as the client never makes
// them. A backslash is not escaped by the client, so a name that really
// holds such a sequence cannot be told apart; the byte reading wins.
QByteArray decodeClientEscapes(const QByteArray& text);

} // namespace RemoteListing
