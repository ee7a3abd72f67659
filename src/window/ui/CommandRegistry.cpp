/*
 * Keeps the built commands in a hash by name and carries out entries of two kinds: responder
 * entries go to the widget with the keyboard focus, the others run their registered action.
 * Performing an entry asks isEnabled first, then either tries a slot and falls back on a key
 * press, or hands the name to the overload for bare names. That overload asks the enabling rule
 * itself, because callers can also reach it without an entry.
 */
#include "window/ui/CommandRegistry.h"

#include "window/ui/KeyEquivalent.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>

#include <stdexcept>

void CommandRegistry::add(const QString& command, Action action) {
    if (m_actions.contains(command))
        throw std::logic_error("command " + command.toStdString() + " is registered twice");
    m_actions.insert(command, std::move(action));
}

bool CommandRegistry::isBuilt(const QString& command) const {
    return m_actions.contains(command);
}

bool CommandRegistry::isEnabled(const CommandEntry& entry) const {
    if (entry.separator || entry.command.isEmpty())
        return true;
    // Counts as enabled without a look at the focus; whether a widget takes it shows only in what
    // perform returns.
    if (entry.target == CommandEntry::Target::responder)
        return true;
    // The rule is not asked about a name that has no action.
    return isBuilt(entry.command) && m_enabled(entry.command);
}

bool CommandRegistry::isChecked(const CommandEntry& entry) const {
    return entry.checkable && m_checked(entry.command);
}

bool CommandRegistry::perform(const CommandEntry& entry) const {
    if (entry.separator || !isEnabled(entry))
        return false;
    if (entry.target == CommandEntry::Target::responder) {
        return sendToFocus(entry.command) || sendKeyToFocus(KeyEquivalent::keySequence(entry));
    }
    return perform(entry.command);
}

bool CommandRegistry::perform(const QString& command) const {
    const auto found = m_actions.constFind(command);
    if (found == m_actions.constEnd() || !m_enabled(command))
        return false;
    // A copy: the action may replace registrations while it runs.
    const Action action = *found;
    action();
    return true;
}

bool CommandRegistry::sendToFocus(const QString& action) {
    const QByteArray signature = action.toLatin1() + "()";
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        // The nearest widget with the slot ends the search: "copy" is looked up as "copy()", and
        // its parents are not tried even if the call fails.
        if (widget->metaObject()->indexOfMethod(signature.constData()) >= 0)
            return QMetaObject::invokeMethod(widget, action.toLatin1().constData());
    }
    return false;
}

bool CommandRegistry::sendKeyToFocus(const QKeySequence& key) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || key.isEmpty())
        return false;
    // Of a sequence with several chords, only the first is sent.
    const QKeyCombination combination = key[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(focus, &press);
    QApplication::sendEvent(focus, &release);
    return press.isAccepted();
}
