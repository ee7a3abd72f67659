/*
 * Translates each call into one blocking libsecret request and turns its outcome into a plain bool
 * or optional. Storing, lookup and removal share one schema and pass the same attribute names, so
 * an item stored here is found again by the same two texts. Errors all go through one helper that
 * frees them, and no state is kept between calls.
 */
#include "platform/KeyringBackend.h"

#include <libsecret/secret.h>

namespace {

// Items carry exactly the two attributes the lookups match on; the schema
// name (the application id's) is matched too, so items of other programs are
// never touched.
const SecretSchema* schema() {
    static const SecretSchema value = {
        "io.github.quorvane.Quorvane.ServerPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &value;
}

// Takes ownership of `error` and frees it, so call it once per request and don't touch the error
// afterwards.
bool succeeded(GError* error) {
    if (!error)
        return true;
    g_error_free(error);
    return false;
}

} // namespace

namespace KeyringBackend {

bool store(const QString& service, const QString& account, const QByteArray& secret) {
    // Named locals keep the UTF-8 bytes alive for the whole call, which receives only raw
    // pointers.
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    GError* error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, serviceText.constData(), value, nullptr, &error,
        "service", serviceText.constData(), "account", accountText.constData(), nullptr);
    secret_value_unref(value);
    // `succeeded` comes first so that an error is freed even when `stored` is false.
    return succeeded(error) && stored;
}

std::optional<QByteArray> lookup(const QString& service, const QString& account) {
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service",
                                                            serviceText.constData(), "account",
                                                            accountText.constData(), nullptr);
    // No error and a null value means that no item matched.
    if (!succeeded(error) || !value) {
        if (value)
            secret_value_unref(value);
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Copies by explicit length, so zero bytes survive, and before the unref, since `bytes`
    // belongs to `value`.
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

bool remove(const QString& service, const QString& account) {
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", serviceText.constData(),
                               "account", accountText.constData(), nullptr);
    // The call's own result is also false when nothing matched, so only the error decides.
    return succeeded(error);
}

bool removeService(const QString& service) {
    const QByteArray serviceText = service.toUtf8();
    GError* error = nullptr;
    // Leaving out "account" makes the request match items of every account.
    secret_password_clear_sync(schema(), nullptr, &error, "service", serviceText.constData(),
                               nullptr);
    return succeeded(error);
}

} // namespace KeyringBackend
