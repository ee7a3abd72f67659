#include "servers/RemoteSession.h"

#include "base/PathNames.h"
#include "files/DirectoryReader.h"
#include "files/FolderCreation.h"
#include "jobs/MainThread.h"
#include "platform/Quarantine.h"
#include "servers/FtpTransport.h"

#include "base/UniqueFd.h"
#include "servers/RemoteListing.h"
#include "servers/RemoteProgressTimer.h"
#include "servers/SftpTransport.h"
#include "tasks/TaskContext.h"

#include <QHash>
#include <QUrl>

#include <numeric>
#include <type_traits>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

QString shown(const QByteArray& path) {
    return QString::fromUtf8(path);
}

// The names in a local folder that an upload walks into. Not following a
// link: the folder was seen as a folder, not as a link to one.
QList<QByteArray> localNames(const QByteArray& folder) {
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        throw Error::posix(errno, shown(folder));
    return readDirectoryNames(fd.get());
}

// What a local folder tree holds, for an upload as one recursive put.
struct LocalTree {
    qint64 bytes = 0;
    // Links, which a recursive put leaves out: each is put on its own, as
    // the walk does, which sends what it leads to.
    QList<QByteArray> linkSources;
    QList<QByteArray> linkTargets;
    QList<qint64> linkSizes;
    // Whether the tree goes as one put: small files only (a large one is
    // sent alone, with its progress shown), not too much in all (the
    // progress moves once the put is done), nothing the put cannot send.
    bool whole = true;
};

// The most a tree sent as one put may hold, and the deepest it may be (the
// client's own limit).
constexpr qint64 wholeTreeBytes = 64 << 20;
constexpr int wholeTreeDepth = 60;

void scanLocalTree(const QByteArray& folder, const QByteArray& path, int depth, qint64 largeFile,
                   LocalTree& tree) {
    if (depth > wholeTreeDepth) {
        tree.whole = false;
        return;
    }
    for (const QByteArray& name : localNames(folder)) {
        if (!tree.whole)
            return;
        const QByteArray from = PathNames::joined(folder, name);
        struct stat st {};
        if (::lstat(from.constData(), &st) != 0)
            continue; // vanished since the folder was read
        if (S_ISDIR(st.st_mode)) {
            scanLocalTree(from, PathNames::joined(path, name), depth + 1, largeFile, tree);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            if (::stat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
                tree.whole = false;
                return;
            }
            tree.linkSources.append(from);
            tree.linkTargets.append(PathNames::joined(path, name));
            tree.linkSizes.append(st.st_size);
        } else if (!S_ISREG(st.st_mode)) {
            tree.whole = false;
            return;
        }
        tree.bytes += st.st_size;
        if (st.st_size >= largeFile || tree.bytes > wholeTreeBytes)
            tree.whole = false;
    }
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

RemoteSession::Batch::~Batch() {
    currentBatch = m_outer;
}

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
    RemoteLogin login;
    {
        std::lock_guard guard(m_loginLock);
        login = m_login;
    }
    login.password = *answer;
    // A password a tool would misread is refused like the first one was.
    login.validate();
    std::shared_ptr<const RemoteTransport> renewed = transportFor(m_proto, login);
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
        accepted.swap(m_unconfirmed);
    }
    if (accepted && m_passwordSource.accepted)
        MainThread::call([&] { m_passwordSource.accepted(*accepted); });
}

template <typename Step>
auto RemoteSession::withLogin(Step step) -> decltype(step(std::declval<const RemoteTransport&>())) {
    for (;;) {
        const int used = generation();
        const std::shared_ptr<const RemoteTransport> through = transport();
        try {
            if constexpr (std::is_void_v<decltype(step(*through))>) {
                step(*through);
                announceAccepted();
                return;
            } else {
                auto result = step(*through);
                announceAccepted();
                return result;
            }
        } catch (const Error& e) {
            if (!isLoginFailure(e) || !renewPassword(used))
                throw;
        }
    }
}

std::shared_ptr<RemoteSession> RemoteSession::create(Proto proto, QString host, int port,
                                                     QString user, QString password) {
    RemoteLogin login{std::move(host), port, std::move(user), std::move(password)};
    return std::shared_ptr<RemoteSession>(new RemoteSession(proto, std::move(login)));
}

void RemoteSession::validateLogin() const {
    std::lock_guard guard(m_loginLock);
    m_login.validate();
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
    SftpTransport::endSharedConnections();
}

