#include "servers/RemoteSession.h"

#include "base/PathNames.h"

#include "servers/RemoteListing.h"
#include "servers/RemoteProgressTimer.h"
#include "tasks/TaskContext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QHash<QString, std::shared_ptr<RemoteSession>>& sessionTable() {
    static QHash<QString, std::shared_ptr<RemoteSession>> table;
    return table;
}

bool isLineBreak(char32_t c) {
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

Error unsafeLogin(const char* what) {
    return Error::wexlo(Error::unsafeLogin, QStringLiteral("The ") + QLatin1String(what) +
                                                QStringLiteral(" contains characters that are "
                                                               "not allowed."));
}

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

QByteArray fileNameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

QString shown(const QByteArray& path) {
    return QString::fromUtf8(path);
}

void makePath(const QByteArray& path) {
    const QByteArray clean = PathNames::standardized(path);
    qsizetype from = 1;
    while (true) {
        const qsizetype slash = clean.indexOf('/', from);
        const QByteArray prefix = slash < 0 ? clean : clean.left(slash);
        if (::mkdir(prefix.constData(), 0777) != 0) {
            const int err = errno;
            struct stat st {};
            if (err != EEXIST || ::stat(prefix.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                throw Error::posix(err, shown(prefix));
        }
        if (slash < 0)
            return;
        from = slash + 1;
    }
}

QByteArrayList localEntries(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        throw Error::posix(errno, shown(folder));
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    QByteArrayList names;
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
        errno = 0;
    }
    if (errno != 0)
        throw Error::posix(errno, shown(folder));
    return names;
}

std::optional<qint64> sizeOf(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_size);
}

} // namespace

QString RemoteSession::rawText(Proto proto) {
    return proto == Proto::sftp ? QStringLiteral("sftp") : QStringLiteral("ftp");
}

std::optional<RemoteSession::Proto> RemoteSession::protoFromRawText(const QString& text) {
    for (Proto proto : allProtos())
        if (rawText(proto) == text)
            return proto;
    return std::nullopt;
}

QString RemoteSession::title(Proto proto) {
    return rawText(proto).toUpper();
}

int RemoteSession::defaultPort(Proto proto) {
    return proto == Proto::sftp ? 22 : 21;
}

RemoteSession::RemoteSession(Proto proto, QString host, int port, QString user, QString password)
    : m_proto(proto)
    , m_host(std::move(host))
    , m_port(port)
    , m_user(std::move(user))
    , m_password(std::move(password)) {}

std::shared_ptr<RemoteSession> RemoteSession::create(Proto proto, QString host, int port,
                                                     QString user, QString password) {
    return std::shared_ptr<RemoteSession>(
        new RemoteSession(proto, std::move(host), port, std::move(user), std::move(password)));
}

void RemoteSession::validateLogin() const {
    static const QString hostExtras = QStringLiteral(".-_:[]%");
    if (m_host.isEmpty() || m_host.startsWith(QLatin1Char('-')))
        throw unsafeLogin("host name");
    for (char32_t c : m_host.toUcs4())
        if (!QChar::isLetterOrNumber(c) && !(c < 0x80 && hostExtras.contains(QChar(c))))
            throw unsafeLogin("host name");

    if (m_user.startsWith(QLatin1Char('-')))
        throw unsafeLogin("user name");
    for (char32_t c : m_user.toUcs4())
        if (QChar::isSpace(c) || isLineBreak(c) || QChar::category(c) == QChar::Other_Control ||
            c == '@' || c == ':')
            throw unsafeLogin("user name");

    for (char32_t c : m_password.toUcs4())
        if (isLineBreak(c) || c == 0)
            throw unsafeLogin("password");
}

void RemoteSession::checkPath(const QByteArray& path) {
    if (path.contains('\0') || path.contains('\n') || path.contains('\r'))
        throw Error::wexlo(Error::lineBreakInPath,
                           QStringLiteral("The name contains a line break, which cannot be sent "
                                          "to a server safely."));
}

