/*
 * Turns a panel row into an outgoing drag, and a drag's data into a copy, move or link for the
 * panel's delegate to carry out. On the way out, startDrag collects the locations, packs them as a
 * URI list and blocks in the drag loop. On the way in, decide settles the target folder, the
 * sources and the action without changing anything, and acceptDrop runs it again at the drop
 * before it calls the delegate. No state is kept between calls, so each answer rests on the
 * arguments and the panel as it is then.
 */
#include "panels/ui/PanelDragDrop.h"

#include "base/PathNames.h"
#include "panels/PanelController.h"
#include "panels/PanelDelegate.h"
#include "panels/PanelModel.h"
#include "panels/ui/DropMenu.h"
#include "settings/DropSetting.h"

#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <sys/stat.h>

namespace {
// The device number of the file system that holds the path, or nullopt when the path cannot be
// examined. Without followLink a symbolic link counts by where the link itself lies, not by where
// it points.
std::optional<dev_t> volumeOf(const QByteArray& path, bool followLink) {
    struct stat st;
    const int result = followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    if (result != 0)
        return std::nullopt;
    return st.st_dev;
}

// Falls back on the second action when the drag does not offer the first: Ctrl on a drag that
// allows only moving still gives a move.
Qt::DropAction preferring(Qt::DropAction first, Qt::DropAction second, Qt::DropActions allowed) {
    if (allowed & first)
        return first;
    if (allowed & second)
        return second;
    return Qt::IgnoreAction;
}
} // namespace

namespace PanelDragDrop {

QList<Location> draggedLocations(const PanelController& panel, int row) {
    const PanelModel& model = *panel.model();
    if (!panel.currentURL().isLocal() || row < 0 || row >= model.count() || model.isParentRow(row))
        return {};
    const FileItem& dragged = model.item(row);
    QList<Location> locations{dragged.url};
    if (model.isMarked(dragged.name) && model.markedCount() > 1) {
        // The dragged row first, then the other marked rows in table order.
        for (const FileItem& item : panel.operationItems()) {
            // The dragged item already heads the list, so it is skipped here to keep it from being
            // carried twice.
            if (item.name != dragged.name)
                locations << item.url;
        }
    }
    return locations;
}

QMimeData* dragData(const QList<Location>& locations) {
    if (locations.isEmpty())
        return nullptr;
    // Written by hand: the paths' bytes are percent-encoded by Location, and
    // no decoding step may touch them on the way.
    QByteArray uriList;
    for (const Location& location : locations)
        uriList += location.toUrl().toEncoded() + "\r\n";
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uriList);
    return data;
}

