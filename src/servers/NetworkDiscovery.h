#pragma once

#include "servers/Connection.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ServiceBrowser;

// File servers that announce themselves on the local network (DNS-SD), kept
// as a sorted live list with host and port once resolved. Main thread only:
// every event arrives on its event loop.
class NetworkDiscovery {
public:
    struct Server {
        QString name;
        Connection::Kind kind = Connection::Kind::sftp;
        // Without its final "."; absent until resolved.
        std::optional<QString> host;
        // The kind's default port until resolved.
        int port = 22;
        friend bool operator==(const Server&, const Server&) = default;
    };

    NetworkDiscovery();
    ~NetworkDiscovery();
    NetworkDiscovery(const NetworkDiscovery&) = delete;
    NetworkDiscovery& operator=(const NetworkDiscovery&) = delete;

    // The service types browsed, in this order, and the kind each stands for.
    static const QList<std::pair<QString, Connection::Kind>>& serviceTypes();
    static inline const QString domain = QStringLiteral("local.");
    static std::optional<Connection::Kind> kindOf(const QString& serviceType);
    // By lower-cased name (code point order, not locale), then by kind's raw text.
    static bool sortsBefore(const Server& a, const Server& b);

    void start();
    // Ends browsing and pending lookups; the list and failure stay.
    void stop();

    const QList<Server>& servers() const { return m_servers; }
    const std::optional<QString>& failure() const { return m_failure; }
    // Called after every visible change.
    std::function<void()> onChange = [] {};

    // The browsing events (normally from the service browser).
    void serviceFound(const QString& name, const QString& type, bool moreComing);
    void serviceRemoved(const QString& name, const QString& type, bool moreComing);
    void serviceResolved(const QString& name, const QString& type, const QString& host, int port);
    void searchFailed(int code);

private:
    QList<Server> m_servers;
    std::optional<QString> m_failure;
    std::unique_ptr<ServiceBrowser> m_browser;
};
