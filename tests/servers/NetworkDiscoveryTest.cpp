/*
 * Drives NetworkDiscovery with scripted browser events, then with a real search, and checks the
 * server list and failure text it ends up with. The scripted tests call the service and failure
 * methods by hand, so they need no daemon. The others call start() and poll, because results may
 * arrive after it returns. Expected entries are built by small helpers and compared as text where
 * a readable mismatch helps. The live test needs the avahi fixture and must point this process at
 * its bus before it announces or searches.
 */
#include "ConnectionServers.h"
#include "kit/Eventually.h"

#include "platform/ServiceBrowser.h"
#include "servers/NetworkDiscovery.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Kind = Connection::Kind;
using Server = NetworkDiscovery::Server;

// One scripted call to the discovery. Only a resolved event uses host and port; found and removed
// rows leave them at their defaults.
struct Event {
    enum { found, removed, resolved } what;
    const char* name;
    const char* type;
    const char* host = nullptr;
    int port = 0;
};

// An entry that was found but not yet answered for: no host, and the usual port of its kind, so an
// FTP entry expects 21.
Server unresolved(const char* name, Kind kind) {
    return Server{QString::fromUtf8(name), kind, std::nullopt, Connection::defaultPort(kind)};
}

// The host is written as the list should hold it, so without the final dot a resolution may carry.
Server at(const char* name, Kind kind, const char* host, int port) {
    return Server{QString::fromUtf8(name), kind, QString::fromUtf8(host), port};
}

// Turns a list into one line so that a failed comparison prints readable text. Order counts, and
// an entry without a host shows "-". An entry "box" at "box.local", port 21, ends in "box
// box.local:21; ", and an empty list gives an empty text.
std::string describe(const QList<Server>& servers) {
    std::string text;
    for (const Server& s : servers) {
        text += Connection::rawText(s.kind).toStdString() + " " + s.name.toStdString() + " " +
                s.host.value_or(QStringLiteral("-")).toStdString() + ":" + std::to_string(s.port) +
                "; ";
    }
    return text;
}

} // namespace

TEST(NetworkDiscovery, EventsKeepASortedMergedList) {
    struct Row {
        const char* name;
        std::vector<Event> events;
        QList<Server> servers;
    };
    // Names are compared without case first, then by kind, then by exact spelling. In the ftp row
    // "nas" comes before "NAS" although N sorts below n, because the names tie and FTP precedes
    // SFTP; Alpha and alpha have the same kind, so spelling decides. The code point row holds
    // U+1F600 and U+FF21: in UTF-16 the first starts with the unit D83D, which is below FF21, so
    // comparing units would reverse the expected order.
    const Row rows[] = {
        {"case-differing-names-are-two-neighbours",
         {{Event::found, "beta", "_smb._tcp."},
          {Event::found, "Alpha", "_smb._tcp."},
          {Event::found, "alpha", "_smb._tcp."}},
         {unresolved("Alpha", Kind::smb), unresolved("alpha", Kind::smb),
          unresolved("beta", Kind::smb)}},
        {"one-name-two-protocols-sftp-first",
         {{Event::found, "nas", "_smb._tcp."}, {Event::found, "nas", "_ssh._tcp."}},
         {unresolved("nas", Kind::sftp), unresolved("nas", Kind::smb)}},
        {"sftp-ssh-and-ssh-merge",
         {{Event::found, "nas", "_sftp-ssh._tcp."}, {Event::found, "nas", "_ssh._tcp."}},
         {unresolved("nas", Kind::sftp)}},
        {"ftp-before-sftp-for-equal-names",
         {{Event::found, "NAS", "_ssh._tcp."}, {Event::found, "nas", "_ftp._tcp."}},
         {unresolved("nas", Kind::ftp), unresolved("NAS", Kind::sftp)}},
        {"other-types-ignored",
         {{Event::found, "printer", "_ipp._tcp."},
          {Event::resolved, "printer", "_ipp._tcp.", "p.local.", 631}},
         {}},
        {"resolution-drops-final-dot-and-sets-port",
         {{Event::found, "nas", "_smb._tcp."},
          {Event::resolved, "nas", "_smb._tcp.", "nas.local.", 1445}},
         {at("nas", Kind::smb, "nas.local", 1445)}},
        {"port-zero-keeps-default",
         {{Event::found, "box", "_ftp._tcp."},
          {Event::resolved, "box", "_ftp._tcp.", "box.local", 0}},
         {at("box", Kind::ftp, "box.local", 21)}},
        {"empty-host-is-no-resolution",
         {{Event::found, "box", "_ftp._tcp."}, {Event::resolved, "box", "_ftp._tcp.", "", 2121}},
         {unresolved("box", Kind::ftp)}},
        {"removed-before-resolution-and-late-answer-ignored",
         {{Event::found, "gone", "_ssh._tcp."},
          {Event::found, "stays", "_ssh._tcp."},
          {Event::removed, "gone", "_ssh._tcp."},
          {Event::resolved, "gone", "_ssh._tcp.", "gone.local", 22}},
         {unresolved("stays", Kind::sftp)}},
        {"removal-of-one-kind-keeps-the-other",
         {{Event::found, "nas", "_smb._tcp."},
          {Event::found, "nas", "_ftp._tcp."},
          {Event::removed, "nas", "_smb._tcp."}},
         {unresolved("nas", Kind::ftp)}},
        {"code-point-order-not-utf16",
         {{Event::found, "\xf0\x9f\x98\x80", "_smb._tcp."},
          {Event::found, "\xef\xbc\xa1", "_smb._tcp."}},
         {unresolved("\xef\xbc\xa1", Kind::smb), unresolved("\xf0\x9f\x98\x80", Kind::smb)}},
    };
    for (const Row& row : rows) {
        // A fresh object for each row, so no entry or failure carries over from the row before.
        NetworkDiscovery discovery;
        int changes = 0;
        discovery.onChange = [&] { ++changes; };
        for (const Event& e : row.events) {
            const QString name = QString::fromUtf8(e.name);
            const QString type = QString::fromUtf8(e.type);
            // The false passed here says that no further event follows at once, so the discovery
            // has no reason to hold back its change call.
            if (e.what == Event::found)
                discovery.serviceFound(name, type, false);
            else if (e.what == Event::removed)
                discovery.serviceRemoved(name, type, false);
            else
                discovery.serviceResolved(name, type, QString::fromUtf8(e.host), e.port);
        }
        EXPECT_EQ(describe(discovery.servers()), describe(row.servers)) << row.name;
        // The ignored printer row ends with an empty list and need not report a change, so a call
        // is demanded only where entries remain.
        if (!row.servers.isEmpty()) {
            EXPECT_GT(changes, 0) << row.name;
        }
    }
}

