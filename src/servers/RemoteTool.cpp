/*
 * Passes the command to the task's runner and returns its output unchanged; the one failure it
 * rewords is ENOENT for an executable that cannot be run.
 */
#include "servers/RemoteTool.h"

#include "base/Error.h"

#include <cerrno>

#include <unistd.h>

namespace RemoteTool {

QByteArray run(TaskContext& ctx, const QByteArray& executable, const char* package,
               const QByteArrayList& arguments, const TaskContext::Environment& environment,
               const QByteArray& input) {
    try {
        return ctx.runRaw(executable, arguments, environment, {}, input);
    } catch (const Error& e) {
        // ENOENT alone does not prove the program is missing, so an executable that access() finds
        // runnable keeps its original error.
        if (!e.isPosix(ENOENT) || ::access(executable.constData(), X_OK) == 0)
            throw;
        throw Error(Error::posixDomain, ENOENT,
                    QString::fromUtf8(executable) +
                        QStringLiteral(" is not installed (Debian package %1).")
                            .arg(QLatin1String(package)));
    }
}

} // namespace RemoteTool
