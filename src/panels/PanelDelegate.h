#pragma once

#include "base/Error.h"
#include "base/Location.h"
#include "files/FileItem.h"
#include "panels/ServerFolders.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

class PanelController;

// What a panel asks of the window that holds it: whatever needs the user,
// the desktop or the rest of the window. The panel never shows anything
// itself; the window answers with its dialogs and the desktop's services,
// tests with scripted answers. The panel holds its delegate without owning
// it; when the delegate is also a QObject, calls stop once it has been
// destroyed. Every call comes on the main thread.
class PanelDelegate {
public:
    virtual ~PanelDelegate() = default;

    // --- The user ----------------------------------------------------------
    // Something failed: `message` says what, `informative` why. Returns once
    // the user has seen it.
    virtual void alert(const QString& message, const QString& informative) = 0;
    // The password of an archive being opened; `wrong` when the previous
    // answer did not fit. No answer means the user gave up.
    virtual std::optional<QString> archivePassword(const QString& archiveName, bool wrong) = 0;

    // --- Opening files -----------------------------------------------------
    // A local file, with the desktop's application for its type.
    virtual void openWithDesktop(const Location& file) = 0;
    // A file of a server folder; `editor` empty for the default application.
    virtual void openRemote(const FileItem& item, const QString& editor) = 0;
    // Renames a server item (the in-place rename in a server folder); throws
    // Error with the server's text, or Cancelled when the user gave up
    // waiting. Without a window there is no session to reach.
    virtual void renameRemote(const Location&, const Location&) {
        throw ServerFolders::notConnected();
    }

    // --- The window around the panel ---------------------------------------
    // The panel's table has just taken keyboard focus.
    virtual void panelDidBecomeActive(PanelController* panel) = 0;
    // Right click on a row (the row is already the cursor row): the window's
    // menu for the panel, shown at `globalPos`.
    virtual void panelContextMenu(PanelController* panel, const QPoint& globalPos) = 0;
    // Paste (Ctrl+V) in the panel's table.
    virtual void paste(PanelController* into, bool move) = 0;
    // An accepted drop of file locations onto the panel.
    virtual void panelDrop(const QList<Location>& urls, const Location& into, bool move) = 0;
    // A drop answered with "Link Here": symbolic links to `urls` in `into`.
    virtual void panelLink(const QList<Location>& urls, const Location& into) = 0;
    // The cursor row changed: forget a downloaded preview, and refresh the
    // preview when this panel is the active one.
    virtual void panelCursorDidChange(PanelController* panel) = 0;
    // The panel that Tab moves the keyboard focus to.
    virtual PanelController* otherPanel(PanelController* panel) = 0;
    // "Connect to Server…" chosen in the panel's places menu. A window
    // without server commands offers nothing.
    virtual void showConnections(PanelController* panel) { (void)panel; }
};
