#include "archives/Archiver.h"

#include "archives/StagingFolder.h"
#include "base/PathNames.h"
#include "base/UniqueFd.h"
#include "files/FolderChain.h"
#include "files/InstanceFolder.h"
#include "files/StaleTemporaries.h"
#include "jobs/MainThread.h"
#include "platform/Quarantine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray systemTar = "/usr/bin/bsdtar";
const QByteArray systemSevenZip = "/usr/bin/7zz";
const QByteArray archiveFolderName = "wexlo-archive";

// Both tools convert names between the archive's character set and the
// locale's; in the plain C locale they refuse every name that is not ASCII.
// C.UTF-8 keeps their messages in English, which the password detection
// below reads.
const TaskContext::Environment toolEnvironment = {{"LC_ALL", "C.UTF-8"}};

std::mutex sevenZipLock;
std::optional<std::optional<QByteArray>> sevenZipOverride;

bool endsWithAny(const QByteArray& lowerName, const QByteArrayList& suffixes) {
    for (const QByteArray& suffix : suffixes)
        if (lowerName.endsWith(suffix))
            return true;
    return false;
}

void requireTool(const QByteArray& tool, const char* package) {
    if (::access(tool.constData(), X_OK) != 0)
        throw Error(Error::posixDomain, ENOENT,
                    QString::fromUtf8(tool) +
                        QStringLiteral(" is missing: install the Debian package ") +
                        QString::fromUtf8(package) + QLatin1Char('.'));
}

bool isPasswordFailure(const Error& e) {
    // bsdtar says "Incorrect passphrase" for a wrong --passphrase and "Too
    // many incorrect passphrases" when the one read from standard input was
    // wrong; 7zz says "Wrong password" in either case.
    // The classic zip encryption checks a password against one byte only, so
    // about one wrong password in 256 gets past it and bsdtar then reports
    // the garbage it decrypted as a bad CRC; having asked for a passphrase
    // shows the entry was encrypted, so that too is a wrong password.
    const QString& text = e.description();
    return e.domain() == Error::wexloDomain &&
           (text.contains(QLatin1String("incorrect passphrase"), Qt::CaseInsensitive) ||
            text.contains(QLatin1String("Wrong password")) ||
            (text.contains(QLatin1String("Enter passphrase")) &&
             text.contains(QLatin1String("bad CRC"))));
}

// The format and compression bsdtar's -a would choose for the name: the
// file it writes is the partial one, whose name ends in ".partial".
QByteArrayList formatArguments(const QByteArray& lowerName) {
    struct Row {
        const char* suffix;
        QByteArrayList arguments;
    };
    static const Row rows[] = {
        {".zip", {"--format", "zip"}},
        {".7z", {"--format", "7zip"}},
        {".tar.gz", {"--format", "paxr", "-z"}},
        {".tgz", {"--format", "paxr", "-z"}},
        {".tar.bz2", {"--format", "paxr", "-j"}},
        {".tar.xz", {"--format", "paxr", "-J"}},
    };
    for (const Row& row : rows)
        if (lowerName.endsWith(row.suffix))
            return row.arguments;
    // Restricted pax: bsdtar's choice for ".tar" and for any name it does not know.
    return {"--format", "paxr"};
}

// The first of `names` in `folder`, or of the items below them, whose name is
// not valid UTF-8, as a path relative to `folder`. Links are not followed,
// as the tool does not follow them either.
std::optional<QByteArray> firstNameNotUtf8(const QByteArray& folder, const QByteArrayList& names,
                                           TaskContext& context) {
    UniqueFd folderFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid())
        return std::nullopt; // the tool reports it
    struct Found {
        QByteArray path;
    };
    try {
        FolderChain::walk(folderFd.get(), names, [&context](const FolderChain::Entry& entry) {
            context.checkCancelled();
            if (!entry.name.isValidUtf8())
                throw Found{entry.path};
        });
    } catch (const Found& found) {
        return found.path;
    } catch (const Error&) {
        // A tree that changed under the walk: the tool meets what is there now.
    }
    return std::nullopt;
}

