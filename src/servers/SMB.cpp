#include "servers/SMB.h"

#include "tasks/TaskContext.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstring>

namespace SMB {

namespace {

const QByteArray smbclient = "/usr/bin/smbclient";
const QByteArray gio = "/usr/bin/gio";
constexpr int standardPort = 445;

void requireTool(const QByteArray& tool, const char* package) {
    if (!QFileInfo(QFile::decodeName(tool)).isExecutable())
        throw Error::wexlo(ENOENT, QStringLiteral("%1 is missing. Install the Debian package %2.")
                                       .arg(QFile::decodeName(tool), QLatin1String(package)));
}

// The user and password reach the tools as a prompt answer or a line of
// input, so a line break would split them; smbclient also reads a "%" in its
// user argument as the start of a password.
void validateLogin(const QString& user, const std::optional<QString>& password) {
    const auto breaksLines = [](const QString& text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
               text.contains(QChar(0));
    };
    if (breaksLines(user) || user.contains(QLatin1Char('%')) ||
        (password && breaksLines(*password)))
        throw Error::wexlo(Error::unsafeLogin,
                           QStringLiteral("The user name or password contains a character that "
                                          "cannot be sent to the server."));
}

const QRegularExpression& machineRow() {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]+\\|"));
    return pattern;
}

// The tool's own lines: share rows carry names and comments the server
// chose, which must not pass for the tool's verdict.
QString withoutShareRows(const QString& output) {
    QStringList lines = output.split(QLatin1Char('\n'));
    lines.removeIf([](const QString& line) { return machineRow().match(line).hasMatch(); });
    return lines.join(QLatin1Char('\n'));
}

bool isRefusedLogin(const QString& output) {
    static const char* const markers[] = {
        "NT_STATUS_LOGON_FAILURE", "NT_STATUS_ACCESS_DENIED",     "NT_STATUS_WRONG_PASSWORD",
        "Authentication error",    "rejected the authentication",
    };
    for (const char* marker : markers) {
        if (output.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// smbclient names its failure as an NT status on the line that reports it;
// the ones that mean "no server answered" get the plain message.
QString listingFailureMessage(const QString& output) {
    static const char* const unreachable[] = {
        "NT_STATUS_CONNECTION_REFUSED",
        "NT_STATUS_HOST_UNREACHABLE",
        "NT_STATUS_NETWORK_UNREACHABLE",
        "NT_STATUS_IO_TIMEOUT",
        "NT_STATUS_UNSUCCESSFUL",
        "NT_STATUS_CONNECTION_RESET",
        "NT_STATUS_CONNECTION_DISCONNECTED",
        "NT_STATUS_BAD_NETWORK_NAME",
        "NT_STATUS_INVALID_ADDRESS",
    };
    const QString cannotReach = QStringLiteral("The server cannot be reached.");
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->contains(QLatin1String("NT_STATUS_")))
            continue;
        for (const char* status : unreachable) {
            if (line->contains(QLatin1String(status)))
                return cannotReach;
        }
        return line->trimmed();
    }
    return cannotReach;
}

// gio reports a failed mount as "gio: URL: message", where the message is
// often the system's text for an errno value.
std::optional<int> errnoForText(const QString& text) {
    for (int number = 1; number < 256; ++number) {
        const char* description = strerrordesc_np(number);
        if (description && text == QLatin1String(description))
            return number;
    }
    return std::nullopt;
}

QString gioMessage(const QString& failure) {
    const QStringList lines = failure.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith(QLatin1String("gio: ")))
            continue;
        const QString rest = line->mid(5);
        // The location is percent-encoded, so the first ": " ends it.
        const qsizetype end = rest.indexOf(QLatin1String(": "));
        return (end >= 0 ? rest.mid(end + 2) : rest).trimmed();
    }
    return {};
}

enum class MountOutcome { mounted, loginNeeded };

// Maps a failed "gio mount" to the outcome, or throws the error to show.
MountOutcome classifyMountFailure(const Error& failure) {
    const QString message = gioMessage(failure.description());
    // Asked again after a refused password, gio reads the end of our answers
    // and gives up without a message of its own.
    if (message.isEmpty())
        throw LoginNeeded();
    static const char* const refusals[] = {
        "Anonymous access denied",
        "Permission denied",
        "Access denied",
        "Login failed",
        "Password dialog cancelled",
        "NT_STATUS_LOGON_FAILURE",
        "NT_STATUS_ACCESS_DENIED",
    };
    for (const char* refusal : refusals) {
        if (message.contains(QLatin1String(refusal), Qt::CaseInsensitive))
            return MountOutcome::loginNeeded;
    }
    if (message.contains(QLatin1String("already mounted")))
        return MountOutcome::mounted;
    if (message == QLatin1String("Operation was cancelled"))
        throw Cancelled();
    const qsizetype lastColon = message.lastIndexOf(QLatin1String(": "));
    const QString reason = lastColon >= 0 ? message.mid(lastColon + 2) : message;
    if (const std::optional<int> number = errnoForText(reason)) {
        switch (*number) {
        case EEXIST:
            return MountOutcome::mounted;
        case ECANCELED:
            throw Cancelled();
        case EACCES:
        case EPERM:
            return MountOutcome::loginNeeded;
        default:
            throw error(*number);
        }
    }
    throw Error::wexlo(failure.code(), message);
}

