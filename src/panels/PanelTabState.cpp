/*
 * Keeps the tab list and a working copy of the selected tab's history. To switch tabs, call
 * leaveSelected(), change the index, then enterSelected(); skipping the first loses the working
 * history, skipping the last shows one tab's history in another.
 */
#include "panels/PanelTabState.h"

#include <algorithm>

PanelTabState::PanelTabState(PanelTabs restored)
    : m_tabs(std::move(restored)) {}

void PanelTabState::visited(const Location& left) {
    PanelHistory::push(m_back, left);
    m_forward.clear();
}

std::optional<Location> PanelTabState::takeBack() {
    if (m_back.isEmpty())
        return std::nullopt;
    return m_back.takeLast();
}

std::optional<Location> PanelTabState::takeForward() {
    if (m_forward.isEmpty())
        return std::nullopt;
    return m_forward.takeLast();
}

void PanelTabState::forget(const std::function<bool(const Location&)>& gone) {
    m_back.removeIf(gone);
    m_forward.removeIf(gone);
}

void PanelTabState::leaveSelected(const Location& url, const std::optional<QByteArray>& cursor) {
    // The index must name an existing tab here; it is not checked.
    PanelTab& tab = m_tabs.tabs[m_tabs.index];
    tab.url = url;
    tab.back = m_back;
    tab.forward = m_forward;
    tab.cursor = cursor;
}

void PanelTabState::enterSelected() {
    m_back = selected().back;
    m_forward = selected().forward;
}

void PanelTabState::openAfterSelected(const PanelTab& tab) {
    m_tabs.tabs.insert(m_tabs.index + 1, tab);
    ++m_tabs.index;
    // The lists are emptied without being saved, so leaveSelected() has to run first.
    m_back.clear();
    m_forward.clear();
}

bool PanelTabState::closeSelected() {
    if (m_tabs.tabs.size() < 2)
        return false;
    m_tabs.tabs.removeAt(m_tabs.index);
    // Closing tab 1 of 0..2 keeps index 1, now the right neighbour; closing tab 2 falls back to 1.
    m_tabs.index = std::min(m_tabs.index, int(m_tabs.tabs.size()) - 1);
    return true;
}

bool PanelTabState::canSelect(int index) const {
    return index >= 0 && index < m_tabs.tabs.size() && index != m_tabs.index;
}

std::optional<int> PanelTabState::cycled(int by) const {
    const int count = int(m_tabs.tabs.size());
    if (count < 2)
        return std::nullopt;
    // C++ remainders can be negative, hence the second step: from tab 0 of 3, by -1 gives -1, then
    // 2.
    return ((m_tabs.index + by) % count + count) % count;
}
