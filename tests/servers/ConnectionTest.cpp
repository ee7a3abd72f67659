/*
 * Checks connection records and their storage: the values a new one starts with, the address text
 * built from it, and the JSON list kept in the preferences. The store tests go through a
 * Preferences object on a file under the test root, and a second object on that path shows what
 * really reached the file. The decoding test changes one valid record in one way at a time and
 * expects an empty list each time.
 */
#include "servers/Connection.h"
#include "servers/ConnectionStore.h"
#include "settings/Preferences.h"

#include "kit/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Name, localPath, savePassword and id keep the values a new Connection has, so two calls with
// equal arguments still give records with different ids.
Connection make(Connection::Kind kind, const char* user, const char* host, int port,
                const char* remotePath) {
    Connection c;
    c.kind = kind;
    c.user = QString::fromUtf8(user);
    c.host = QString::fromUtf8(host);
    c.port = port;
    c.remotePath = QString::fromUtf8(remotePath);
    return c;
}

// Gives the same path on each call as long as the root stays the same, which lets a second
// Preferences object open the file the first one wrote.
QString preferencesFile() {
    return QFile::decodeName(TestEnvironment::root()) + QStringLiteral("/prefs.conf");
}

} // namespace

TEST(Connection, NewConnectionDefaults) {
    const Connection a;
    const Connection b;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(a.id)
                    .hasMatch())
        << a.id.toStdString();
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.kind, Connection::Kind::sftp);
    EXPECT_EQ(a.port, 22);
    EXPECT_FALSE(a.savePassword);
    EXPECT_TRUE(a.name.isEmpty() && a.host.isEmpty() && a.user.isEmpty() &&
                a.remotePath.isEmpty() && a.localPath.isEmpty());
}

TEST(Connection, AddressShowsOnlyWhatDiffersFromDefaults) {
    using K = Connection::Kind;
    struct Row {
        const char* name;
        Connection connection;
        const char* address;
    };
    // A port is shown only when it differs from the default of its own kind: 22 is left out for
    // sftp but shown for ftp, whose default is 21. A path without a leading slash gets one, and an
    // empty user drops the '@' as well.
    const Row rows[] = {
        {"smb-default-port-path-gets-slash", make(K::smb, "U", "H", 445, "media/films"),
         "smb://U@H/media/films"},
        {"sftp-other-port-no-path", make(K::sftp, "U", "H", 2222, ""), "sftp://U@H:2222"},
        {"no-user-no-at", make(K::ftp, "", "H", 21, ""), "ftp://H"},
        {"path-with-slash-kept", make(K::sftp, "U", "H", 22, "/srv/data"), "sftp://U@H/srv/data"},
        {"ftp-port-22-is-not-default", make(K::ftp, "", "H", 22, ""), "ftp://H:22"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.connection.address(), QString::fromUtf8(row.address)) << row.name;
}

TEST(ConnectionStore, RoundTripKeepsEveryFieldAndOrder) {
    Preferences preferences(preferencesFile());
    ConnectionStore store(preferences);
    // Needs preferences without a stored list, as the tests of the store share one path helper.
    EXPECT_TRUE(store.all().isEmpty());

    Connection first = make(Connection::Kind::smb, "ann", "nas.local", 1445, "family photos/2020");
    first.name = QStringLiteral("Photos \u00e9t\u00e9");
    first.localPath = QStringLiteral("/home/ann/Pictures");
    first.savePassword = true;
    Connection second = make(Connection::Kind::ftp, "", "ftp.example", 21, "");
    const QList<Connection> list{first, second};
    store.setAll(list);
    EXPECT_EQ(store.all(), list);

    // A second store on the same file sees what the first wrote.
    Preferences reopened(preferencesFile());
    // Comparing whole records covers the id too, so loading must restore the stored id and not
    // make a new one.
    EXPECT_EQ(ConnectionStore(reopened).all(), list);
    store.setAll({second});
    EXPECT_EQ(ConnectionStore(preferences).all(), QList<Connection>{second});
}

TEST(ConnectionStore, EncodingUsesExactlyTheNineKeys) {
    const QByteArray json =
        ConnectionStore::encode({make(Connection::Kind::sftp, "u", "h", 22, "")});
    const QJsonObject object = QJsonDocument::fromJson(json).array().at(0).toObject();
    QStringList keys = object.keys();
    keys.sort();
    EXPECT_EQ(keys.join(QLatin1Char(',')),
              QStringLiteral("host,id,kind,localPath,name,port,remotePath,savePassword,user"));
    EXPECT_EQ(object.value(QStringLiteral("kind")).toString(), QStringLiteral("sftp"));
    // JSON has a single number type, which Qt reports as double; a port written as the text "22"
    // would fail here.
    EXPECT_TRUE(object.value(QStringLiteral("port")).isDouble());
}

TEST(ConnectionStore, UnreadableDataReadsAsEmpty) {
    const QByteArray good =
        R"({"id":"A","name":"n","kind":"ftp","host":"h","port":21,"user":"","remotePath":"","localPath":"","savePassword":false})";
    // The unchanged record must decode first, otherwise the rows below could come back empty for a
    // reason they do not name.
    ASSERT_EQ(ConnectionStore::decode("[" + good + "]").size(), 1);
    // Works on a copy because QByteArray::replace changes the array in place, and good is needed
    // unchanged by the other rows.
    const auto replaced = [&](const char* from, const char* to) {
        return "[" + QByteArray(good).replace(from, to) + "]";
    };
    struct Row {
        const char* name;
        QByteArray data;
    };
    // One bad element empties the whole list: "partly-readable" holds a valid record followed by
    // one with only an id, and the valid one is not returned either.
    const Row rows[] = {
        {"not-json", "connections"},
        {"object-not-array", good},
        {"unknown-kind", replaced("\"ftp\"", "\"webdav\"")},
        {"port-as-text", replaced("21", "\"21\"")},
        {"port-fraction", replaced("21", "21.5")},
        {"missing-key", replaced(",\"localPath\":\"\"", "")},
        {"bool-as-number", replaced("false", "0")},
        {"partly-readable", "[" + good + ",{\"id\":\"B\"}]"},
        {"element-not-object", "[" + good + ",3]"},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(ConnectionStore::decode(row.data).isEmpty()) << row.name;

    Preferences preferences(preferencesFile());
    preferences.setValue(ConnectionStore::key, QByteArray("{\"old\":1}"));
    EXPECT_TRUE(ConnectionStore(preferences).all().isEmpty());
}
