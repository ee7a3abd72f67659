/*
 * Builds a shortcut label by joining the modifier prefixes to the key name that keyText picks; an
 * entry without a key gets no prefixes either.
 */
#include "window/ShortcutText.h"

#include <Qt>

namespace {
QString keyText(int key) {
    switch (key) {
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    default:
        break;
    }
    // The function keys have consecutive codes, so the offset gives the number: Qt::Key_F5 is 4
    // past F1, and 4 + 1 gives "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F") + QString::number(key - Qt::Key_F1 + 1);
    // The code itself is taken as the character, which holds only for keys whose code fits one
    // UTF-16 unit.
    return QString(QChar(char16_t(key))).toUpper();
}
} // namespace

namespace ShortcutText {

QString text(const CommandEntry& entry) {
    if (entry.key == 0)
        return {};
    // The keys this keyboard presses: the command and control keys are both
    // Ctrl here, the option key is Alt.
    QString result;
    // One test for both bits, so an entry with command and control still gets a single "Ctrl+".
    if (entry.modifiers & (CommandEntry::commandKey | CommandEntry::controlKey))
        result += QStringLiteral("Ctrl+");
    if (entry.modifiers & CommandEntry::optionKey)
        result += QStringLiteral("Alt+");
    if (entry.modifiers & CommandEntry::shiftKey)
        result += QStringLiteral("Shift+");
    return result + keyText(entry.key);
}

} // namespace ShortcutText
