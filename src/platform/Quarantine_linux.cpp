/*
 * Keeps the mark in an extended attribute; reading asks for its length first and then fetches the
 * bytes.
 */
#include "platform/Quarantine.h"

#include <sys/xattr.h>

const char* const Quarantine::attributeName = "user.xdg.origin.url";

QByteArray Quarantine::read(const QByteArray& path) {
    const ssize_t size = ::getxattr(path.constData(), attributeName, nullptr, 0);
    if (size <= 0)
        return {};
    QByteArray value(size, Qt::Uninitialized);
    const ssize_t got = ::getxattr(path.constData(), attributeName, value.data(), size_t(size));
    // A shorter second answer would leave uninitialized bytes at the end, and a value that has
    // grown makes the call fail.
    if (got != size)
        return {};
    return value;
}

bool Quarantine::write(const QByteArray& path, const QByteArray& value) {
    return ::lsetxattr(path.constData(), attributeName, value.constData(), size_t(value.size()),
                       0) == 0;
}
