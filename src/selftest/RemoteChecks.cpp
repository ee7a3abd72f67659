/*
 * Checks the text handling of the server code on fixed inputs: reading listings, validating
 * logins, quoting SFTP paths and building FTP URLs. Refusals arrive as thrown Errors, which
 * failureCode turns into numbers, so that accepted and refused input can be compared in the same
 * way.
 */
#include "selftest/SelfTest.h"
#include "servers/FtpTransport.h"
#include "servers/RemoteListing.h"
#include "servers/RemoteSession.h"
#include "servers/SftpTransport.h"

namespace {

// Gives the code of the Error that `action` throws, or 0 when it returns normally. Other
// exceptions pass through and fail the check in runAll.
int failureCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

} // namespace

void addRemoteChecks(SelfTest& test) {
    test.add(QStringLiteral("servers: a long listing becomes entries"), [](const QByteArray&) {
        // The echoed prompt line and the "." row must yield nothing, so five lines give three
        // entries. The "?" in place of a link count must not upset the parser.
        const QByteArray text =
            "sftp> ls -lan\n"
            "drwxr-xr-x    ? 501      20            160 Nov 16 20:39 .\n"
            "drwxr-xr-x    2 501      20             64 Mar  3  2024 My Folder\n"
            "-rw-r--r--    1 501      20        1234567 Nov  1 09:05 report final.pdf\n"
            "lrwxr-xr-x    1 root     wheel          11 Jan  2 03:04 current -> releases/42\n";
        // Rows with a time carry no year, so the parser needs a reference date. Fixing it keeps
        // the result the same on any day: "Nov  1 09:05" becomes 2026-11-01 09:05, while "Mar  3
        // 2024" has its own year and gets midnight.
        const QDateTime now(QDate(2026, 11, 16), QTime(21, 0));
        const QList<RemoteEntry> entries = RemoteListing::parse(text, now);
        selfCheck(entries.size() == 3, QStringLiteral("%1 entries").arg(entries.size()));
        selfCheck(entries[0].name == "My Folder" && entries[0].isDirectory &&
                      entries[0].modified == QDateTime(QDate(2024, 3, 3), QTime(0, 0)),
                  QStringLiteral("folder entry wrong"));
        selfCheck(entries[1].name == "report final.pdf" && entries[1].size == 1234567 &&
                      entries[1].modified == QDateTime(QDate(2026, 11, 1), QTime(9, 5)),
                  QStringLiteral("file entry wrong"));
        // The name ends before " -> ", and a link is not reported as a folder, whatever it points
        // to.
        selfCheck(entries[2].name == "current" && entries[2].isSymlink && !entries[2].isDirectory,
                  QStringLiteral("link entry wrong"));
    });
    test.add(
        QStringLiteral("servers: hostile names in a listing are dropped"), [](const QByteArray&) {
            const QByteArray text = "-rw-r--r-- 1 u g 5 Jan  1  2024 ../../.ssh/authorized_keys\n"
                                    "-rw-r--r-- 1 u g 5 Jan  1  2024 /etc/passwd\n"
                                    "drwxr-xr-x 1 u g 5 Jan  1  2024 ..\n"
                                    "-rw-r--r-- 1 u g 5 Jan  1  2024 fine.txt\n";
            // The current time does no harm here, because every row states its year.
            const QList<RemoteEntry> entries =
                RemoteListing::parse(text, QDateTime::currentDateTime());
            selfCheck(entries.size() == 1 && entries[0].name == "fine.txt",
                      QStringLiteral("%1 entries").arg(entries.size()));
        });
    test.add(QStringLiteral("servers: unsafe logins and paths are refused"), [](const QByteArray&) {
        using Proto = RemoteSession::Proto;
        const auto login = [](const QString& host, const QString& user, const QString& password) {
            return failureCode([&] {
                RemoteSession::create(Proto::sftp, host, 22, user, password)->validateLogin();
            });
        };
        // ssh would take a host with a leading "-" for an option.
        selfCheck(login(QStringLiteral("-oProxyCommand=x"), {}, {}) == 5,
                  QStringLiteral("option as host accepted"));
        selfCheck(login(QStringLiteral("h"), QStringLiteral("-l"), {}) == 5,
                  QStringLiteral("option as user accepted"));
        selfCheck(login(QStringLiteral("h"), {}, QStringLiteral("a\nb")) == 5,
                  QStringLiteral("line break in password accepted"));
        // Blanks and double quotes are allowed in a password; this guards against refusing too
        // much.
        selfCheck(login(QStringLiteral("host.example"), QStringLiteral("ann"),
                        QStringLiteral("a \"b\" c")) == 0,
                  QStringLiteral("sound login refused"));
        // An sftp batch holds one command per line, so a line break inside a path would begin
        // another command.
        selfCheck(failureCode([] { SftpTransport::quoted("/a\nrm -r /"); }) == 3,
                  QStringLiteral("line break in path accepted"));
        selfCheck(SftpTransport::quoted("/a b/\"c\"\\") == "\"/a b/\\\"c\\\"\\\\\"",
                  QStringLiteral("wrong quoting"));
        const FtpTransport ftp(RemoteLogin{QStringLiteral("h"), 21, {}, {}});
        // The empty segment before the first "/" is skipped and "a b" is percent-encoded, giving
        // "a%20b/c" after the host and port; `false` leaves off the closing slash.
        selfCheck(ftp.url("/a b/c", false) == "ftp://h:21/a%20b/c",
                  QStringLiteral("wrong FTP URL"));
    });
}
