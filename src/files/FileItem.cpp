#include "files/FileItem.h"

namespace {
// The position of the dot that starts an extension, or -1. A name may be a
// path below the panel's folder (its flat view): only the last part counts.
qsizetype extensionDot(const QByteArray& name) {
    const qsizetype start = name.lastIndexOf('/') + 1;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= start || dot + 1 >= name.size())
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
