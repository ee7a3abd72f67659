/*
 * Builds a shortcut's display text by testing the entry's modifier bits one after another and
 * appending a symbol for each, then adding the text keyText gives for the key.
 */
#include "window/ShortcutText.h"

#include <Qt>

namespace {
QString keyText(int key) {
    switch (key) {
    case Qt::Key_Tab:
        return QStringLiteral("\u21e5");
    case Qt::Key_Return:
        return QStringLiteral("\u21a9");
    case Qt::Key_Up:
        return QStringLiteral("\u2191");
    case Qt::Key_Down:
        return QStringLiteral("\u2193");
    case Qt::Key_Left:
        return QStringLiteral("\u2190");
    case Qt::Key_Right:
        return QStringLiteral("\u2192");
    default:
        break;
    }
    // Qt numbers the function keys consecutively, so the distance from F1 plus one is the number
    // shown: Qt::Key_F5 lies 4 past Qt::Key_F1 and gives F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F") + QString::number(key - Qt::Key_F1 + 1);
    // Qt's codes for letters and digits equal their character codes.
    return QString(QChar(char16_t(key))).toUpper();
}
} // namespace

namespace ShortcutText {

QString text(const CommandEntry& entry) {
    if (entry.key == 0)
        return {};
    QString result;
    if (entry.modifiers & CommandEntry::controlKey)
        result += QStringLiteral("\u2303");
    if (entry.modifiers & CommandEntry::optionKey)
        result += QStringLiteral("\u2325");
    if (entry.modifiers & CommandEntry::shiftKey)
        result += QStringLiteral("\u21e7");
    if (entry.modifiers & CommandEntry::commandKey)
        result += QStringLiteral("\u2318");
    return result + keyText(entry.key);
}

} // namespace ShortcutText