void RemoteSession::registerSession() {
    const std::shared_ptr<RemoteSession> self = shared_from_this();
    MainThread::call([self] { sessionTable().insert(key(self->url("/")), self); });
}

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
    ctx.checkCancelled();
    ctx.status(shown(path));
    if (isDirectory) {
        for (const RemoteEntry& entry : list(path, ctx))
            remove(PathNames::joined(path, entry.name), entry.isDirectory, ctx);
        withLogin([&](const RemoteTransport& t) { t.removeFolder(path, ctx); });
        return;
    }
    withLogin([&](const RemoteTransport& t) { t.removeFile(path, ctx); });
}

void RemoteSession::rename(const QByteArray& from, const QByteArray& to, TaskContext& ctx) {
    withLogin([&](const RemoteTransport& t) { t.rename(from, to, ctx); });
}

void RemoteSession::makeDirectory(const QByteArray& path, TaskContext& ctx) {
    withLogin([&](const RemoteTransport& t) { t.makeFolder(path, ctx); });
}

void RemoteSession::download(const QByteArray& path, bool isDirectory,
                             const QByteArray& localTarget, TaskContext& ctx,
                             const StagedTree::OnConflict& onConflict) {
    const Batch batch(*this);
    ctx.checkCancelled();
    ctx.status(shown(path));
    if (!isDirectory) {
        downloadFile(path, localTarget, ctx, onConflict);
        return;
    }
    try {
        FolderCreation::makeFolders(localTarget);
    } catch (const Error& e) {
        if (e.domain() != Error::posixDomain)
            throw;
        throw Error::posix(e.code(), shown(localTarget));
    }
    const QByteArray base = PathNames::standardized(localTarget);
    if (!transport()->getsTrees() || !downloadStaged(path, base, ctx, onConflict))
        downloadWalking(path, base, ctx, onConflict);
}

QList<StagedTree::Node> RemoteSession::listTree(const QByteArray& path, const QByteArray& relative,
                                                TaskContext& ctx,
                                                QList<RemoteTransport::FileCopy>& links) {
    QList<StagedTree::Node> nodes;
    for (const RemoteEntry& entry : list(path, ctx)) {
        // The listing already leaves such names out; a name that still got
        // through must not lead the download out of its target.
        if (!RemoteListing::isSafeName(entry.name))
            throw Error::wexlo(Error::unsafeName,
                               QStringLiteral("The server sent an unsafe file name: ") +
                                   shown(entry.name));
        StagedTree::Node node{entry.name, entry.isDirectory, entry.size, {}};
        const QByteArray from = PathNames::joined(path, entry.name);
        const QByteArray below = relative + '/' + entry.name;
        // A tree get leaves links out; a get of each fetches what it leads
        // to, as the walk does.
        if (entry.isSymlink)
            links.append({from, below});
        else if (entry.isDirectory)
            node.children = listTree(from, below, ctx, links);
        nodes.append(node);
    }
    return nodes;
}

bool RemoteSession::downloadStaged(const QByteArray& path, const QByteArray& localTarget,
                                   TaskContext& ctx, const StagedTree::OnConflict& onConflict) {
    QList<RemoteTransport::FileCopy> links;
    QList<StagedTree::Node> listing;
    std::optional<StagedTree> staged;
    const qint64 base = ctx.progress.snapshot().bytesDone;
    try {
        listing = listTree(path, {}, ctx, links);
        staged.emplace(localTarget);
        RemoteProgressTimer timer(ctx.progress, staged->root(), base);
        withLogin([&](const RemoteTransport& t) { t.getTree(path, staged->root(), ctx); });
        timer.stop();
        for (RemoteTransport::FileCopy& link : links)
            link.localPath = staged->root() + link.localPath;
        if (!links.isEmpty())
            withLogin([&](const RemoteTransport& t) {
                t.getEach(links, ctx, [](qsizetype, const Error* error) {
                    if (error)
                        throw *error;
                });
            });
    } catch (const Error& e) {
        // Which item failed, and whether the others are whole, the walk
        // finds out item by item, keeping what came before it (a server
        // refusing a file and one refusing the login can read alike). A
        // local failure is the download's own.
        if (e.domain() == Error::posixDomain)
            throw;
        ctx.progress.setBytesDone(base);
        return false;
    }
    const qint64 bytes = staged->settle(
        listing, onConflict,
        [&](const QByteArray& file, const QByteArray& relative) {
            // The mark is a courtesy to the desktop: a file system that
            // refuses it still gets the file.
            Quarantine::write(file, url(PathNames::joined(path, relative))
                                        .toUrl()
                                        .toString(QUrl::FullyEncoded)
                                        .toUtf8());
        },
        ctx);
    ctx.progress.setBytesDone(base + bytes);
    return true;
}

