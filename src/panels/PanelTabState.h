#pragma once

#include "base/Location.h"
#include "panels/PanelTab.h"

#include <QList>

#include <functional>
#include <optional>

class Preferences;

// A panel's tabs and the back/forward history of the selected one. The
// selected tab's history lives here while it is selected and is written into
// the tab when another one is selected, so each tab keeps its own.
class PanelTabState {
public:
    explicit PanelTabState(PanelTabs restored);

    const QList<PanelTab>& tabs() const { return m_tabs.tabs; }
    int index() const { return m_tabs.index; }
    const PanelTab& selected() const { return m_tabs.tabs[m_tabs.index]; }
    const QList<Location>& back() const { return m_back; }
    const QList<Location>& forward() const { return m_forward; }

    // --- History of the selected tab --------------------------------------
    // A new folder was shown after `left`: it goes back, forward is dropped.
    void visited(const Location& left);
    std::optional<Location> takeBack();
    std::optional<Location> takeForward();
    void appendBack(const Location& url) { m_back.append(url); }
    void appendForward(const Location& url) { m_forward.append(url); }
    void forget(const std::function<bool(const Location&)>& gone);

    // --- Tabs ---------------------------------------------------------------
    void setSelectedUrl(const Location& url) { m_tabs.tabs[m_tabs.index].url = url; }
    // Keeps the selected tab's folder, history and cursor name for its return.
    void leaveSelected(const Location& url, const std::optional<QByteArray>& cursor);
    // Takes over the selected tab's history (after selecting or closing).
    void enterSelected();
    // Opens a tab with an empty history right after the selected one and
    // selects it.
    void openAfterSelected(const PanelTab& tab);
    // Closes the selected tab and selects its neighbour; never the last tab.
    bool closeSelected();
    // Whether `index` names a tab other than the selected one.
    bool canSelect(int index) const;
    void setIndex(int index) { m_tabs.index = index; }
    // The tab `by` places from the selected one, wrapping around; none while
    // there is a single tab.
    std::optional<int> cycled(int by) const;

    void save(Preferences& preferences, const QString& id) const { m_tabs.save(preferences, id); }

private:
    PanelTabs m_tabs;
    QList<Location> m_back;
    QList<Location> m_forward;
};
