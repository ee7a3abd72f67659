#include "servers/RemoteTransport.h"

#include "base/Error.h"
#include "tasks/TaskContext.h"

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

void RemoteTransport::getEach(const QList<Get>& gets, TaskContext& ctx,
                              const std::function<void(qsizetype, const Error*)>& done) const {
    for (qsizetype i = 0; i < gets.size(); ++i) {
        try {
            get(gets[i].path, gets[i].localPath, ctx);
        } catch (const Error& e) {
            done(i, &e);
            continue;
        }
        done(i, nullptr);
    }
}
