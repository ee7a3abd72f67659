#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Which mode the executable runs in, from its whole argument list (element 0,
// the executable path, included). "--selftest" anywhere wins, then
// "--discover" anywhere, then the first "--smb-shares" followed by at least a
// host; everything else starts the window.
struct CommandLine {
    enum class Mode { window, selftest, discover, smbShares };

    Mode mode = Mode::window;
    QByteArray host; // smbShares only
    QByteArray user; // smbShares only; empty when not given

    static CommandLine parse(const QByteArrayList& arguments);
};