void startDrag(const PanelController& panel, int row, QWidget* source) {
    const QList<Location> locations = draggedLocations(panel, row);
    QMimeData* data = dragData(locations);
    if (!data)
        return;
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    // The list cannot be empty here, since dragData returns null for an empty one. Its first entry
    // is the dragged row, which lends the drag its icon.
    const QIcon icon = QFileIconProvider().icon(QFileInfo(locations.first().displayPath()));
    drag->setPixmap(icon.pixmap(32, 32));
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

Location dropFolder(const PanelController& panel, const DropPoint& point) {
    const PanelModel& model = *panel.model();
    if (point.onRow && point.row >= 0 && point.row < model.count()) {
        const FileItem& item = model.item(point.row);
        // A directory that counts as a package is treated like a file, so a drop on it lands in
        // the panel's own folder.
        if (item.isParent || (item.isDirectory && !item.isPackage))
            return item.url;
    }
    return panel.currentURL();
}

QList<Location> droppedURLs(const QMimeData* data) {
    QList<Location> locations;
    if (!data || !data->hasUrls())
        return locations;
    for (const QUrl& url : data->urls()) {
        // Other addresses, such as web links, are passed over; a drag with nothing else leaves
        // decide without sources, and the drop is refused.
        if (url.isLocalFile())
            locations << Location::fromUrl(url);
    }
    return locations;
}

Qt::DropAction dragOperation(const QList<Location>& sources, const Location& target,
                             Qt::DropActions allowed, Qt::KeyboardModifiers modifiers,
                             DropSetting::Choice plain) {
    if (modifiers & Qt::ControlModifier)
        return preferring(Qt::CopyAction, Qt::MoveAction, allowed);
    if (modifiers & Qt::ShiftModifier)
        return preferring(Qt::MoveAction, Qt::CopyAction, allowed);
    if (plain == DropSetting::Choice::copy)
        return preferring(Qt::CopyAction, Qt::MoveAction, allowed);
    // The target is followed through a link because the files land in the folder it leads to,
    // while a source link is itself the thing moved.
    const std::optional<dev_t> targetVolume = volumeOf(target.path(), true);
    for (const Location& source : sources) {
        // One source on another volume turns the whole drop into a copy: three files beside the
        // target and one on a USB stick are all copied.
        if (volumeOf(source.path(), false) != targetVolume)
            return preferring(Qt::CopyAction, Qt::MoveAction, allowed);
    }
    return preferring(Qt::MoveAction, Qt::CopyAction, allowed);
}

Decision decide(const PanelController& panel, const QMimeData* data, const DropPoint& point,
                Qt::DropActions allowed, Qt::KeyboardModifiers modifiers) {
    Decision decision;
    if (!panel.currentURL().isLocal() || panel.isInsideArchive())
        return decision;
    decision.target = dropFolder(panel, point);
    if (decision.target != panel.currentURL())
        decision.highlightRow = point.row;
    const QByteArray target = PathNames::standardized(decision.target.path());
    for (const Location& source : droppedURLs(data)) {
        // Sources already in the target folder drop out singly: /a/x and /b/y dropped on /a leave
        // only /b/y. Both sides are standardized so that the comparison does not depend on
        // spelling.
        if (PathNames::standardized(source.parent().path()) != target)
            decision.sources << source;
    }
    if (decision.sources.isEmpty())
        return decision;
    for (const Location& source : std::as_const(decision.sources)) {
        const QByteArray path = PathNames::standardized(source.path());
        // A folder cannot go into itself: /a/b dropped on /a/b/c is refused, and one such source
        // refuses the whole drop, as the action is still IgnoreAction.
        if (PathNames::isBelowOrAt(target, path))
            return decision;
    }
    const DropSetting::Choice plain = DropSetting::choice(*panel.defaults());
    decision.action = dragOperation(decision.sources, decision.target, allowed, modifiers, plain);
    decision.ask = decision.action != Qt::IgnoreAction &&
                   !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) &&
                   plain == DropSetting::Choice::ask;
    return decision;
}

Qt::DropAction acceptDrop(const PanelController& panel, const QMimeData* data,
                          const DropPoint& point, Qt::DropActions allowed,
                          Qt::KeyboardModifiers modifiers, QWidget* parent,
                          const QPoint& globalPos) {
    const Decision decision = decide(panel, data, point, allowed, modifiers);
    if (decision.action == Qt::IgnoreAction)
        return Qt::IgnoreAction;
    Qt::DropAction action = decision.action;
    if (decision.ask) {
        // The answer replaces the action worked out from the volumes, and cancelling returns
        // before the delegate hears of the drop.
        switch (DropMenu::ask(parent, globalPos, allowed.testFlag(Qt::CopyAction),
                              allowed.testFlag(Qt::MoveAction))) {
        case DropMenu::Answer::copy:
            action = Qt::CopyAction;
            break;
        case DropMenu::Answer::move:
            action = Qt::MoveAction;
            break;
        case DropMenu::Answer::link:
            action = Qt::LinkAction;
            break;
        case DropMenu::Answer::cancel:
            return Qt::IgnoreAction;
        }
    }
    PanelDelegate* delegate = panel.delegate();
    if (action == Qt::LinkAction) {
        if (delegate)
            delegate->panelLink(decision.sources, decision.target);
        return allowed.testFlag(Qt::LinkAction) ? Qt::LinkAction : Qt::CopyAction;
    }
    if (delegate)
        delegate->panelDrop(decision.sources, decision.target, action == Qt::MoveAction);
    return action;
}
} // namespace PanelDragDrop
