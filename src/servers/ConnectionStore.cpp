/*
 * Keeps the connection list as a single JSON array under one preferences key. all() reads and
 * decodes it on each call, and setAll() replaces it as a whole, so changing one entry means
 * reading the list, editing it and writing it back.
 */
#include "servers/ConnectionStore.h"

#include "settings/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>

// Only a pointer is kept, so the preferences object must outlive the store.
ConnectionStore::ConnectionStore(Preferences& preferences)
    : m_preferences(&preferences) {}

ConnectionStore ConnectionStore::standard() {
    return ConnectionStore(Preferences::standard());
}

QList<Connection> ConnectionStore::all() const {
    const QVariant value = m_preferences->value(key);
    if (!value.isValid())
        return {};
    return decode(value.toByteArray());
}

void ConnectionStore::setAll(const QList<Connection>& connections) {
    m_preferences->setValue(key, encode(connections));
    // Asks for the change to be written out now, not at some later time.
    m_preferences->sync();
}

QByteArray ConnectionStore::encode(const QList<Connection>& connections) {
    QJsonArray array;
    for (const Connection& connection : connections)
        array.append(connection.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<Connection> ConnectionStore::decode(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Empty input is a parse error too and ends as an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<Connection> connections;
    const QJsonArray array = document.array();
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return {};
        std::optional<Connection> connection = Connection::fromJson(element.toObject());
        // Decoding is all or nothing: one unreadable entry empties the result, even if those
        // before it were fine.
        if (!connection)
            return {};
        connections.append(std::move(*connection));
    }
    return connections;
}
