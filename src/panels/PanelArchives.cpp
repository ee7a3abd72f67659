/*
 * Keeps the archives a panel is inside as a stack, innermost last, each with its source and the
 * root of its unpacked copy. Moving to another folder pops and deletes copies from the inner end
 * until one contains that folder. display() turns a path inside a copy back into one that leads
 * through its archive.
 */
#include "panels/PanelArchives.h"

#include "panels/ArchiveCopy.h"
#include "servers/RemoteSession.h"

void PanelArchives::enterFailed(const Location& root) {
    if (!m_open.isEmpty() && m_open.last().root == root)
        m_open.removeLast();
}

void PanelArchives::leaveFor(const Location& url,
                             const std::function<void(const Location& root)>& left) {
    while (!m_open.isEmpty()) {
        const PanelOpenArchive archive = m_open.last();
        if (archive.root.contains(url))
            return;
        // Taken off the list first, so left() already finds the archive gone.
        m_open.removeLast();
        ArchiveCopy::removeRoot(archive.root.path());
        left(archive.root);
    }
}

void PanelArchives::removeAll() {
    for (const PanelOpenArchive& archive : std::as_const(m_open))
        ArchiveCopy::removeRoot(archive.root.path());
    m_open.clear();
}

std::optional<PanelOpenArchive> PanelArchives::copyLeftBy(const Location& gone,
                                                          const Location& landed) const {
    for (auto it = m_open.crbegin(); it != m_open.crend(); ++it) {
        if (it->root.contains(gone))
            return it->root.contains(landed) ? std::nullopt : std::optional(*it);
    }
    return std::nullopt;
}

std::optional<Location> PanelArchives::sourceAtTop(const Location& url) const {
    if (m_open.isEmpty() || m_open.last().root.path() != url.path())
        return std::nullopt;
    return m_open.last().source;
}

Location PanelArchives::outside(const Location& current) const {
    return m_open.isEmpty() ? current : m_open.first().source.parent();
}

QString PanelArchives::display(const Location& url) const {
    for (auto it = m_open.crbegin(); it != m_open.crend(); ++it) {
        if (!it->root.contains(url))
            continue;
        // With root /t/a.zip, the path /t/a.zip/docs gives /docs after the source's text and a
        // colon; the root itself gives /. The recursion resolves a source that lies in another
        // copy.
        QByteArray inside = url.path().mid(it->root.path().size());
        if (inside.isEmpty())
            inside = "/";
        return display(it->source) + QLatin1Char(':') + QString::fromUtf8(inside);
    }
    if (!url.isLocal())
        return RemoteSession::display(url);
    return url.displayPath();
}
