/*
 * Splits the name through a temporary FileItem: file "a.b" with n = 2 gives "a copy 2.b", folder
 * "a.b" gives "a.b copy 2".
 */
#include "files/CopyName.h"

#include "files/FileItem.h"

QByteArray CopyName::nth(const QByteArray& name, bool isFolder, int n) {
    FileItem item;
    item.name = name;
    item.isDirectory = isFolder;
    QByteArray result = item.baseName() + " copy";
    if (n >= 2)
        result += ' ' + QByteArray::number(n);
    const QByteArray ext = item.ext();
    if (!ext.isEmpty())
        result += '.' + ext;
    return result;
}
