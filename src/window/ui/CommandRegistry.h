#pragma once

#include "window/CommandEntry.h"

#include <QHash>
#include <QKeySequence>
#include <QString>

#include <functional>

// The commands that are built, by name, and the one place that decides
// whether an entry is enabled or checked and carries it out. The menus, the
// function-key bar and the context menu all go through it, so an item whose
// command nobody has built is never shown.
class CommandRegistry {
public:
    using Action = std::function<void()>;
    using Rule = std::function<bool(const QString& command)>;

    // Throws std::logic_error when `command` is already registered: two
    // areas claiming one name is a wiring fault, and the first must neither
    // be replaced nor shadow the second unnoticed.
    void add(const QString& command, Action action);
    bool isBuilt(const QString& command) const;

    // The enabling rule for window-controller commands; everything is enabled
    // until one is set.
    void setEnabledRule(Rule rule) { m_enabled = std::move(rule); }
    // The check mark of checkable entries.
    void setCheckedRule(Rule rule) { m_checked = std::move(rule); }

    bool isEnabled(const CommandEntry& entry) const;
    bool isChecked(const CommandEntry& entry) const;

    // Runs the entry when it is enabled; a disabled entry does nothing, as a
    // disabled menu item's key would. Focus commands go to the focused
    // control: its slot of that name, else the entry's key. Returns whether
    // something ran.
    bool perform(const CommandEntry& entry) const;
    bool perform(const QString& command) const;

    // Sends a standard edit action ("copy", "cut", "paste", "selectAll") to the
    // widget with keyboard focus, or the nearest of its parents that has a
    // slot of that name.
    static bool sendToFocus(const QString& action);
    // Hands the focused widget the key itself, for widgets that take the
    // standard edit keys in their key handling rather than through a slot.
    static bool sendKeyToFocus(const QKeySequence& key);

private:
    QHash<QString, Action> m_actions;
    Rule m_enabled = [](const QString&) { return true; };
    Rule m_checked = [](const QString&) { return false; };
};
