#pragma once

#include "base/Location.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// An archive a panel is inside: the archive file and the folder it was
// unpacked into.
struct PanelOpenArchive {
    Location source;
    Location root;
};

// The archives a panel is inside, outermost first (an archive opened from
// within another one follows it). Each unpacked copy is deleted when the
// panel leaves it.
class PanelArchives {
public:
    const QList<PanelOpenArchive>& list() const { return m_open; }
    bool isEmpty() const { return m_open.isEmpty(); }

    void entered(const Location& source, const Location& root) { m_open.append({source, root}); }
    // Forgets the innermost archive when it is the one unpacked into `root`
    // (opening it failed; its copy is the caller's to delete).
    void enterFailed(const Location& root);
    // Leaves, innermost first, every archive whose copy does not hold `url`
    // and deletes its copy; `left` hears each copy's root before the next.
    void leaveFor(const Location& url, const std::function<void(const Location& root)>& left);
    // Deletes every copy (the panel is going away).
    void removeAll();

    // When the panel climbed from `gone` (a folder that went away) to
    // `landed`: the innermost archive whose copy held `gone` but does not
    // hold `landed`, that is, whose copy went away with it.
    std::optional<PanelOpenArchive> copyLeftBy(const Location& gone, const Location& landed) const;
    // The archive file to go up to from `url`, when `url` is the top of the
    // innermost copy.
    std::optional<Location> sourceAtTop(const Location& url) const;
    // Where the panel stands outside every archive: the outermost archive
    // file's folder, or `current` when not in an archive.
    Location outside(const Location& current) const;
    // How a location reads for people: paths inside a copy as
    // "archive:/inside", server locations in their display form, local ones
    // as their path.
    QString display(const Location& url) const;

private:
    QList<PanelOpenArchive> m_open;
};
