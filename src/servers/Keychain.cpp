/*
 * Passes passwords to and from the keyring backend as UTF-8 bytes under one service name shared by
 * all items; nothing is cached here, so each read asks the backend again.
 */
#include "servers/Keychain.h"

#include "platform/KeyringBackend.h"

#include <QStringDecoder>

namespace Keychain {

bool set(const std::optional<QString>& password, const QString& account) {
    KeyringBackend::remove(service, account);
    if (!password)
        return true;
    return KeyringBackend::store(service, account, password->toUtf8());
}

std::optional<QString> get(const QString& account) {
    const std::optional<QByteArray> secret = KeyringBackend::lookup(service, account);
    if (!secret)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the data an error instead of being held
    // back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*secret);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void removeAll(const QStringList& accounts) {
    KeyringBackend::removeService(service);
    for (const QString& account : accounts)
        KeyringBackend::remove(service, account);
}

} // namespace Keychain
