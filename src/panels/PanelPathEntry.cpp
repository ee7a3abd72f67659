/*
 * Reads typed text in a fixed order: text containing "://" is taken as a URL, relative text or
 * text typed in a local folder goes to TypedPath, and what is left is looked up as a path in the
 * current server's session.
 */
#include "panels/PanelPathEntry.h"

#include "base/TypedPath.h"
#include "panels/ServerFolders.h"

#include <QFile>
#include <QUrl>

namespace PanelPathEntry {

std::optional<Location> target(const QString& typed, const Location& current) {
    const QString text = typed.trimmed();
    const ServerFolders& servers = ServerFolders::current();
    if (text.contains(QLatin1String("://"))) {
        // The listed delimiters stay as typed and the rest is escaped, so "a b#1" becomes
        // "a%20b%231" and a typed % stands for itself.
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
    const QByteArray bytes = QFile::encodeName(text);
    if (TypedPath::isRelative(bytes) || current.isLocal())
        return TypedPath::resolved(bytes, current);
    const QByteArray path = TypedPath::withHome(bytes);
    const std::optional<Location> session = servers.sessionLocation(current, path);
    // Without a session the answer is the current folder, not nothing.
    return session ? *session : current;
}

} // namespace PanelPathEntry
