// Member functions of PanelViewController (see its header).
// The panel's tabs: each keeps its folder, history and cursor name while
// another tab is selected.

#include "panels/PanelViewController.h"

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
    if (!m_openArchives.isEmpty())
        return m_openArchives.first().source.parent();
    return m_currentURL;
}

void PanelViewController::saveState() {
    m_tabs[m_tabIndex].url = tabLocation();
    PanelTabs{m_tabs, m_tabIndex}.save(*m_defaults, m_id);
}

void PanelViewController::snapshot() {
    Tab& tab = m_tabs[m_tabIndex];
    tab.url = tabLocation();
    tab.back = m_back;
    tab.forward = m_forward;
    tab.cursor = cursorName();
}

void PanelViewController::loadTab(const Tab& tab) {
    m_back = tab.back;
    m_forward = tab.forward;
    QPointer<PanelViewController> self(this);
    navigate(tab.url, tab.cursor, true, false, [self](bool ok) {
        if (!ok && self)
            self->navigate(homeLocation(), std::nullopt, true, false);
    });
}

void PanelViewController::newTab() {
    snapshot();
    Tab tab{tabLocation(), {}, {}, cursorName()};
    m_tabs.insert(m_tabIndex + 1, tab);
    ++m_tabIndex;
    m_back.clear();
    m_forward.clear();
    updateTabBar();
    saveState();
}

void PanelViewController::closeTab() {
    if (m_tabs.size() < 2)
        return;
    m_tabs.removeAt(m_tabIndex);
    m_tabIndex = std::min(m_tabIndex, int(m_tabs.size()) - 1);
    // The tab bar follows when the tab's folder is shown: refreshing it now
    // would write the old folder into the newly selected tab.
    loadTab(m_tabs[m_tabIndex]);
}

void PanelViewController::selectTab(int index) {
    if (index < 0 || index >= m_tabs.size() || index == m_tabIndex)
        return;
    snapshot();
    m_tabIndex = index;
    loadTab(m_tabs[index]);
}

void PanelViewController::cycleTab(int by) {
    const int count = int(m_tabs.size());
    if (count < 2)
        return;
    selectTab(((m_tabIndex + by) % count + count) % count);
}

void PanelViewController::tabClicked(int index) {
    selectTab(index);
    focusTable();
}

void PanelViewController::updateTabBar() {
    if (!m_view.tabBar)
        return;
    m_tabs[m_tabIndex].url = tabLocation();
    m_view.showTabs(m_tabs, m_tabIndex);
}
