#pragma once

#include "base/Location.h"

#include <QByteArrayList>

class Preferences;

// The user's favourite folders, shared by both panels: the paths stored under
// "hotlist" in the preference store, in the order they were added. Nothing is
// cached, so a change made through one panel is what the other reads next.
//
// The store keeps texts; a path that is not valid UTF-8 does not survive the
// round trip, so such a folder cannot be added.
class Hotlist {
public:
    static QByteArrayList paths(const Preferences& store);
    static bool contains(const Preferences& store, const Location& folder);
    // Adds the folder's path at the end, or removes its first entry when it
    // is already listed. Server locations are never stored.
    static void toggle(Preferences& store, const Location& folder);

    static inline const QString key = QStringLiteral("hotlist");
};
