/*
 * Turns browse events into a sorted list of servers, in which a name and a kind together identify
 * a row. start() builds the browser and ties its callbacks to the handlers below. A found service
 * is listed at once without a host and a lookup is requested, whose answer fills in host and port
 * later. The service handlers first map the type to a kind and ignore types that have none. After
 * a change, onChange tells the owner to read the list again.
 */
#include "servers/NetworkDiscovery.h"

#include "platform/ServiceBrowser.h"

#include <algorithm>

namespace {
constexpr int resolveTimeoutMs = 5000;
}

NetworkDiscovery::NetworkDiscovery() = default;

NetworkDiscovery::~NetworkDiscovery() = default;

const QList<std::pair<QString, Connection::Kind>>& NetworkDiscovery::serviceTypes() {
    static const QList<std::pair<QString, Connection::Kind>> types{
        {QStringLiteral("_smb._tcp."), Connection::Kind::smb},
        {QStringLiteral("_sftp-ssh._tcp."), Connection::Kind::sftp},
        {QStringLiteral("_ssh._tcp."), Connection::Kind::sftp},
        {QStringLiteral("_ftp._tcp."), Connection::Kind::ftp},
    };
    return types;
}

std::optional<Connection::Kind> NetworkDiscovery::kindOf(const QString& serviceType) {
    for (const auto& [type, kind] : serviceTypes()) {
        // A prefix match, so "_ssh._tcp.local." still maps to SFTP. "_sftp-ssh._tcp." does not
        // begin with "_ssh._tcp.", so these two cannot be mistaken for each other.
        if (serviceType.startsWith(type))
            return kind;
    }
    return std::nullopt;
}

bool NetworkDiscovery::sortsBefore(const Server& a, const Server& b) {
    // Compared as code points: UTF-16 order would put characters beyond
    // U+FFFF before U+E000..U+FFFF.
    const QList<uint> left = a.name.toLower().toUcs4();
    const QList<uint> right = b.name.toLower().toUcs4();
    if (left != right)
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
    return Connection::rawText(a.kind) < Connection::rawText(b.kind);
}

void NetworkDiscovery::start() {
    // Built on the first start and kept, so a start after stop() reuses the same browser. The
    // callbacks hold a plain this, which stays right because the object can be neither copied nor
    // moved.
    if (!m_browser) {
        ServiceBrowser::Events events;
        events.found = [this](const QString& name, const QString& type) {
            // The callback carries no hint that more events follow, so each event counts as the
            // last of its batch and triggers onChange.
            serviceFound(name, type, false);
        };
        events.removed = [this](const QString& name, const QString& type) {
            serviceRemoved(name, type, false);
        };
        events.resolved = [this](const QString& name, const QString& type, const QString& host,
                                 int port) { serviceResolved(name, type, host, port); };
        events.failed = [this](int code) { searchFailed(code); };
        m_browser = std::make_unique<ServiceBrowser>(std::move(events));
    }
    QStringList types;
    for (const auto& entry : serviceTypes())
        types << entry.first;
    m_browser->start(types, domain);
}

void NetworkDiscovery::stop() {
    if (m_browser)
        m_browser->stop();
}

void NetworkDiscovery::serviceFound(const QString& name, const QString& type, bool moreComing) {
    const std::optional<Connection::Kind> kind = kindOf(type);
    if (!kind)
        return;
    // A machine "box" announced under both _sftp-ssh and _ssh maps to SFTP twice; the second
    // announcement adds no row but still asks for a lookup below.
    const bool known = std::any_of(m_servers.cbegin(), m_servers.cend(), [&](const Server& s) {
        return s.name == name && s.kind == *kind;
    });
    if (!known) {
        m_servers.append(Server{name, *kind, std::nullopt, Connection::defaultPort(*kind)});
        std::stable_sort(m_servers.begin(), m_servers.end(), sortsBefore);
    }
    if (m_browser)
        m_browser->resolve(name, type, domain, resolveTimeoutMs);
    if (!moreComing)
        onChange();
}

void NetworkDiscovery::serviceRemoved(const QString& name, const QString& type, bool moreComing) {
    const std::optional<Connection::Kind> kind = kindOf(type);
    if (!kind)
        return;
    m_servers.removeIf([&](const Server& s) { return s.name == name && s.kind == *kind; });
    if (!moreComing)
        onChange();
}

void NetworkDiscovery::serviceResolved(const QString& name, const QString& type,
                                       const QString& host, int port) {
    const std::optional<Connection::Kind> kind = kindOf(type);
    if (!kind || host.isEmpty())
        return;
    const auto server = std::find_if(m_servers.begin(), m_servers.end(), [&](const Server& s) {
        return s.name == name && s.kind == *kind;
    });
    // The service may have gone while its lookup was running; a late answer must not bring it
    // back.
    if (server == m_servers.end())
        return;
    // Host and port play no part in sortsBefore(), so the list stays in order without another
    // sort.
    server->host = host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
    // Otherwise the default port set by serviceFound() stays.
    if (port > 0)
        server->port = port;
    onChange();
}

void NetworkDiscovery::searchFailed(int code) {
    // Browsing goes through the avahi daemon; when it is missing, local
    // network access is off for us, and starting the daemon is the cure.
    if (code == ServiceBrowser::daemonNotRunning) {
        m_failure = QStringLiteral("Local network access is off for Quorvane: Daemon not running. "
                                   "Start the avahi daemon (avahi-daemon) to find servers on the "
                                   "local network.");
    } else {
        m_failure = QStringLiteral("Network search failed (error %1).").arg(code);
    }
    onChange();
}