// Where gvfs shows the mounted share in the file system.
QByteArray localFolder(const QByteArray& url, TaskContext& context) {
    const QByteArray info = context.runRaw(gio, {"info", url});
    for (const QByteArray& line : info.split('\n')) {
        static const QByteArray label = "local path: ";
        if (line.startsWith(label) && line.size() > label.size())
            return line.mid(label.size());
    }
    throw error(0);
}

} // namespace

LoginNeeded::LoginNeeded()
    : Error(wexloDomain, EACCES, QStringLiteral("The server needs a user name and password.")) {}

void validate(const QString& host) {
    bool valid = !host.isEmpty() && !host.startsWith(QLatin1Char('-'));
    static const QString allowed = QStringLiteral(".-_:[]%");
    for (const char32_t c : host.toUcs4()) {
        if (!valid)
            break;
        valid = QChar::isLetterOrNumber(c) || (c < 0x80 && allowed.contains(QChar(c)));
    }
    if (!valid)
        throw Error::wexlo(Error::invalidSmbAddress, QStringLiteral("Invalid server address."));
}

QStringList listShares(const QString& host, int port, const QString& user,
                       const std::optional<QString>& password, TaskContext& context) {
    validate(host);
    validateLogin(user, password);
    requireTool(smbclient, "smbclient");

    QByteArrayList arguments{"-g", "-L", "//" + host.toUtf8()};
    if (port != standardPort)
        arguments << "-p" << QByteArray::number(port);
    // Both forms go through the terminal runner: smbclient writes its refusals
    // to standard output, which the plain runner drops when the tool fails.
    TaskContext::PromptedResult result;
    if (password) {
        arguments << "--user=" + user.toUtf8();
        result = context.runPrompted(smbclient, arguments, QStringLiteral("assword"), *password);
    } else {
        // An explicit empty user: without one smbclient would log in as the
        // local account's name instead of as a guest.
        arguments << "-N"
                  << "--user=";
        result = context.runPrompted(smbclient, arguments, QStringLiteral("assword"), QString());
    }

    const QString verdict = withoutShareRows(result.output);
    if (isRefusedLogin(verdict))
        throw LoginNeeded();
    if (result.status == 0)
        return parseShares(result.output);
    throw Error::wexlo(result.status, listingFailureMessage(verdict));
}

QStringList parseShares(const QString& text) {
    static const QRegularExpression tableRow(QStringLiteral("^(.+?)\\s{2,}Disk\\b"));
    const auto trimmed = [](QString name) {
        qsizetype start = 0;
        qsizetype end = name.size();
        const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (start < end && blank(name.at(start)))
            ++start;
        while (end > start && blank(name.at(end - 1)))
            --end;
        return name.mid(start, end - start);
    };

    QStringList names;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        QString candidate;
        if (machineRow().match(line).hasMatch()) {
            // "TYPE|name|comment"; share names cannot hold "|".
            const QStringList fields = line.split(QLatin1Char('|'));
            if (fields.at(0) != QLatin1String("Disk") || fields.size() < 2)
                continue;
            candidate = trimmed(fields.at(1));
        } else {
            const QRegularExpressionMatch match = tableRow.match(line);
            if (!match.hasMatch())
                continue;
            candidate = trimmed(match.captured(1));
        }
        if (!candidate.isEmpty() && !candidate.endsWith(QLatin1Char('$')))
            names << candidate;
    }
    return names;
}

QByteArray mount(const QString& host, int port, const QString& share, const QString& user,
                 const std::optional<QString>& password, TaskContext& context) {
    validate(host);
    const Error invalid =
        Error::wexlo(Error::invalidSmbAddress, QStringLiteral("Invalid server address."));
    if (share.isEmpty())
        throw invalid;
    validateLogin(user, password);
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(host);
    if (port != standardPort)
        url.setPort(port);
    // Decoded mode: a "%" in a share name is a character, not an escape.
    url.setPath(QLatin1Char('/') + share, QUrl::DecodedMode);
    if (!url.isValid() || url.host().isEmpty())
        throw invalid;
    const QByteArray encoded = url.toEncoded();
    requireTool(gio, "libglib2.0-bin");

    // gio asks for "User", "Domain" and "Password" on standard input; a guest
    // mount asks for nothing, and should gio ask anyway it reads the end.
    QByteArrayList arguments{"mount"};
    QByteArray answers;
    if (password) {
        answers = user.toUtf8() + "\n\n" + password->toUtf8() + "\n";
    } else {
        arguments << "-a";
    }
    arguments << encoded;
    try {
        context.run(gio, arguments, {}, {}, answers);
    } catch (const Error& failure) {
        if (classifyMountFailure(failure) == MountOutcome::loginNeeded)
            throw LoginNeeded();
    }
    return localFolder(encoded, context);
}

Error error(int status) {
    switch (status) {
    case ENETUNREACH:
    case ETIMEDOUT:
    case ECONNREFUSED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return Error::wexlo(status, QStringLiteral("The server cannot be reached."));
    case ENOENT:
        return Error::wexlo(status, QStringLiteral("The share was not found on the server."));
    default:
        break;
    }
    if (status <= 0)
        return Error::wexlo(
            status, QStringLiteral("The share could not be mounted (error %1).").arg(status));
    const char* description = strerrordesc_np(status);
    return Error::wexlo(status, description ? QString::fromUtf8(description)
                                            : QStringLiteral("Unknown error %1").arg(status));
}

} // namespace SMB
