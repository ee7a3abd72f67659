/*
 * Connects tests to servers set up outside the process. It reads the settings a server left in its
 * server.env, copies bus settings into this process's environment, and announces services through
 * avahi-publish for as long as an Announcements object lives.
 */
#include "ConnectionServers.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>

namespace ConnectionServers {

std::optional<State> state(const char* name) {
    QFile file(
        QStringLiteral(QUORVANE_CONNECTION_SERVERS "/%1/server.env").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    State values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // The cut is at the first equals sign, so a value may contain more of them. Lines with no
        // sign or no key are skipped.
        if (equals > 0)
            values.values.insert(QString::fromUtf8(line.left(equals)),
                                 QString::fromUtf8(line.mid(equals + 1)));
    }
    return values;
}

void useSessionOf(const State& state) {
    for (const char* key :
         {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DBUS_SYSTEM_BUS_ADDRESS"}) {
        const QString value = state[key];
        // A missing or empty value leaves the variable as it was.
        if (!value.isEmpty())
            setenv(key, value.toUtf8().constData(), 1);
    }
}

std::unique_ptr<QProcess> publish(const QString& name, const char* type, int port) {
    auto process = std::make_unique<QProcess>();
    // The service stays announced only while this process runs, so the caller must keep it.
    process->start(QStringLiteral("/usr/bin/avahi-publish"),
                   {QStringLiteral("-s"), name, QLatin1String(type), QString::number(port)});
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
}

// The process id keeps the names of simultaneous test runs apart.
Announcements::Announcements()
    : files(QStringLiteral("Files %1").arg(QCoreApplication::applicationPid()))
    , shell(QStringLiteral("Shell %1").arg(QCoreApplication::applicationPid()))
    , filesService(publish(files, "_smb._tcp", 1445))
    , shellService(publish(shell, "_sftp-ssh._tcp", 2222)) {}

Announcements::~Announcements() {
    for (QProcess* process : {filesService.get(), shellService.get()}) {
        process->terminate();
        process->waitForFinished(10000);
    }
}

} // namespace ConnectionServers
