// Member functions of PanelViewController (see its header).
// The panel's tabs: each keeps its folder, history and cursor name while
// another tab is selected.

#include "panels/ui/PanelViewController.h"

#include "settings/Preferences.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace {
Location homeLocation() {
    return Location::local(QFile::encodeName(QDir::homePath()));
}
} // namespace

Location PanelViewController::tabLocation() const {
    return m_archives.outside(m_currentURL);
}

void PanelViewController::saveState() {
    m_tabState.setSelectedUrl(tabLocation());
    m_tabState.save(*m_defaults, m_id);
}

void PanelViewController::snapshot() {
    m_tabState.leaveSelected(tabLocation(), cursorName());
}

void PanelViewController::loadTab() {
    m_tabState.enterSelected();
    const Tab tab = m_tabState.selected();
    QPointer<PanelViewController> self(this);
    navigate(tab.url, tab.cursor, true, false, [self](bool ok) {
        if (!ok && self)
            self->navigate(homeLocation(), std::nullopt, true, false);
    });
}

void PanelViewController::newTab() {
    snapshot();
    m_tabState.openAfterSelected(Tab{tabLocation(), {}, {}, cursorName()});
    updateTabBar();
    saveState();
}

void PanelViewController::closeTab() {
    // The tab bar follows when the tab's folder is shown: refreshing it now
    // would write the old folder into the newly selected tab.
    if (m_tabState.closeSelected())
        loadTab();
}

void PanelViewController::selectTab(int index) {
    if (!m_tabState.canSelect(index))
        return;
    snapshot();
    m_tabState.setIndex(index);
    loadTab();
}

void PanelViewController::cycleTab(int by) {
    if (const std::optional<int> index = m_tabState.cycled(by))
        selectTab(*index);
}

void PanelViewController::tabClicked(int index) {
    selectTab(index);
    focusTable();
}

void PanelViewController::updateTabBar() {
    if (!m_view.tabBar)
        return;
    m_tabState.setSelectedUrl(tabLocation());
    m_view.showTabs(m_tabState.tabs(), m_tabState.index());
}
