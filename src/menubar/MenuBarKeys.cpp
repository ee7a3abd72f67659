// The keyboard of the menu bar: the key table for idle, selected and open,
// Alt tapped alone, and the mnemonic letters.
#include "menubar/MenuBarHost.h"
#include "menubar/MenuBarModel.h"
#include "menubar/MenuMnemonics.h"

namespace {
// The modifier keys that count for "Alt alone": Shift, Ctrl (which stands
// for both Control and Command), Alt (Option) and the Super key, which
// this keyboard has in place of none of them but which is a modifier all
// the same.
constexpr Qt::KeyboardModifiers counted =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers countedOf(Qt::KeyboardModifiers modifiers) {
    return modifiers & counted;
}

bool isAltAlone(Qt::KeyboardModifiers modifiers) {
    return countedOf(modifiers) == Qt::AltModifier;
}

bool isCommandHeld(Qt::KeyboardModifiers modifiers) {
    return modifiers.testFlag(Qt::ControlModifier);
}

bool isOpenKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Space || key == Qt::Key_Enter ||
           key == Qt::Key_Down || key == Qt::Key_Up;
}

bool isChooseKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Space || key == Qt::Key_Enter;
}

QString firstCharacter(const MenuKey& key) {
    const QStringList characters = MenuMnemonics::characters(key.characters);
    return characters.isEmpty() ? QString() : characters.first().toLower();
}
} // namespace

std::optional<int> MenuBarModel::titleIndex(const MenuKey& key) const {
    const QString wanted = firstCharacter(key);
    if (wanted.isEmpty())
        return std::nullopt;
    for (int i = 0; i < m_menus.size() && i < m_titleMnemonics.size(); ++i) {
        if (MenuMnemonics::letter(m_menus[i].title, m_titleMnemonics[i]) == wanted)
            return i;
    }
    return std::nullopt;
}

std::optional<int> MenuBarModel::itemIndex(const MenuKey& key) const {
    const QString wanted = firstCharacter(key);
    if (wanted.isEmpty() || !openTitle())
        return std::nullopt;
    for (int i = 0; i < m_entries.size(); ++i) {
        const DropDownEntry& entry = m_entries[i];
        if (entry.enabled && MenuMnemonics::letter(entry.item.title, entry.mnemonic) == wanted)
            return i;
    }
    return std::nullopt;
}

bool MenuBarModel::keyDown(const MenuKey& key) {
    // Alt toggles the bar only when pressed and released with nothing else.
    m_altArmed = false;
    if (m_menus.isEmpty())
        return false;

    if (isIdle()) {
        if (key.key == Qt::Key_F10) {
            if (countedOf(key.modifiers))
                return false;
            select(0);
            return true;
        }
        if (isAltAlone(key.modifiers) && !m_host.isEditingText()) {
            if (const std::optional<int> title = titleIndex(key)) {
                open(*title, true);
                return true;
            }
        }
        return false;
    }

    // The main menu's key equivalents work while the bar is in use: the bar
    // steps aside and lets the key through.
    if (isCommandHeld(key.modifiers)) {
        dismiss();
        return false;
    }

    if (const auto* selected = std::get_if<Selected>(&m_mode)) {
        const int index = selected->index;
        if (isOpenKey(key.key)) {
            open(index, true);
        } else if (key.key == Qt::Key_Escape || key.key == Qt::Key_F10) {
            dismiss();
        } else if (key.key == Qt::Key_Left || key.key == Qt::Key_Right) {
            select(index + (key.key == Qt::Key_Left ? -1 : 1));
        } else if (const std::optional<int> title = titleIndex(key)) {
            open(*title, true);
        } else {
            m_host.beep();
        }
        return true;
    }

    const int index = *openTitle();
    if (isChooseKey(key.key)) {
        if (m_highlighted)
            choose(*m_highlighted);
    } else if (key.key == Qt::Key_Escape) {
        select(index);
    } else if (key.key == Qt::Key_F10) {
        dismiss();
    } else if (key.key == Qt::Key_Left || key.key == Qt::Key_Right) {
        open(wrapped(index + (key.key == Qt::Key_Left ? -1 : 1)), true);
    } else if (key.key == Qt::Key_Down || key.key == Qt::Key_Up) {
        moveHighlight(key.key == Qt::Key_Down ? 1 : -1);
    } else if (const std::optional<int> title =
                   key.modifiers.testFlag(Qt::AltModifier) ? titleIndex(key) : std::nullopt) {
        open(*title, true);
    } else if (const std::optional<int> item = itemIndex(key)) {
        highlight(*item);
        choose(*item);
    } else {
        m_host.beep();
    }
    return true;
}

bool MenuBarModel::flagsChanged(const MenuFlags& flags) {
    if (m_menus.isEmpty()) {
        m_altArmed = false;
        return false;
    }
    if (countedOf(flags.held)) {
        m_altArmed = isAltAlone(flags.held) && flags.changedKey == Qt::Key_Alt &&
                     (!isIdle() || !m_host.isEditingText());
        return false;
    }
    if (!m_altArmed)
        return false;
    m_altArmed = false;
    if (isIdle())
        select(0);
    else
        dismiss();
    return true;
}
