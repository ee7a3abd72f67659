#include "servers/RemoteTransport.h"

#include "base/Error.h"

#include <cerrno>

void RemoteTransport::checkPath(const QByteArray& path) {
    if (path.contains('\0') || path.contains('\n') || path.contains('\r'))
        throw Error::wexlo(Error::lineBreakInPath,
                           QStringLiteral("The name contains a line break, which cannot be sent "
                                          "to a server safely."));
}

Error RemoteTransport::folderExists(const QByteArray& path) {
    return Error::posix(EEXIST, QString::fromUtf8(path));
}
