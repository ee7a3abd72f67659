#pragma once

#include <QByteArray>
#include <QProcess>

// A session bus of the test's own (dbus-daemon on a socket in the test's
// temporary folder), made the process's session bus. Start it before anything
// touches QDBusConnection::sessionBus().
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QByteArray& address() const { return m_address; }

private:
    QProcess m_daemon;
    QByteArray m_address;
};
