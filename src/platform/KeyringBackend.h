#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The desktop's credential store: secret items keyed by a service text and an
// account text. Synchronous; every call talks to the store's daemon.
namespace KeyringBackend {
// Adds an item; false when the store refuses it (no daemon, locked, ...).
bool store(const QString& service, const QString& account, const QByteArray& secret);
// The secret of the item, absent when there is none or the store fails.
std::optional<QByteArray> lookup(const QString& service, const QString& account);
// Removes the items of this service and account; false on a store failure
// (a missing item is no failure).
bool remove(const QString& service, const QString& account);
// Removes every item of this service, whatever its account.
bool removeService(const QString& service);
} // namespace KeyringBackend
