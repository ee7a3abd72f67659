#pragma once

#include "servers/Connection.h"

#include <QByteArray>
#include <QList>

class Preferences;

// The saved connection list, kept as one JSON array under the preference key
// "connections.v2". Main thread only, like the preference store.
class ConnectionStore {
public:
    explicit ConnectionStore(Preferences& preferences);
    // The store of the user's own preferences.
    static ConnectionStore standard();

    static inline const QString key = QStringLiteral("connections.v2");

    // The stored list in stored order; empty when nothing is stored or the
    // stored data does not decode as a whole.
    QList<Connection> all() const;
    // Replaces the stored list, keeping its order.
    void setAll(const QList<Connection>& connections);

    static QByteArray encode(const QList<Connection>& connections);
    // A list that is only partly readable reads as empty: salvaging half a
    // list would silently drop the user's other entries on the next write.
    static QList<Connection> decode(const QByteArray& json);

private:
    Preferences* m_preferences;
};
