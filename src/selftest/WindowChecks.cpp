/*
 * Checks the command table from three sides: the menu titles built from it, the shortcut text of
 * single entries, and which commands are enabled for a given panel. The menus are built once and
 * then searched by title, so a renamed command fails here as well as a changed shortcut.
 */
#include "selftest/SelfTest.h"

#include "window/CommandRules.h"
#include "window/CommanderMenus.h"
#include "window/ShortcutText.h"

void addWindowChecks(SelfTest& test) {
    test.add(QStringLiteral("window: the command table's menus, shortcut texts and enabling"),
             [](const QByteArray&) {
                 const QList<CommandMenu> menus = CommanderMenus::commanderMenus(true);
                 QStringList titles;
                 for (const CommandMenu& menu : menus)
                     titles << menu.title;
                 // Comparing the joined titles checks their order and number at once.
                 selfCheck(titles.join(u' ') ==
                               QStringLiteral("Files Mark Commands Net Show Configuration"),
                           QStringLiteral("menus: ") + titles.join(u' '));
                 const std::pair<const char*, const char*> shortcuts[] = {
                     {"Previous Tab", "Ctrl+Shift+Tab"},
                     {"Rename", "Shift+F6"},
                     {"Calculate Folder Sizes", "Alt+Shift+Return"},
                     {"Parent Folder", "Ctrl+Up"},
                 };
                 for (const auto& [title, text] : shortcuts) {
                     const CommandEntry* entry =
                         CommanderMenus::entryTitled(menus, QString::fromUtf8(title));
                     // A title that is not found gives a null entry, which && catches before it is
                     // dereferenced.
                     selfCheck(entry && ShortcutText::text(*entry) == QString::fromUtf8(text),
                               QString::fromUtf8(title) + QStringLiteral(": wrong shortcut text"));
                 }
                 // On this panel openTerminal must be off, while disconnect and copyPath stay
                 // available.
                 const CommandRules::ActivePanel server{false, [] { return false; }};
                 selfCheck(!CommandRules::isEnabled(QStringLiteral("openTerminal"), server) &&
                               CommandRules::isEnabled(QStringLiteral("disconnect"), server) &&
                               CommandRules::isEnabled(QStringLiteral("copyPath"), server),
                           QStringLiteral("enabling on a server panel"));
             });
}
