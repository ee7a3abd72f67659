/*
 * Translates a command entry's key and modifier bits into Qt key sequences; an entry without a
 * main key can still have Linux keys.
 */
#include "window/ui/KeyEquivalent.h"

#include <Qt>

namespace {
int qtModifiers(int modifiers) {
    int result = 0;
    // Command and Control together still give one Ctrl, so entries differing only in these two end
    // up on the same keys.
    if (modifiers & (CommandEntry::commandKey | CommandEntry::controlKey))
        result |= Qt::ControlModifier;
    if (modifiers & CommandEntry::optionKey)
        result |= Qt::AltModifier;
    if (modifiers & CommandEntry::shiftKey)
        result |= Qt::ShiftModifier;
    return result;
}

} // namespace

namespace KeyEquivalent {

QKeySequence keySequence(const CommandEntry& entry) {
    if (entry.key == 0)
        return {};
    return QKeySequence(entry.key | qtModifiers(entry.modifiers));
}

QList<QKeySequence> keySequences(const CommandEntry& entry) {
    QList<QKeySequence> keys;
    if (entry.key != 0)
        keys << keySequence(entry);
    for (const QKeyCombination& key : entry.linuxKeys)
        keys << QKeySequence(key);
    return keys;
}
} // namespace KeyEquivalent