QByteArray RemoteSession::q(const QByteArray& path) {
    checkPath(path);
    // Inside double quotes OpenSSH's sftp takes glob characters literally by
    // itself; a backslash put before one would become part of the name. Only
    // the backslash and the quote need escaping.
    QByteArray quoted = "\"";
    for (char c : path) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

QByteArray RemoteSession::join(const QByteArray& folder, const QByteArray& name) {
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

Location RemoteSession::url(const QByteArray& path) const {
    const QByteArray absolute = path.startsWith('/') ? path : '/' + path;
    return Location::server(rawText(m_proto), m_user, m_host, m_port, absolute);
}

QString RemoteSession::key(const Location& location) {
    return location.scheme() + QStringLiteral("://") + location.user() + QLatin1Char('@') +
           location.host() + QLatin1Char(':') + QString::number(location.port());
}

QString RemoteSession::display(const Location& location) {
    QString text = location.scheme() + QStringLiteral("://");
    if (!location.user().isEmpty())
        text += location.user() + QLatin1Char('@');
    text += location.host();
    text += location.path().isEmpty() ? QStringLiteral("/") : location.displayPath();
    return text;
}

std::shared_ptr<RemoteSession> RemoteSession::session(const Location& location) {
    return sessionTable().value(key(location));
}

bool RemoteSession::isLoginFailure(const Error& error) {
    static const char* const refusals[] = {"Permission denied", "Too many authentication failures",
                                           "Access denied", "Login denied"};
    for (const char* text : refusals)
        if (error.description().contains(QLatin1String(text)))
            return true;
    // curl's exit status for a login the FTP server refused.
    return error.isWexlo(67);
}

void RemoteSession::forgetAll() {
    sessionTable().clear();
    const QByteArray folder = supportDirectory();
    QByteArrayList names;
    try {
        names = localEntries(folder);
    } catch (const Error&) {
        return;
    }
    for (const QByteArray& name : names)
        if (name != "askpass.sh")
            ::unlink(join(folder, name).constData());
}

void RemoteSession::quarantine(const QByteArray& localPath, const Location& origin) {
    const QByteArray value = origin.toUrl().toString(QUrl::FullyEncoded).toUtf8();
    ::lsetxattr(localPath.constData(), "user.xdg.origin.url", value.constData(),
                size_t(value.size()), 0);
}

void RemoteSession::registerSession() {
    const std::shared_ptr<RemoteSession> self = shared_from_this();
    const auto write = [self] { sessionTable().insert(key(self->url("/")), self); };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        write();
    else
        QMetaObject::invokeMethod(app, write, Qt::BlockingQueuedConnection);
}

QByteArray RemoteSession::connect(TaskContext& ctx) {
    validateLogin();
    QByteArray start = "/";
    if (m_proto == Proto::sftp) {
        const QByteArray out = sftp("pwd\n", ctx);
        static const QByteArray marker = "Remote working directory: ";
        const qsizetype at = out.indexOf(marker);
        if (at >= 0) {
            const qsizetype from = at + marker.size();
            const qsizetype end = out.indexOf('\n', from);
            start = RemoteListing::decodeClientEscapes(out.mid(from, end < 0 ? -1 : end - from));
        }
    } else {
        curl({ftpURL("/", true)}, ctx);
    }
    registerSession();
    return start;
}

QList<RemoteEntry> RemoteSession::list(const QByteArray& path, TaskContext& ctx) {
    if (m_proto == Proto::ftp)
        return RemoteListing::parse(curl({ftpURL(path, true)}, ctx), QDateTime::currentDateTime());
    const QByteArray out = sftp("cd " + q(path) + "\nls -lan\n", ctx);
    QList<RemoteEntry> entries;
    for (RemoteEntry entry : RemoteListing::parse(out, QDateTime::currentDateTime())) {
        // The client shows unprintable bytes escaped; the server's bytes are
        // what later commands must send back.
        entry.name = RemoteListing::decodeClientEscapes(entry.name);
        if (RemoteListing::isSafeName(entry.name))
            entries.append(entry);
    }
    return entries;
}

void RemoteSession::remove(const QByteArray& path, bool isDirectory, TaskContext& ctx) {
    ctx.checkCancelled();
    ctx.status(shown(path));
    if (isDirectory) {
        for (const RemoteEntry& entry : list(path, ctx))
            remove(join(path, entry.name), entry.isDirectory, ctx);
        if (m_proto == Proto::sftp)
            sftp("rmdir " + q(path) + '\n', ctx);
        else
            ftpCommands({"RMD " + ftpPath(path)}, ctx);
        return;
    }
    if (m_proto == Proto::sftp)
        sftp("rm " + q(path) + '\n', ctx);
    else
        ftpCommands({"DELE " + ftpPath(path)}, ctx);
}

void RemoteSession::rename(const QByteArray& from, const QByteArray& to, TaskContext& ctx) {
    if (m_proto == Proto::sftp)
        sftp("rename " + q(from) + ' ' + q(to) + '\n', ctx);
    else
        ftpCommands({"RNFR " + ftpPath(from), "RNTO " + ftpPath(to)}, ctx);
}

void RemoteSession::makeDirectory(const QByteArray& path, TaskContext& ctx) {
    if (m_proto == Proto::sftp)
        sftp("mkdir " + q(path) + '\n', ctx);
    else
        ftpCommands({"MKD " + ftpPath(path)}, ctx);
}

void RemoteSession::download(const QByteArray& path, bool isDirectory,
                             const QByteArray& localTarget, TaskContext& ctx) {
    ctx.checkCancelled();
    ctx.status(shown(path));
    if (!isDirectory) {
        downloadFile(path, localTarget, ctx);
        return;
    }
    makePath(localTarget);
    const QByteArray base = PathNames::standardized(localTarget);
    for (const RemoteEntry& entry : list(path, ctx)) {
        const QByteArray child = PathNames::standardized(localTarget + '/' + entry.name);
        if (parentOf(child) != base || child == base)
            throw Error::wexlo(Error::unsafeName,
                               QStringLiteral("The server sent an unsafe file name: ") +
                                   shown(entry.name));
        download(join(path, entry.name), entry.isDirectory, child, ctx);
    }
}

void RemoteSession::downloadFile(const QByteArray& path, const QByteArray& localTarget,
                                 TaskContext& ctx) {
    const QByteArray temporary =
        join(parentOf(localTarget),
             '.' + fileNameOf(localTarget) + '.' +
                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8).toLatin1() +
                 ".partial");
    const qint64 base = ctx.progress.snapshot().bytesDone;
    RemoteProgressTimer timer(ctx.progress, temporary, base);
    try {
        transferToLocal(path, temporary, ctx);
        timer.stop();
        if (const auto size = sizeOf(temporary))
            ctx.progress.setBytesDone(base + *size);
        quarantine(temporary, url(path));
        if (::rename(temporary.constData(), localTarget.constData()) != 0)
            throw Error::posix(errno);
    } catch (...) {
        timer.stop();
        ::unlink(temporary.constData());
        throw;
    }
}

void RemoteSession::transferToLocal(const QByteArray& path, const QByteArray& localPath,
                                    TaskContext& ctx) {
    if (m_proto == Proto::sftp)
        sftp("get " + q(path) + ' ' + q(localPath) + '\n', ctx);
    else
        curl({"-o", localPath, ftpURL(path, false)}, ctx);
}

void RemoteSession::upload(const QByteArray& localPath, const QByteArray& path, TaskContext& ctx) {
    ctx.checkCancelled();
    ctx.status(shown(localPath));
    struct stat st {};
    if (::lstat(localPath.constData(), &st) != 0)
        return; // vanished since it was chosen
    if (!S_ISDIR(st.st_mode)) {
        uploadFile(localPath, path, ctx);
        ctx.progress.setBytesDone(ctx.progress.snapshot().bytesDone + st.st_size);
        return;
    }
    try {
        makeDirectory(path, ctx);
    } catch (const Error&) {
        // Most likely there already; uploading into it merges.
    }
    ctx.checkCancelled();
    for (const QByteArray& name : localEntries(localPath))
        upload(join(localPath, name), join(path, name), ctx);
}

void RemoteSession::uploadFile(const QByteArray& localPath, const QByteArray& path,
                               TaskContext& ctx) {
    if (m_proto == Proto::sftp)
        sftp("put " + q(localPath) + ' ' + q(path) + '\n', ctx);
    else
        curl({"-T", localPath, ftpURL(path, false)}, ctx);
}
