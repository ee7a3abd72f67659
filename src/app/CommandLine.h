#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Which mode the executable runs in, from its whole argument list (element 0,
// the executable path, included). "--selftest" anywhere wins, then
// "--discover" anywhere, then the first "--smb-shares" followed by at least a
// host, then "--help" or "--version", whichever comes first among the
// window's options; everything else starts the window.
//
// The window's options are the arguments after element 0 up to a "--", with
// the argument after each "--snapshot" being its file rather than an option:
// "quorvane -- --help" opens a folder named "--help", and
// "quorvane --snapshot --help" writes its picture to a file of that name.
struct CommandLine {
    enum class Mode { window, selftest, discover, smbShares, help, version };

    Mode mode = Mode::window;
    QByteArray host; // smbShares only
    QByteArray user; // smbShares only; empty when not given

    static CommandLine parse(const QByteArrayList& arguments);
};
