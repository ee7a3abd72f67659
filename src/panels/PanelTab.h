#pragma once

#include "base/Location.h"

#include <QList>

#include <optional>

class Preferences;

// One tab of a panel: its folder, its history while it is not the selected
// tab, and the name the cursor was on when it was left.
struct PanelTab {
    Location url;
    QList<Location> back;
    QList<Location> forward;
    std::optional<QByteArray> cursor;
};

// The tabs a panel keeps between runs, under "<id>.tabs" (a list of local
// paths as readable text, see PathText) and "<id>.tabIndex".
struct PanelTabs {
    QList<PanelTab> tabs;
    int index = 0;

    // Always at least one tab (the home folder when nothing is stored) and an
    // index clamped into the list.
    static PanelTabs restore(const Preferences& preferences, const QString& id);
    // Server tabs are stored as the home folder: they cannot be reopened.
    void save(Preferences& preferences, const QString& id) const;
};

// Back/forward history of the selected tab: at most this many folders back.
namespace PanelHistory {
inline constexpr int backLimit = 50;
// Appends `url`, dropping the oldest entries beyond the limit.
void push(QList<Location>& back, const Location& url);
} // namespace PanelHistory
