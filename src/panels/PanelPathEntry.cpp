/*
 * Resolves typed text to a location by trying its forms in turn: URL, home or absolute path,
 * relative path. Open server sessions are consulted for URLs and for absolute paths typed while a
 * server folder is shown. Nothing here checks that the target exists.
 */
#include "panels/PanelPathEntry.h"

#include "panels/ServerFolders.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace PanelPathEntry {

std::optional<Location> target(const QString& typed, const Location& current) {
    const QString text = typed.trimmed();
    const ServerFolders& servers = ServerFolders::current();
    if (text.contains(QLatin1String("://"))) {
        // A typed "#" or "%" is encoded, so it stays part of the path instead of starting a
        // fragment or an escape; "?" is left as it is.
        const QUrl url = QUrl::fromEncoded(QUrl::toPercentEncoding(text, "!$&'()*+,;=:@/?~-._"));
        if (!url.isValid() || url.scheme().isEmpty())
            return std::nullopt;
        const Location entered = Location::fromUrl(url);
        const QByteArray path = entered.path().isEmpty() ? QByteArray("/") : entered.path();
        std::optional<Location> session = servers.sessionLocation(entered, path);
        if (!session)
            session = servers.sessionLocation(current, path);
        return session ? *session : entered;
    }
    if (text.isEmpty())
        return std::nullopt;
    QByteArray path = QFile::encodeName(text);
    // "~/docs" keeps "/docs" after the home folder. "~name" is not expanded and counts as
    // relative.
    if (path == "~" || path.startsWith("~/"))
        path = QFile::encodeName(QDir::homePath()) + path.mid(1);
    if (!path.startsWith('/'))
        return current.appending(path);
    if (current.isLocal())
        return Location::local(path);
    const std::optional<Location> session = servers.sessionLocation(current, path);
    return session ? *session : current;
}

} // namespace PanelPathEntry
