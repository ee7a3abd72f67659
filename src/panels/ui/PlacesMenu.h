#pragma once

#include "base/Location.h"
#include "panels/PlaceVolumes.h"

#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QString>

class PanelController;
class QAction;
class QMenu;
class QToolButton;

// The pull-down menu of a panel's places button: the user's standard
// folders, the hotlist with the command to add or remove the current folder,
// and the mounted volumes. It is rebuilt from the store and the mount table
// every time it is about to open, so both panels always show the same hotlist.
class PlacesMenu : public QObject {
    Q_OBJECT
public:
    struct Entry {
        enum Kind { place, separator, toggleHotlist, connectToServer };
        Kind kind = place;
        QString title;
        Location location; // where a place leads
        QString icon;      // icon theme name
    };

    // Installs itself as the menu of the panel's places button. `panel`
    // outlives the menu.
    PlacesMenu(PanelController& panel, QToolButton* button, QObject* parent);

    QMenu* menu() const { return m_menu; }
    void rebuild();

    // What the menu lists for a panel showing `current`, in order.
    static QList<Entry> entries(const Location& current, const QByteArrayList& hotlist,
                                const QList<PlaceVolumes::Volume>& volumes);

private:
    void placeChosen(QAction* action);
    void toggleHotlist();

    PanelController& m_panel;
    QMenu* m_menu;
};