void RemoteSession::downloadWalking(const QByteArray& path, const QByteArray& base,
                                    TaskContext& ctx, const StagedTree::OnConflict& onConflict) {
    // Small files go to the transport together, so that the next is under
    // way while one ends; a large one goes alone, with its progress shown
    // as it grows.
    QList<FileCopy> small;
    const auto copySmall = [&] {
        downloadFiles(small, ctx, onConflict);
        small.clear();
    };
    for (const RemoteEntry& entry : list(path, ctx)) {
        if (!RemoteListing::isSafeName(entry.name))
            throw Error::wexlo(Error::unsafeName,
                               QStringLiteral("The server sent an unsafe file name: ") +
                                   shown(entry.name));
        const QByteArray from = PathNames::joined(path, entry.name);
        const QByteArray to = PathNames::joined(base, entry.name);
        if (!entry.isDirectory && entry.size < largeFileSize) {
            small.append({from, to});
            continue;
        }
        copySmall();
        if (!entry.isDirectory) {
            downloadFile(from, to, ctx, onConflict);
            continue;
        }
        try {
            FolderCreation::makeFolders(to);
        } catch (const Error& e) {
            if (e.domain() != Error::posixDomain)
                throw;
            throw Error::posix(e.code(), shown(to));
        }
        downloadWalking(from, to, ctx, onConflict);
    }
    copySmall();
}

void RemoteSession::arrived(const QByteArray& path, const QByteArray& temporary,
                            const QByteArray& localTarget, qint64 base, TaskContext& ctx,
                            const StagedTree::OnConflict& onConflict) const {
    if (const auto size = sizeOf(temporary))
        ctx.progress.setBytesDone(base + *size);
    // The mark is a courtesy to the desktop: a file system that refuses it
    // still gets the file.
    Quarantine::write(temporary, url(path).toUrl().toString(QUrl::FullyEncoded).toUtf8());
    if (onConflict) {
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, localTarget.constData(),
                        RENAME_NOREPLACE) == 0)
            return;
        if (errno != EEXIST)
            throw Error::posix(errno);
        if (onConflict(localTarget) == StagedTree::Answer::skip) {
            ::unlink(temporary.constData());
            return;
        }
    }
    if (::rename(temporary.constData(), localTarget.constData()) != 0)
        throw Error::posix(errno);
}

void RemoteSession::downloadFiles(const QList<FileCopy>& files, TaskContext& ctx,
                                  const StagedTree::OnConflict& onConflict) {
    if (files.isEmpty())
        return;
    qsizetype next = 0; // the first file not yet in place
    // Each file's temporary name, kept: a cleanup that made the names anew
    // would miss the files the client left.
    QByteArrayList temporaries;
    for (const FileCopy& file : files)
        temporaries.append(PathNames::partialName(file.to));
    try {
        withLogin([&](const RemoteTransport& t) {
            const qsizetype first = next;
            QList<RemoteTransport::FileCopy> gets;
            for (qsizetype i = first; i < files.size(); ++i)
                gets.append({files[i].from, temporaries[i]});
            t.getEach(gets, ctx, [&](qsizetype i, const Error* error) {
                // The first failure ends the folder, as it would one by one.
                if (error)
                    throw *error;
                const FileCopy& file = files[first + i];
                ctx.status(shown(file.from));
                arrived(file.from, gets[i].localPath, file.to, ctx.progress.snapshot().bytesDone,
                        ctx, onConflict);
                next = first + i + 1;
            });
        });
    } catch (...) {
        for (qsizetype i = next; i < files.size(); ++i)
            ::unlink(temporaries[i].constData());
        throw;
    }
}

void RemoteSession::downloadFile(const QByteArray& path, const QByteArray& localTarget,
                                 TaskContext& ctx, const StagedTree::OnConflict& onConflict) {
    const QByteArray temporary = PathNames::partialName(localTarget);
    const qint64 base = ctx.progress.snapshot().bytesDone;
    RemoteProgressTimer timer(ctx.progress, temporary, base);
    try {
        withLogin([&](const RemoteTransport& t) { t.get(path, temporary, ctx); });
        timer.stop();
        arrived(path, temporary, localTarget, base, ctx, onConflict);
    } catch (...) {
        timer.stop();
        ::unlink(temporary.constData());
        throw;
    }
}

