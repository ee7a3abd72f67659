#pragma once

#include "base/Location.h"
#include "files/FileItem.h"

#include <QList>
#include <QString>

class PanelViewController;
class QMenu;

// What a panel asks of the window that holds it. The panel holds its delegate
// without owning it; when the delegate is also a QObject, calls stop once it
// has been destroyed. Every call comes on the main thread.
class PanelDelegate {
public:
    virtual ~PanelDelegate() = default;

    // The panel's table has just taken keyboard focus.
    virtual void panelDidBecomeActive(PanelViewController* panel) = 0;
    // Right click on a row (the row is already the cursor row). The menu stays
    // the delegate's; the panel only shows it. Nothing shows for nullptr.
    virtual QMenu* panelContextMenu(PanelViewController* panel) = 0;
    // Paste (Ctrl+V) in the panel's table.
    virtual void paste(PanelViewController* into, bool move) = 0;
    // An accepted drop of file locations onto the panel.
    virtual void panelDrop(const QList<Location>& urls, const Location& into, bool move) = 0;
    // Opening a file of a server folder; `editor` empty for the default application.
    virtual void openRemote(const FileItem& item, const QString& editor) = 0;
    // Renames a server item (the in-place rename in a server folder); throws
    // Error with the server's text, or Cancelled when the user gave up
    // waiting. Without a window there is no session to reach.
    virtual void renameRemote(const Location& from, const Location& to);
    // "Connect to Server…" chosen in the panel's places menu.
    virtual void showConnections(PanelViewController* panel) = 0;
    // The cursor row changed: forget a downloaded preview, and refresh the
    // preview when this panel is the active one.
    virtual void panelCursorDidChange(PanelViewController* panel) = 0;
    // The panel that Tab moves the keyboard focus to.
    virtual PanelViewController* otherPanel(PanelViewController* panel) = 0;
};
