#include "panels/ServerFolders.h"

#include "tasks/Error.h"

#include <mutex>

namespace {
std::mutex installedLock;
std::shared_ptr<ServerFolders> installedFolders;
} // namespace

void ServerFolders::install(std::shared_ptr<ServerFolders> folders) {
    std::lock_guard guard(installedLock);
    installedFolders = std::move(folders);
}

std::shared_ptr<ServerFolders> ServerFolders::installed() {
    std::lock_guard guard(installedLock);
    return installedFolders;
}

Error ServerFolders::notConnected() {
    return Error::wexlo(Error::noSession,
                        QStringLiteral("Not connected. Use Net \u25B8 Connect to Server."));
}

QString ServerFolders::display(const Location& location) {
    QString text = location.scheme() + QStringLiteral("://");
    if (!location.user().isEmpty())
        text += location.user() + QLatin1Char('@');
    text += location.host();
    text += location.path().isEmpty() ? QStringLiteral("/") : location.displayPath();
    return text;
}
