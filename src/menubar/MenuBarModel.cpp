/*
 * Moves the menu bar between idle, selected and open, with m_mode as the record of which it is.
 * open() reads a menu into m_entries, fixing enabled and checked states at that moment;
 * highlighting and choosing then work on those rows by index. A transition changes the state first
 * and asks the host to redraw afterwards, and dismiss() is the common way back to idle.
 */
#include "menubar/MenuBarModel.h"

#include "menubar/MenuBarHost.h"
#include "menubar/MenuMnemonics.h"
#include "window/ShortcutText.h"

#include <QStringList>
#include <QTimer>

MenuBarModel::MenuBarModel(MenuBarHost& host, QObject* parent)
    : QObject(parent)
    , m_host(host) {}

void MenuBarModel::setMenus(QList<CommandMenu> menus) {
    // Dismissing comes first, so the mode holds no index into the list that is about to be
    // replaced.
    dismiss();
    m_menus = std::move(menus);
    QStringList titles;
    for (const CommandMenu& menu : m_menus)
        titles << menu.title;
    m_titleMnemonics = MenuMnemonics::mnemonics(titles);
    m_entries.clear();
    m_highlighted.reset();
    m_host.redraw();
}

std::optional<int> MenuBarModel::activeTitle() const {
    if (const auto* selected = std::get_if<Selected>(&m_mode))
        return selected->index;
    return openTitle();
}

std::optional<int> MenuBarModel::openTitle() const {
    if (const auto* open = std::get_if<Open>(&m_mode))
        return open->index;
    return std::nullopt;
}

void MenuBarModel::open(int index, bool keyboard) {
    if (index < 0 || index >= m_menus.size() || !m_host.hasWindow())
        return;
    const QList<CommandEntry>& items = m_menus[index].entries;
    // A separator adds an empty title instead of being left out, so that mnemonics[i] still
    // belongs to items[i].
    QStringList titles;
    for (const CommandEntry& item : items)
        titles << (item.separator ? QString() : item.title);
    const QList<std::optional<int>> mnemonics = MenuMnemonics::mnemonics(titles);
    m_entries.clear();
    for (int i = 0; i < items.size(); ++i) {
        const CommandEntry& item = items[i];
        DropDownEntry entry;
        entry.item = item;
        entry.mnemonic = mnemonics[i];
        entry.shortcut = ShortcutText::text(item);
        entry.enabled = !item.separator && m_host.isEnabled(item);
        entry.checked = item.checkable && m_host.isChecked(item);
        m_entries << entry;
    }
    m_highlighted.reset();
    if (keyboard) {
        // Only separators are skipped, so the highlight can land on a disabled entry, which
        // choose() then ignores.
        for (int i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].item.separator) {
                m_highlighted = i;
                break;
            }
        }
        m_showsMnemonics = true;
    }
    m_host.showDropDown(index);
    m_mode = Open{index};
    m_host.redraw();
}

void MenuBarModel::choose(int entry) {
    if (entry < 0 || entry >= m_entries.size())
        return;
    const DropDownEntry& chosen = m_entries[entry];
    if (!chosen.enabled || chosen.item.command.isEmpty())
        return;
    // Copied because the lambda runs later, when m_entries may already hold another menu.
    const CommandEntry item = chosen.item;
    dismiss();
    // The command may open a window or a modal dialog of its own: it runs
    // once the drop-down is gone and this event has been handled.
    QTimer::singleShot(0, this, [this, item] { m_host.perform(item); });
}

void MenuBarModel::moveHighlight(int step) {
    const int count = int(m_entries.size());
    if (count == 0)
        return;
    // Without a highlight the start lies just outside the list, so a step down tries row 0 first
    // and a step up the last row.
    int at = m_highlighted ? *m_highlighted : (step > 0 ? -1 : count);
    for (int tried = 0; tried < count; ++tried) {
        // The remainder of a negative number is negative, so count is added before the second one:
        // with 5 rows, going up from 0 gives -1, then 4. The loop's bound ends the search when all
        // rows are separators.
        at = ((at + step) % count + count) % count;
        if (m_entries[at].item.separator)
            continue;
        if (m_highlighted != at) {
            m_highlighted = at;
            m_host.redraw();
        }
        return;
    }
}

void MenuBarModel::highlight(std::optional<int> entry) {
    if (entry && (*entry < 0 || *entry >= m_entries.size() || m_entries[*entry].item.separator))
        entry.reset();
    // Pointer movement within one row ends here without a redraw.
    if (m_highlighted == entry)
        return;
    m_highlighted = entry;
    m_host.redraw();
}

void MenuBarModel::titlePressed(int index) {
    m_dragMoved = false;
    // An empty optional never equals an index, so a press on a title that is merely selected goes
    // on to open it.
    if (openTitle() == index) {
        dismiss();
        return;
    }
    // open() leaves this flag alone for the mouse, so underlines left over from the keyboard are
    // switched off here.
    m_showsMnemonics = false;
    open(index, false);
}

void MenuBarModel::titleDragged(std::optional<int> entry) {
    if (!openTitle())
        return;
    m_dragMoved = true;
    highlight(entry);
}

void MenuBarModel::titleReleased(std::optional<int> entry) {
    const bool dragged = m_dragMoved;
    m_dragMoved = false;
    // Without a drag the release does nothing, so a plain click leaves the menu open, while press,
    // drag to an entry and release chooses it.
    if (dragged && openTitle() && entry)
        choose(*entry);
}

bool MenuBarModel::mouseDown(Place place) {
    m_altArmed = false;
    if (isIdle() || place != Place::elsewhere)
        return false;
    // Read before dismiss() resets the mode. If a title was only selected, the bar goes idle and
    // the click still goes through.
    const bool wasOpen = openTitle().has_value();
    dismiss();
    return wasOpen;
}

void MenuBarModel::dismiss() {
    m_host.hideDropDown();
    m_mode = Idle{};
    m_showsMnemonics = false;
    m_altArmed = false;
    m_dragMoved = false;
    m_host.redraw();
}

void MenuBarModel::select(int index) {
    m_host.hideDropDown();
    m_mode = Selected{wrapped(index)};
    m_showsMnemonics = true;
    m_host.redraw();
}

int MenuBarModel::wrapped(int index) const {
    const int count = int(m_menus.size());
    // With 4 menus, 4 becomes 0 and -1 becomes 3; the test for 0 avoids a division by zero.
    return count == 0 ? 0 : ((index % count) + count) % count;
}
