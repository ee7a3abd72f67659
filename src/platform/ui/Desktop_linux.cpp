#include "platform/ui/Desktop.h"

#include "base/Error.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QVariantMap>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");

QString launcherUri() {
    return QStringLiteral("application://") + QGuiApplication::desktopFileName() +
           QStringLiteral(".desktop");
}

// The object path the launcher signal is sent from, made from the application
// id the way D-Bus names objects ("io.github.x.Y" gives "/io/github/x/Y").
// Listeners match on the desktop entry in the signal, not on this path.
QString launcherObjectPath() {
    QString path;
    for (const QString& element : QGuiApplication::desktopFileName().split(QLatin1Char('.'))) {
        if (element.isEmpty())
            continue;
        path += QLatin1Char('/');
        for (const QChar c : element) {
            const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                 (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                 (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
            path += allowed ? c : QLatin1Char('_');
        }
    }
    return path.isEmpty() ? QStringLiteral("/") : path;
}

// The terminal program: $TERMINAL when it names one, else the Debian
// alternative x-terminal-emulator.
QByteArray terminalProgram() {
    const QString chosen = qEnvironmentVariable("TERMINAL").trimmed();
    for (const QString& name : {chosen, QStringLiteral("x-terminal-emulator")}) {
        if (name.isEmpty())
            continue;
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return QFile::encodeName(found);
    }
    // 127: what a shell answers for a program it cannot find.
    throw Error::wexlo(
        127,
        chosen.isEmpty()
            ? QStringLiteral("No terminal found. Set TERMINAL or install a terminal that "
                             "provides x-terminal-emulator.")
            : QStringLiteral("The terminal “%1” named in TERMINAL was not found.").arg(chosen));
}
} // namespace

namespace Desktop {

QStringList itemUris(const QList<Location>& items) {
    QStringList uris;
    for (const Location& item : items)
        uris << item.toUrl().toString(QUrl::FullyEncoded);
    return uris;
}

void reveal(const QList<Location>& items, const Location& fallbackFolder,
            std::function<bool(const QUrl&)> open, std::function<void()> failed) {
    if (!open)
        open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    const QUrl fallback = fallbackFolder.toUrl();
    const auto openFallback = [open, fallback, failed] {
        if (!open(fallback) && failed)
            failed();
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), fileManagerService,
        QStringLiteral("ShowItems"));
    call << itemUris(items) << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, openFallback] {
        watcher->deleteLater();
        if (watcher->isError())
            openFallback();
    });
}

void openTerminal(const QByteArray& folder, const QList<QByteArray>& command) {
    const QByteArray program = terminalProgram();
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0)
        throw Error::posix(errno, QString::fromLocal8Bit(folder));
    if (!S_ISDIR(info.st_mode))
        throw Error::posix(ENOTDIR, QString::fromLocal8Bit(folder));

    // Everything the child needs is ready before fork: between fork and exec
    // only async-signal-safe calls are allowed in a threaded program.
    QList<QByteArray> words{program};
    if (!command.isEmpty())
        words << QByteArray("-e") << command;
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The grandchild writes its errno here when it cannot start the terminal;
    // a successful exec closes the pipe with nothing written.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw Error::posix(errno, QStringLiteral("pipe"));
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        throw Error::posix(err, QStringLiteral("fork"));
    }
    if (child == 0) {
        // The grandchild runs the terminal in a session of its own, adopted by
        // init, so we neither wait for it nor leave a zombie behind.
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        int err = 0;
        if (::dup3(report[1], 3, O_CLOEXEC) < 0) {
            err = errno;
        } else {
            ::close_range(4, ~0U, 0);
            if (::chdir(folder.constData()) != 0)
                err = errno;
            else
                ::execv(argv[0], argv.data());
        }
        if (err == 0)
            err = errno;
        const ssize_t written = ::write(3, &err, sizeof err);
        (void)written;
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t got;
    while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == ssize_t(sizeof err))
        throw Error::posix(err, QStringLiteral("cannot start ") + QFile::decodeName(program));
}

void setLauncherCount(int count) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        launcherObjectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), qint64(count));
    properties.insert(QStringLiteral("count-visible"), count > 0);
    signal << launcherUri() << properties;
    bus.send(signal);
}
} // namespace Desktop
