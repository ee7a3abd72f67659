#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// Stands in for the desktop's file manager on the private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { shown = uris; }
};

// Registers `manager` as the file manager on the bus at `address`, on a
// connection of its own named `name`.
inline bool serveFileManager(FakeFileManager& manager, const QByteArray& address,
                             const QString& name) {
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLatin1(address), name);
    return bus.isConnected() &&
           bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                              QDBusConnection::ExportScriptableSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
}
