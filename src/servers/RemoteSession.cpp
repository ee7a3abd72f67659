/*
 * Keeps the login of one server and routes each operation to a transport built from it. Steps run
 * through withLogin, which takes its transport from transport(): the client of this thread's batch
 * if there is one, else the shared one. A new password replaces login and transport together and
 * raises the generation, by which batches and waiting tasks notice the change. Open sessions are
 * found again through a table that is touched on the main thread.
 */
#include "servers/RemoteSession.h"

#include "base/PathNames.h"
#include "jobs/MainThread.h"
#include "servers/FtpTransport.h"
#include "servers/RemoteSessionLogin.h"
#include "servers/SftpTransport.h"
#include "servers/ShownPath.h"
#include "tasks/TaskContext.h"

#include <QHash>

namespace {

// The innermost batch on this thread; the others follow through m_outer.
thread_local RemoteSession::Batch* currentBatch = nullptr;

QHash<QString, std::shared_ptr<RemoteSession>>& sessionTable() {
    static QHash<QString, std::shared_ptr<RemoteSession>> table;
    return table;
}

std::unique_ptr<const RemoteTransport> transportFor(RemoteSession::Proto proto,
                                                    const RemoteLogin& login) {
    switch (proto) {
    case RemoteSession::Proto::sftp:
        return std::make_unique<SftpTransport>(login);
    case RemoteSession::Proto::ftp:
        return std::make_unique<FtpTransport>(login);
    }
    return nullptr;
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

// The host, port and user are copied before the login is moved, and being const they can be read
// without the lock. The transport is built from m_login, which is declared before it and so is
// ready.
RemoteSession::RemoteSession(Proto proto, RemoteLogin login)
    : m_proto(proto)
    , m_host(login.host)
    , m_port(login.port)
    , m_user(login.user)
    , m_login(std::move(login))
    , m_transport(transportFor(proto, m_login)) {}

RemoteSession::~RemoteSession() = default;

namespace {
std::shared_ptr<const RemoteTransport>
batchOf(const std::shared_ptr<const RemoteTransport>& shared) {
    try {
        return shared->batch();
    } catch (const Error&) {
        // The operations then go one by one and report the fault themselves,
        // item by item.
        return nullptr;
    }
}
} // namespace

// Owns a client only if no enclosing batch on this thread serves the same session. In a recursive
// remove() the outermost batch therefore owns it and the inner ones borrow it.
RemoteSession::Batch::Batch(const RemoteSession& session)
    : m_session(&session)
    , m_outer(currentBatch) {
    m_owner = true;
    for (const Batch* batch = m_outer; batch && m_owner; batch = batch->m_outer)
        m_owner = batch->m_session != m_session;
    if (m_owner) {
        std::lock_guard guard(session.m_loginLock);
        m_generation = session.m_generation;
        m_transport = batchOf(session.m_transport);
    }
    currentBatch = this;
}

// Batches must end in the reverse order of their making, on the same thread, or currentBatch would
// point to one that is gone.
RemoteSession::Batch::~Batch() {
    currentBatch = m_outer;
}

RemoteSession::Batch* RemoteSession::owningBatch() const {
    for (Batch* batch = currentBatch; batch; batch = batch->m_outer)
        if (batch->m_session == this && batch->m_owner)
            return batch;
    return nullptr;
}

void RemoteSession::forgetUploadFolders() const {
    if (Batch* owner = owningBatch())
        owner->m_uploadFolders.clear();
}

QList<RemoteEntry> RemoteSession::uploadFolder(const QByteArray& folder, TaskContext& ctx) {
    Batch* const owner = owningBatch();
    if (owner) {
        const auto known = owner->m_uploadFolders.constFind(folder);
        if (known != owner->m_uploadFolders.cend())
            return *known;
    }
    QList<RemoteEntry> entries;
    try {
        entries = list(folder, ctx);
    } catch (const Error&) {
        // A folder we may write but not read (an FTP drop box) goes without.
    }
    // A failed listing is kept as an empty one, so this batch does not ask for the folder again
    // until the listings are forgotten.
    if (owner)
        owner->m_uploadFolders.insert(folder, entries);
    return entries;
}

// The caller gets shared ownership, so a running step keeps its transport alive even if
// renewPassword() swaps it meanwhile. An owning batch without a client falls back to the shared
// transport.
std::shared_ptr<const RemoteTransport> RemoteSession::transport() const {
    std::lock_guard guard(m_loginLock);
    for (Batch* batch = currentBatch; batch; batch = batch->m_outer) {
        if (batch->m_session != this || !batch->m_owner)
            continue;
        // A new password came since the batch began: its client still
        // carries the old one.
        if (batch->m_generation != m_generation) {
            batch->m_generation = m_generation;
            batch->m_transport = batchOf(m_transport);
        }
        if (batch->m_transport)
            return batch->m_transport;
        break;
    }
    return m_transport;
}

QString RemoteSession::password() const {
    std::lock_guard guard(m_loginLock);
    return m_login.password;
}

void RemoteSession::setPasswordSource(PasswordSource source) {
    m_passwordSource = std::move(source);
}

int RemoteSession::generation() const {
    std::lock_guard guard(m_loginLock);
    return m_generation;
}

// The caller passes the generation its refused step used. If two tasks are refused at generation
// 0, the first asks and raises it to 1; the second then sees 1 instead of 0 and returns true
// without asking. If the user gives up, the generation stays 0 and the second task asks in turn.
bool RemoteSession::renewPassword(int refusedGeneration) {
    if (!m_passwordSource.ask)
        return false;
    // Several tasks refused at once ask once: the others find the new
    // password when they get the lock.
    std::lock_guard asking(m_askLock);
    if (generation() != refusedGeneration)
        return true;
    std::optional<QString> answer;
    MainThread::call([&] { answer = m_passwordSource.ask(); });
    if (!answer)
        return false;
    // Works on a copy, so if validation or building the transport throws, the session keeps its
    // old login.
    RemoteLogin login;
    {
        std::lock_guard guard(m_loginLock);
        login = m_login;
    }
    login.password = *answer;
    // A password a tool would misread is refused like the first one was.
    login.validate();
    std::shared_ptr<const RemoteTransport> renewed = transportFor(m_proto, login);
    // Login, transport and generation change under one lock, so transport() cannot pair a new
    // generation with an old client.
    std::lock_guard guard(m_loginLock);
    m_login = std::move(login);
    m_transport = std::move(renewed);
    m_unconfirmed = answer;
    ++m_generation;
    return true;
}

void RemoteSession::announceAccepted() {
    std::optional<QString> accepted;
    {
        std::lock_guard guard(m_loginLock);
        // Taking the password out under the lock lets just one task announce it. The callback runs
        // after the lock is released, so it may call password(), which takes the same lock.
        accepted.swap(m_unconfirmed);
    }
    if (accepted && m_passwordSource.accepted)
        MainThread::call([&] { m_passwordSource.accepted(*accepted); });
}

std::shared_ptr<RemoteSession> RemoteSession::create(Proto proto, QString host, int port,
                                                     QString user, QString password) {
    RemoteLogin login{std::move(host), port, std::move(user), std::move(password)};
    // The constructor is private, so make_shared cannot be used. The shared_ptr is needed for
    // registerSession(), which calls shared_from_this().
    return std::shared_ptr<RemoteSession>(new RemoteSession(proto, std::move(login)));
}

void RemoteSession::validateLogin() const {
    std::lock_guard guard(m_loginLock);
    m_login.validate();
}

Location RemoteSession::url(const QByteArray& path) const {
    // A path without a leading slash gets one: "pub" becomes "/pub".
    const QByteArray absolute = path.startsWith('/') ? path : '/' + path;
    return Location::server(rawText(m_proto), m_user, m_host, m_port, absolute);
}

// The path and password are left out, so locations in different folders of one login find the same
// session.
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
    // Drops only the table's references; a task that still holds a session keeps it alive.
    sessionTable().clear();
    SftpTransport::endSharedConnections();
}

void RemoteSession::registerSession() {
    const std::shared_ptr<RemoteSession> self = shared_from_this();
    // The path given to url() does not matter, as key() ignores it. An earlier session with the
    // same key is replaced in the table.
    MainThread::call([self] { sessionTable().insert(key(self->url("/")), self); });
}

// Validation comes first, so a bad login never reaches the client. The transport is called
// directly, not through withLogin, so a refusal here is thrown without asking for another
// password. Only a login that worked enters the table.
QByteArray RemoteSession::connect(TaskContext& ctx) {
    validateLogin();
    const QByteArray start = transport()->connect(ctx);
    registerSession();
    return start;
}

QList<RemoteEntry> RemoteSession::list(const QByteArray& path, TaskContext& ctx) {
    return withLogin([&](const RemoteTransport& t) { return t.list(path, ctx); });
}

void RemoteSession::remove(const QByteArray& path, bool isDirectory, TaskContext& ctx) {
    const Batch batch(*this);
    forgetUploadFolders();
    ctx.checkCancelled();
    ctx.status(shown(path));
    if (isDirectory) {
        // The contents go before the folder itself: for a/b/c, first c, then b, then a. Each level
        // checks for a cancel before it starts, and what was removed by then stays removed.
        for (const RemoteEntry& entry : list(path, ctx))
            remove(PathNames::joined(path, entry.name), entry.isDirectory, ctx);
        withLogin([&](const RemoteTransport& t) { t.removeFolder(path, ctx); });
        return;
    }
    withLogin([&](const RemoteTransport& t) { t.removeFile(path, ctx); });
}

void RemoteSession::rename(const QByteArray& from, const QByteArray& to, TaskContext& ctx) {
    // Forgotten before the step runs, so old listings are gone even if the rename fails.
    forgetUploadFolders();
    withLogin([&](const RemoteTransport& t) { t.rename(from, to, ctx); });
}

void RemoteSession::makeDirectory(const QByteArray& path, TaskContext& ctx) {
    forgetUploadFolders();
    withLogin([&](const RemoteTransport& t) { t.makeFolder(path, ctx); });
}
