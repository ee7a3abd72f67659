#pragma once

#include "base/Location.h"
#include "settings/DropSetting.h"

#include <QList>
#include <QPoint>
#include <Qt>

#include <optional>

class PanelController;
class QMimeData;
class QWidget;

// What a panel decides as a drag source and a drop target. The table only
// forwards its events here. Dragged items travel as file locations in
// "text/uri-list", which other applications accept; drops of file locations
// come from other applications and from the other panel alike.
namespace PanelDragDrop {
// Where a drop lands: on a row, or between rows / outside the rows.
struct DropPoint {
    int row = -1;
    bool onRow = false;
};

// The file locations a drag starting on `row` carries: every marked item when
// that row is marked and more than one is, else that row alone. Empty for
// the parent row and in a folder that is not local.
QList<Location> draggedLocations(const PanelController& panel, int row);
// The drag payload for those locations (nullptr for none).
QMimeData* dragData(const QList<Location>& locations);
// Starts the drag of `row` from `source` (blocks until the drop ends, as
// drags do).
void startDrag(const PanelController& panel, int row, QWidget* source);

// A drop on the parent row or on a folder lands in that folder; anything
// else in the panel's own folder.
Location dropFolder(const PanelController& panel, const DropPoint& point);
// The file locations on a drag's data.
QList<Location> droppedURLs(const QMimeData* data);
// Copy or move for sources dropped into `target`: Ctrl copies, Shift moves;
// without either, as the plain-drop setting `plain` says: a drop within one
// volume moves and one across volumes copies (also the feedback while a drop
// that asks is dragged), or always copy. IgnoreAction when the drag allows
// neither.
Qt::DropAction dragOperation(const QList<Location>& sources, const Location& target,
                             Qt::DropActions allowed, Qt::KeyboardModifiers modifiers,
                             DropSetting::Choice plain);

struct Decision {
    Qt::DropAction action = Qt::IgnoreAction;
    Location target;
    QList<Location> sources;
    // The row to highlight, or -1 for the whole table.
    int highlightRow = -1;
    // No modifier and the setting asks: the drop shows DropMenu.
    bool ask = false;
};
// What a drop at `point` would do: IgnoreAction in a server folder, inside an
// archive, when every source already lies in the target folder, or when the
// target is a source or lies inside one.
Decision decide(const PanelController& panel, const QMimeData* data, const DropPoint& point,
                Qt::DropActions allowed, Qt::KeyboardModifiers modifiers);
// Carries an accepted drop out through the panel's delegate, asking first
// with DropMenu at `globalPos` (over `parent`) when the decision says so;
// returns the action taken (IgnoreAction when refused or cancelled; a link
// is LinkAction when the drag allows it, else CopyAction: the source keeps
// its items either way).
Qt::DropAction acceptDrop(const PanelController& panel, const QMimeData* data,
                          const DropPoint& point, Qt::DropActions allowed,
                          Qt::KeyboardModifiers modifiers, QWidget* parent = nullptr,
                          const QPoint& globalPos = {});
} // namespace PanelDragDrop
