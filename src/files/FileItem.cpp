/*
 * Splits an entry's name at its last dot, with one shared helper so that base name and extension
 * agree.
 */
#include "files/FileItem.h"

namespace {
// The position of the dot that starts an extension, or -1.
qsizetype extensionDot(const QByteArray& name) {
    // "a.tar.gz" gives 5, hence "a.tar" and "gz"; ".bashrc" and "notes." give -1.
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot + 1 >= name.size())
        return -1;
    return dot;
}
} // namespace

QByteArray FileItem::baseName() const {
    if (isDirectory || isParent)
        return name;
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QByteArray FileItem::ext() const {
    if (isDirectory || isParent)
        return {};
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QByteArray() : name.mid(dot + 1);
}
