#pragma once

#include <QString>

// Who logs in where on an SFTP or FTP server. The host is as typed (an IPv6
// address in square brackets); an empty user means keys and the agent on
// SFTP and "anonymous" on FTP.
struct RemoteLogin {
    QString host;
    int port = 0;
    QString user;
    QString password;

    // Throws Error code 5 for a host, user or password a tool could misread.
    void validate() const;
};
