// Member functions of PanelController (see its header).
// The panel's tabs: each keeps its folder, history and cursor name while
// another tab is selected.

#include "panels/PanelController.h"

#include "settings/Preferences.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace {
Location homeLocation() {
    return Location::local(QFile::encodeName(QDir::homePath()));
}
} // namespace

Location PanelController::tabLocation() const {
    return m_archives.outside(m_currentURL);
}

void PanelController::saveState() {
    m_tabState.setSelectedUrl(tabLocation());
    m_tabState.save(*m_defaults, m_id);
}

void PanelController::snapshot() {
    m_tabState.leaveSelected(tabLocation(), cursorName());
}

void PanelController::loadTab() {
    m_tabState.enterSelected();
    const Tab tab = m_tabState.selected();
    QPointer<PanelController> self(this);
    navigate(tab.url, tab.cursor, true, false, [self](bool ok) {
        if (!ok && self)
            self->navigate(homeLocation(), std::nullopt, true, false);
    });
}

void PanelController::newTab() {
    snapshot();
    m_tabState.openAfterSelected(Tab{tabLocation(), {}, {}, cursorName()});
    updateTabs();
    saveState();
}

void PanelController::closeTab() {
    // The tabs follow when the tab's folder is shown: refreshing them now
    // would write the old folder into the newly selected tab.
    if (m_tabState.closeSelected())
        loadTab();
}

void PanelController::selectTab(int index) {
    if (!m_tabState.canSelect(index))
        return;
    snapshot();
    m_tabState.setIndex(index);
    loadTab();
}

void PanelController::cycleTab(int by) {
    if (const std::optional<int> index = m_tabState.cycled(by))
        selectTab(*index);
}

void PanelController::updateTabs() {
    m_tabState.setSelectedUrl(tabLocation());
    Q_EMIT tabsChanged();
}
