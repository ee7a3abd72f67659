/*
 * Checks the server side without a network: saved connections, parsed share listings, address
 * validation and discovery results. The store is tested through a preferences file in the scratch
 * folder, while the others feed fixed text or made-up announcements straight into the code and
 * compare the outcome.
 */
#include "selftest/SelfTest.h"
#include "servers/ConnectionStore.h"
#include "servers/NetworkDiscovery.h"
#include "servers/SMB.h"
#include "settings/Preferences.h"

#include <QFile>

void addConnectionChecks(SelfTest& test) {
    test.add(QStringLiteral("connections: a saved list reads back unchanged"),
             [](const QByteArray& dir) {
                 Preferences preferences(QFile::decodeName(dir) + QStringLiteral("/prefs.conf"));
                 ConnectionStore store(preferences);
                 selfCheck(store.all().isEmpty(), QStringLiteral("a fresh store is not empty"));
                 Connection smb;
                 smb.kind = Connection::Kind::smb;
                 smb.host = QStringLiteral("nas");
                 smb.port = 445;
                 smb.user = QStringLiteral("ann");
                 smb.remotePath = QStringLiteral("media/films");
                 smb.savePassword = true;
                 Connection sftp;
                 sftp.host = QStringLiteral("h\u00f6st");
                 sftp.port = 2222;
                 store.setAll({smb, sftp});
                 // A second Preferences on the same file makes the comparison cover what was
                 // saved, not what the first object holds in memory.
                 Preferences reopened(QFile::decodeName(dir) + QStringLiteral("/prefs.conf"));
                 selfCheck(ConnectionStore(reopened).all() == QList<Connection>{smb, sftp},
                           QStringLiteral("the list read back differs"));
                 // Port 445 is the usual one for SMB and is left out of the address, while 2222
                 // has to appear.
                 selfCheck(smb.address() == QStringLiteral("smb://ann@nas/media/films") &&
                               sftp.address() == QStringLiteral("sftp://h\u00f6st:2222"),
                           QStringLiteral("wrong address: ") + smb.address());
                 // Valid JSON, but the entry has none of the fields a connection needs. The store
                 // must then give an empty list, and must notice a value written behind its back.
                 preferences.setValue(ConnectionStore::key, QByteArray("[{\"id\":1}]"));
                 selfCheck(store.all().isEmpty(), QStringLiteral("unreadable data was salvaged"));
             });
    test.add(QStringLiteral("smb: share listings give disk shares only"), [](const QByteArray&) {
        // Mixes two layouts, fields split by bars and a table in columns, with a password prompt
        // and a header line to skip. IPC$ drops out by its type; C$ and print$ are disks but end
        // in the "$" that marks hidden shares. "Family Photos" must keep its space.
        const QString listing =
            QStringLiteral("Password for [WORKGROUP\\ann]:\n"
                           "Disk|Movies|\n"
                           "Disk|Family Photos|Shared pictures\n"
                           "IPC|IPC$|IPC Service\n"
                           "Disk|C$|Default share\n"
                           "Share                                           Type    Comments\n"
                           "Music                                           Disk\n"
                           "print$                                          Disk\n");
        const QStringList shares = SMB::parseShares(listing);
        selfCheck(shares == QStringList{QStringLiteral("Movies"), QStringLiteral("Family Photos"),
                                        QStringLiteral("Music")},
                  QStringLiteral("got: ") + shares.join(QStringLiteral(", ")));
    });
    test.add(QStringLiteral("smb: unusable server addresses are refused"), [](const QByteArray&) {
        // An empty name, one that looks like an option and one with a space: each must throw, and
        // with this particular error.
        for (const QString& host : {QString(), QStringLiteral("-N"), QStringLiteral("a b")}) {
            try {
                SMB::validate(host);
            } catch (const Error& e) {
                selfCheck(e.isWexlo(Error::invalidSmbAddress), e.description());
                continue;
            }
            // Reached only when validate returned normally, because the handler continues with the
            // next host.
            selfCheck(false, QStringLiteral("accepted: ") + host);
        }
        // An ordinary name has to pass without throwing.
        SMB::validate(QStringLiteral("nas.local"));
    });
    test.add(
        QStringLiteral("discovery: one entry per name and kind, sorted"), [](const QByteArray&) {
            NetworkDiscovery discovery;
            // Three announcements give two entries: both SSH service types count as SFTP.
            // Resolving then fills in the port and the host, without the final dot of
            // "nas.local.". With equal names, SFTP sorts before SMB.
            discovery.serviceFound(QStringLiteral("nas"), QStringLiteral("_smb._tcp."), false);
            discovery.serviceFound(QStringLiteral("nas"), QStringLiteral("_sftp-ssh._tcp."), false);
            discovery.serviceFound(QStringLiteral("nas"), QStringLiteral("_ssh._tcp."), false);
            discovery.serviceResolved(QStringLiteral("nas"), QStringLiteral("_ssh._tcp."),
                                      QStringLiteral("nas.local."), 2222);
            const auto& servers = discovery.servers();
            selfCheck(servers.size() == 2 && servers[0].kind == Connection::Kind::sftp &&
                          servers[0].host == QStringLiteral("nas.local") &&
                          servers[0].port == 2222 && servers[1].kind == Connection::Kind::smb,
                      QStringLiteral("wrong list"));
        });
}
