/*
 * Converts a saved server entry to and from JSON and builds its display address. toJson and
 * fromJson use the same nine keys and must change together, because fromJson refuses an object
 * that lacks one of them. The kind is stored as text through rawText and read back through
 * kindFromRawText, which tries the kinds in allKinds. A new kind therefore needs its text, its
 * default port and a place in that list.
 */
#include "servers/Connection.h"

#include <QJsonValue>
#include <QUuid>

#include <cmath>
#include <limits>

Connection::Connection()
    : id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

// These texts are written into saved entries as well as addresses, so changing one makes older
// entries unreadable.
QString Connection::rawText(Kind kind) {
    switch (kind) {
    case Kind::sftp:
        return QStringLiteral("sftp");
    case Kind::ftp:
        return QStringLiteral("ftp");
    case Kind::smb:
        return QStringLiteral("smb");
    }
    return {};
}

// The match is exact, including case: "SFTP" gives no kind.
std::optional<Connection::Kind> Connection::kindFromRawText(const QString& text) {
    for (Kind kind : allKinds()) {
        if (rawText(kind) == text)
            return kind;
    }
    return std::nullopt;
}

int Connection::defaultPort(Kind kind) {
    switch (kind) {
    case Kind::sftp:
        return 22;
    case Kind::ftp:
        return 21;
    case Kind::smb:
        return 445;
    }
    return 0;
}

const QList<Connection::Kind>& Connection::allKinds() {
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const QList<Kind> kinds{Kind::sftp, Kind::ftp, Kind::smb};
    return kinds;
}

QString Connection::address() const {
    QString text = rawText(kind) + QStringLiteral("://");
    if (!user.isEmpty())
        text += user + QLatin1Char('@');
    text += host;
    if (port != defaultPort(kind))
        text += QLatin1Char(':') + QString::number(port);
    if (!remotePath.isEmpty()) {
        if (!remotePath.startsWith(QLatin1Char('/')))
            text += QLatin1Char('/');
        text += remotePath;
    }
    return text;
}

QJsonObject Connection::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("kind"), rawText(kind)},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("user"), user},
        {QStringLiteral("remotePath"), remotePath},
        {QStringLiteral("localPath"), localPath},
        {QStringLiteral("savePassword"), savePassword},
    };
}

namespace {

std::optional<QString> stringField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // An absent key yields an undefined value, which is no string either. An empty string is
    // accepted, so a missing field and an empty one stay distinct.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// JSON has one number type; a port must be a whole number that fits an int.
std::optional<int> integerField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 22.5 is refused, while 22.0 passes as 22. The range test has to come before the cast,
    // because converting a double that does not fit an int is undefined behaviour.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

} // namespace

std::optional<Connection> Connection::fromJson(const QJsonObject& object) {
    const auto id = stringField(object, "id");
    const auto name = stringField(object, "name");
    const auto kindText = stringField(object, "kind");
    const auto host = stringField(object, "host");
    const auto port = integerField(object, "port");
    const auto user = stringField(object, "user");
    const auto remotePath = stringField(object, "remotePath");
    const auto localPath = stringField(object, "localPath");
    const QJsonValue savePassword = object.value(QLatin1String("savePassword"));
    // toBool() would turn a wrong type into false without notice, so the type is tested here. The
    // optionals below may be dereferenced only after this test.
    if (!id || !name || !kindText || !host || !port || !user || !remotePath || !localPath ||
        !savePassword.isBool())
        return std::nullopt;
    const auto kind = kindFromRawText(*kindText);
    if (!kind)
        return std::nullopt;

    Connection connection;
    // Replaces the fresh UUID made by the constructor. The password is filed under the id, so a
    // loaded entry has to keep its own.
    connection.id = *id;
    connection.name = *name;
    connection.kind = *kind;
    connection.host = *host;
    connection.port = *port;
    connection.user = *user;
    connection.remotePath = *remotePath;
    connection.localPath = *localPath;
    connection.savePassword = savePassword.toBool();
    return connection;
}
