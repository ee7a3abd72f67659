#pragma once

#include <QStringList>

#include <optional>

// Server passwords in the desktop's keyring, one item per saved connection:
// service "Wexlo server password", account = the connection's id. Main thread.
namespace Keychain {
inline const QString service = QStringLiteral("Wexlo server password");

// Replaces the account's item. An absent password only removes it (and
// succeeds even when there was none); an empty one is stored as such.
// False when the keyring refused to store it.
bool set(const std::optional<QString>& password, const QString& account);
// Absent when there is no item, the keyring fails, or the data is not UTF-8.
std::optional<QString> get(const QString& account);
// Forgets every password of this program, then each listed account's item.
void removeAll(const QStringList& accounts);
} // namespace Keychain
