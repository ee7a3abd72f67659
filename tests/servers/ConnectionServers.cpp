/*
 * Reads a test server's settings from its server.env file into a map, and copies the bus-related
 * ones into this process's environment.
 */
#include "ConnectionServers.h"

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
        // At least one character must precede the first '=', so blank lines and "=x" are dropped,
        // while "A=b=c" gives key A the value "b=c".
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
        if (!value.isEmpty())
            setenv(key, value.toUtf8().constData(), 1);
    }
}

} // namespace ConnectionServers
