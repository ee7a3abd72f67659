#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one failure type of the project. Every failure a user may see carries a
// domain, a numeric code and a description meant for people; callers show the
// description. Our own failures use the domain "Wexlo"; platform failures keep
// the platform's domain ("POSIX") and errno.
class Error : public std::exception {
public:
    Error(QString domain, int code, QString description);

    // Our own error codes (domain "Wexlo"). An external program's non-zero exit
    // uses its exit status as code instead.
    enum Code : int {
        refused = 1,           // the transfer engine refused an operation
        noSession = 2,         // a server folder without an open session
        lineBreakInPath = 3,   // a server path holding NUL, CR or LF
        unsafeName = 4,        // a file name from a server that may not become a local path
        unsafeLogin = 5,       // host, user or password with characters a tool would misread
        invalidSmbAddress = 6, // an SMB server address that cannot be used
        nameNotStorable = 7,   // a file name the chosen archive format cannot hold
        folderReplaced = 8,    // a folder a walk was inside moved or was swapped meanwhile
        noHostKey = 9,         // an SSH server whose host key could not be read
        copyDiffers = 10,      // a copy read back from the disk is not what was written
    };

    static Error wexlo(int code, QString description);
    // errno as the platform reports it, described in English whatever the locale.
    static Error posix(int err);
    // errno with the item it concerns, e.g. "open: No such file or directory".
    static Error posix(int err, const QString& context);

    static inline const QString wexloDomain = QStringLiteral("Wexlo");
    static inline const QString posixDomain = QStringLiteral("POSIX");

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString& description() const { return m_description; }
    bool isWexlo(int code) const { return m_domain == wexloDomain && m_code == code; }
    bool isPosix(int err) const { return m_domain == posixDomain && m_code == err; }

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_domain;
    int m_code;
    QString m_description;
    QByteArray m_what;
};

// A cancelled task. Deliberately not an Error: code that catches Error to show
// it never sees a cancellation, which is always a silent stop.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};