void RemoteSession::upload(const QByteArray& localPath, const QByteArray& path, TaskContext& ctx) {
    const Batch batch(*this);
    ctx.checkCancelled();
    ctx.status(shown(localPath));
    struct stat st {};
    if (::lstat(localPath.constData(), &st) != 0)
        return; // vanished since it was chosen
    if (!S_ISDIR(st.st_mode)) {
        withLogin([&](const RemoteTransport& t) { t.put(localPath, path, ctx); });
        ctx.progress.setBytesDone(ctx.progress.snapshot().bytesDone + st.st_size);
        return;
    }
    // The folders already there, which a file of the same name must not be
    // put into (a put onto a folder's name lands inside it).
    QList<QByteArray> folders;
    try {
        withLogin([&](const RemoteTransport& t) { t.makeFolder(path, ctx); });
    } catch (const Error& e) {
        // A folder already there is merged into; any other refusal stops the
        // upload here instead of failing once for every item inside.
        if (!e.isPosix(EEXIST))
            throw;
        for (const RemoteEntry& entry : list(path, ctx))
            if (entry.isDirectory)
                folders.append(entry.name);
    }
    ctx.checkCancelled();
    if (transport()->putsTrees() && uploadWhole(localPath, path, ctx))
        return;
    // The files go to the transport together, so that the next is under way
    // while one ends; each folder is made before what is inside it.
    QList<FileCopy> files;
    QList<qint64> sizes;
    const auto copyFiles = [&] {
        uploadFiles(files, sizes, ctx);
        files.clear();
        sizes.clear();
    };
    for (const QByteArray& name : localNames(localPath)) {
        const QByteArray from = PathNames::joined(localPath, name);
        const QByteArray to = PathNames::joined(path, name);
        struct stat entry {};
        if (::lstat(from.constData(), &entry) != 0)
            continue; // vanished since the folder was read
        if (!S_ISDIR(entry.st_mode)) {
            if (folders.contains(name)) {
                copyFiles();
                throw Error::posix(EISDIR, shown(to));
            }
            files.append({from, to});
            sizes.append(entry.st_size);
            continue;
        }
        copyFiles();
        upload(from, to, ctx);
    }
    copyFiles();
}

bool RemoteSession::uploadWhole(const QByteArray& localPath, const QByteArray& path,
                                TaskContext& ctx) {
    LocalTree tree;
    scanLocalTree(localPath, path, 0, largeFileSize, tree);
    if (!tree.whole)
        return false;
    try {
        withLogin([&](const RemoteTransport& t) { t.putTree(localPath, path, ctx); });
    } catch (const Error& e) {
        // Which file failed the walk finds out file by file, stopping there
        // as it does; a local failure is the upload's own.
        if (e.domain() == Error::posixDomain)
            throw;
        return false;
    }
    const qint64 links = std::accumulate(tree.linkSizes.cbegin(), tree.linkSizes.cend(), qint64(0));
    ctx.progress.setBytesDone(ctx.progress.snapshot().bytesDone + tree.bytes - links);
    QList<FileCopy> files;
    for (qsizetype i = 0; i < tree.linkSources.size(); ++i)
        files.append({tree.linkSources[i], tree.linkTargets[i]});
    uploadFiles(files, tree.linkSizes, ctx);
    return true;
}

void RemoteSession::uploadFiles(const QList<FileCopy>& files, const QList<qint64>& sizes,
                                TaskContext& ctx) {
    if (files.isEmpty())
        return;
    qsizetype next = 0; // the first file not yet sent
    withLogin([&](const RemoteTransport& t) {
        const qsizetype first = next;
        QList<RemoteTransport::FileCopy> puts;
        for (qsizetype i = first; i < files.size(); ++i)
            puts.append({files[i].to, files[i].from});
        t.putEach(puts, ctx, [&](qsizetype i, const Error* error) {
            // The first failure ends the folder, as it would one by one.
            if (error)
                throw *error;
            ctx.status(shown(files[first + i].from));
            ctx.progress.setBytesDone(ctx.progress.snapshot().bytesDone + sizes[first + i]);
            next = first + i + 1;
        });
    });
}
