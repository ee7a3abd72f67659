#include "RemoteBench.h"

#include "SearchArchiveBench.h"
#include "servers/RemoteSession.h"
#include "tasks/TaskContext.h"

namespace RemoteBench {

int run(const QByteArray& command, const QByteArrayList& args) {
    if ((command != "sftp-download" && command != "sftp-upload") || args.size() != 5)
        return SearchArchiveBench::badUsage;
    // The login as the window makes it; the key comes from WEXLO_SSH_OPTIONS
    // or the user's ssh configuration, never from a password on this line.
    const auto session =
        RemoteSession::create(RemoteSession::Proto::sftp, QString::fromUtf8(args[0]),
                              args[1].toInt(), QString::fromUtf8(args[2]), QString());
    session->validateLogin();
    TaskContext context;
    // As the window's transfer job: one batch for the whole job.
    const RemoteSession::Batch batch(*session);
    if (command == "sftp-upload") {
        session->upload(args[3], args[4], context);
        return 0;
    }
    // A download asks what the item is, as the panel's listing tells the job.
    bool isDirectory = false;
    const QByteArray path = args[3];
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray parent = slash > 0 ? path.left(slash) : QByteArray("/");
    for (const RemoteEntry& entry : session->list(parent, context)) {
        if (entry.name == path.mid(slash + 1))
            isDirectory = entry.isDirectory;
    }
    session->download(path, isDirectory, args[4], context);
    return 0;
}
} // namespace RemoteBench
