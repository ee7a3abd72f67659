/*
 * Runs a dbus-daemon as a child process, reads the address it prints on standard output and
 * exports it as DBUS_SESSION_BUS_ADDRESS; destruction terminates the daemon.
 */
#include "PrivateBus.h"

#include <cstdlib>
#include <stdexcept>

PrivateBus::PrivateBus() {
    m_daemon.setProgram(QStringLiteral("/usr/bin/dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000))
        throw std::runtime_error("dbus-daemon did not start");
    // Output can arrive in pieces, so reading waits for a complete line.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(10000))
            throw std::runtime_error("dbus-daemon printed no address");
    }
    m_address = m_daemon.readLine().trimmed();
    setenv("DBUS_SESSION_BUS_ADDRESS", m_address.constData(), 1);
}

PrivateBus::~PrivateBus() {
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}