TEST(NetworkDiscovery, MoreComingDefersTheChangeCall) {
    NetworkDiscovery discovery;
    bool changed = false;
    discovery.onChange = [&] { changed = true; };
    // With true the browser promises another event, so the call is held back; the next event
    // passes false and releases it for both.
    discovery.serviceFound(QStringLiteral("a"), QStringLiteral("_smb._tcp."), true);
    EXPECT_FALSE(changed);
    discovery.serviceFound(QStringLiteral("b"), QStringLiteral("_smb._tcp."), false);
    EXPECT_TRUE(changed);
}

TEST(NetworkDiscovery, FailureTexts) {
    NetworkDiscovery discovery;
    discovery.searchFailed(ServiceBrowser::daemonNotRunning);
    // Stops the test here when there is no text, because the next line reads through the optional.
    ASSERT_TRUE(discovery.failure());
    EXPECT_TRUE(discovery.failure()->startsWith(
        QStringLiteral("Local network access is off for Quorvane: Daemon not running.")));
    // A second failure replaces the first text. A code without a wording of its own is shown as
    // its number.
    discovery.searchFailed(-5);
    EXPECT_EQ(discovery.failure(), QStringLiteral("Network search failed (error -5)."));
    EXPECT_TRUE(discovery.servers().isEmpty());
}

TEST(NetworkDiscovery, AbsentDaemonIsReportedAsFailure) {
    // Must be set before start(), so that the search looks for the system bus at a path where
    // nothing listens.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-no-system-bus", 1);
    NetworkDiscovery discovery;
    discovery.start();
    ASSERT_TRUE(eventually([&] { return discovery.failure().has_value(); }));
    EXPECT_TRUE(discovery.failure()->contains(QStringLiteral("Daemon not running")));
    EXPECT_TRUE(discovery.servers().isEmpty());
}

TEST(NetworkDiscovery, LiveAvahiFindsResolvesAndDropsServices) {
    REQUIRE_CONNECTION_SERVER(avahi, "avahi");
    // Comes before the announcements and the search, since both have to reach the fixture's daemon
    // and not the machine's own.
    ConnectionServers::useSessionOf(avahi);
    // Declared before the discovery and so destroyed after it: the services stay announced for the
    // whole search.
    const ConnectionServers::Announcements announced;
    const QString& files = announced.files;
    const QString& shell = announced.shell;
    QProcess* const shellService = announced.shellService.get();

    NetworkDiscovery discovery;
    discovery.start();
    // Returns a copy, so the result does not depend on the list staying as it is. The name alone
    // is enough, because both names carry this process's id.
    const auto find = [&](const QString& name) -> std::optional<Server> {
        for (const Server& s : discovery.servers()) {
            if (s.name == name)
                return s;
        }
        return std::nullopt;
    };
    // Finding and resolving are separate events. Waiting for the name alone could compare an entry
    // that still has no host and the default port with the announced 1445 or 2222.
    ASSERT_TRUE(eventually(
        [&] { return find(files) && find(files)->host && find(shell) && find(shell)->host; },
        15000));
    EXPECT_EQ(*find(files), at(files.toUtf8().constData(), Kind::smb, "quorvane-test.local", 1445));
    EXPECT_EQ(*find(shell),
              at(shell.toUtf8().constData(), Kind::sftp, "quorvane-test.local", 2222));
    EXPECT_FALSE(discovery.failure());

    // Ending the publishing process withdraws its service. The other publisher keeps running, so
    // the checks below show that only the withdrawn entry leaves the list.
    shellService->terminate();
    shellService->waitForFinished(10000);
    ASSERT_TRUE(eventually([&] { return !find(shell); }, 15000));
    EXPECT_TRUE(find(files));
    discovery.stop();
}