// The archive being written: ".NAME.XXXXXXXX.partial" next to it, made
// here rather than by the tool so that it is locked (flock LOCK_EX) for as
// long as the pack runs; the stale-temporary cleaning of any instance then
// leaves it alone, and removes it once a killed run has let go of it.
class PartialArchive {
public:
    explicit PartialArchive(const QByteArray& destination) {
        for (int attempt = 0;; ++attempt) {
            m_path = PathNames::partialName(destination);
            m_fd = UniqueFd(::open(m_path.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (m_fd.valid())
                break;
            // Someone else's file at the random name: draw another.
            if (errno != EEXIST || attempt == 3)
                throw Error::posix(errno, QString::fromUtf8(destination));
        }
        ::flock(m_fd.get(), LOCK_EX);
    }

    const QByteArray& path() const { return m_path; }

private:
    QByteArray m_path;
    UniqueFd m_fd;
};

QString passwordText(Archiver::PasswordError::Kind kind) {
    switch (kind) {
    case Archiver::PasswordError::required:
        return QStringLiteral("The archive is password-protected.");
    case Archiver::PasswordError::wrong:
        return QStringLiteral("The password is wrong.");
    case Archiver::PasswordError::notGiven:
        break;
    }
    return QStringLiteral("No password was given.");
}

QByteArray markToApply;

int markOne(const char* path, const struct stat*, int, struct FTW* ftw) {
    if (ftw->level > 0)
        Quarantine::write(QByteArray(path), markToApply);
    return 0;
}

} // namespace

Archiver::PasswordError::PasswordError(Kind kind)
    : Error(domainName, int(kind), passwordText(kind))
    , m_kind(kind) {}

const QByteArrayList& Archiver::writableExtensions() {
    static const QByteArrayList list = {".zip",    ".tar.gz", ".tgz", ".tar.bz2",
                                        ".tar.xz", ".7z",     ".tar"};
    return list;
}

const QByteArrayList& Archiver::readableExtensions() {
    static const QByteArrayList list =
        writableExtensions() + QByteArrayList{".tbz2", ".txz",  ".rar",     ".cab", ".iso",
                                              ".jar",  ".cpio", ".tar.zst", ".xar", ".pkg"};
    return list;
}

bool Archiver::isArchive(const QByteArray& name) {
    return endsWithAny(name.toLower(), readableExtensions());
}

bool Archiver::isBrowsable(const QByteArray& name) {
    static const QByteArrayList notBrowsable = {".iso", ".pkg", ".jar", ".xar"};
    return isArchive(name) && !endsWithAny(name.toLower(), notBrowsable);
}

QByteArray Archiver::tarTool() {
    return systemTar;
}

std::optional<QByteArray> Archiver::sevenZipTool() {
    {
        std::lock_guard guard(sevenZipLock);
        if (sevenZipOverride)
            return *sevenZipOverride;
    }
    static const std::optional<QByteArray> located = []() -> std::optional<QByteArray> {
        if (QCoreApplication::instance()) {
            const QByteArray bundled =
                QFile::encodeName(QCoreApplication::applicationDirPath()) + "/7zz";
            if (::access(bundled.constData(), X_OK) == 0)
                return bundled;
        }
        if (::access(systemSevenZip.constData(), X_OK) == 0)
            return systemSevenZip;
        return std::nullopt;
    }();
    return located;
}

void Archiver::overrideSevenZipTool(const std::optional<QByteArray>& tool) {
    std::lock_guard guard(sevenZipLock);
    sevenZipOverride = tool;
}

void Archiver::clearSevenZipOverride() {
    std::lock_guard guard(sevenZipLock);
    sevenZipOverride.reset();
}

void Archiver::pack(const QByteArrayList& names, const Location& in, const Location& to,
                    TaskContext& context) {
    context.status(to.displayPath());
    requireTool(tarTool(), "libarchive-tools");
    const QByteArray lowerName = to.lastComponent().toLower();
    TaskContext::Environment environment = toolEnvironment;
    const bool zip = lowerName.endsWith(".zip");
    const bool sevenZip = lowerName.endsWith(".7z");
    // In a UTF-8 locale the zip writer marks every name as UTF-8, even one
    // that is not, and no reader takes such an archive back; the 7z format
    // keeps names in UTF-16, where bytes that are not UTF-8 become U+FFFD.
    if (zip || sevenZip) {
        if (const std::optional<QByteArray> odd = firstNameNotUtf8(in.path(), names, context)) {
            if (sevenZip)
                throw Error::wexlo(Error::nameNotStorable,
                                   QStringLiteral("\u201C") + in.appending(*odd).displayPath() +
                                       QStringLiteral("\u201D cannot be packed into a 7z "
                                                      "archive: its name is not valid UTF-8."));
            // In the C locale the zip writer converts nothing and sets no
            // UTF-8 mark: every name is stored as its bytes, which an unpack
            // gives back as they were.
            environment.insert("LC_ALL", "C");
        }
    }
    PartialArchive partial(to.path());
    QByteArrayList arguments =
        formatArguments(lowerName) + QByteArrayList{"-c", "-f", partial.path(), "-C", in.path()};
    // "./" keeps a name that begins with "-" from being read as an option.
    for (const QByteArray& name : names)
        arguments.append("./" + name);
    // Nothing to switch off for metadata side files: bsdtar on Linux writes none.
    try {
        context.run(tarTool(), arguments, environment);
        if (::rename(partial.path().constData(), to.path().constData()) != 0)
            throw Error::posix(errno);
    } catch (...) {
        ::unlink(partial.path().constData());
        throw;
    }
}

void Archiver::unpack(const Location& archive, const Location& into,
                      const std::optional<QString>& password, TaskContext& context) {
    context.status(archive.displayPath());
    const QString sent = password && !password->isEmpty() ? *password
                                                          : QStringLiteral("no password given ") +
                                                                QUuid::createUuid().toString();
    const QByteArray input = sent.toUtf8() + '\n';

    const QByteArray lowerName = archive.lastComponent().toLower();
    const std::optional<QByteArray> sevenZip = sevenZipTool();
    const bool useSevenZip = sevenZip && (lowerName.endsWith(".7z") || lowerName.endsWith(".rar"));
    if (!useSevenZip)
        requireTool(tarTool(), "libarchive-tools");

    // Leftovers of a killed unpack into the same folder go first.
    StaleTemporaries::removeIn(into.path());
    StagingFolder staging(into.path());
    try {
        if (useSevenZip)
            context.run(*sevenZip,
                        {"x", "-y", "-bso0", "-bsp0", "-o" + staging.path(), "--", archive.path()},
                        toolEnvironment, {}, input);
        else
            context.run(tarTool(), {"-x", "-f", archive.path(), "-C", staging.path()},
                        toolEnvironment, {}, input);
    } catch (const Error& e) {
        if (isPasswordFailure(e))
            throw PasswordError(password ? PasswordError::wrong : PasswordError::required);
        throw;
    }
    if (useSevenZip)
        staging.restoreAbsoluteLinks();
    inheritQuarantine(archive, Location::local(staging.path()));
    staging.moveContentsIntoDestination();
}

void Archiver::unpack(const Location& archive, const Location& into,
                      std::optional<QString>& password, const Ask& ask, TaskContext& context) {
    std::optional<QString> attempt = password;
    bool asked = false;
    for (;;) {
        try {
            unpack(archive, into, attempt, context);
            password = attempt;
            return;
        } catch (const PasswordError&) {
            context.checkCancelled();
        }
        std::optional<QString> answer;
        MainThread::call([&] { answer = ask(asked); });
        asked = true;
        if (!answer)
            throw PasswordError(PasswordError::notGiven);
        attempt = answer;
    }
}

void Archiver::inheritQuarantine(const Location& from, const Location& into) {
    const QByteArray mark = Quarantine::read(from.path());
    if (mark.isEmpty())
        return;
    // nftw takes a plain function; the walk is short and serialised.
    static std::mutex walkLock;
    std::lock_guard guard(walkLock);
    markToApply = mark;
    ::nftw(into.path().constData(), markOne, 32, FTW_PHYS);
    markToApply.clear();
}

QByteArray Archiver::temporaryFolder() {
    return InstanceFolder::current()->path() + '/' + archiveFolderName;
}

void Archiver::cleanTemporaryFolders() {
    try {
        InstanceFolder::removeAbandoned(InstanceFolder::userFolder());
    } catch (const Error&) {
        // A refused user folder holds nothing of ours to clean.
    }
    if (const std::shared_ptr<InstanceFolder> own = InstanceFolder::currentIfMade())
        own->removeEntry(archiveFolderName);
}
