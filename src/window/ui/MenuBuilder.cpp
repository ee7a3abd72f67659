#include "window/ui/MenuBuilder.h"

#include "window/CommanderMenus.h"
#include "window/ui/CommandRegistry.h"
#include "window/ui/KeyEquivalent.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

namespace {
const char* const entryProperty = "quorvaneEntry";

struct EntryHolder {
    CommandEntry entry;
};
} // namespace

Q_DECLARE_METATYPE(EntryHolder)

namespace MenuBuilder {

QAction* action(const CommandEntry& entry, const CommandRegistry& registry, QObject* parent) {
    auto* action = new QAction(entry.title, parent);
    action->setObjectName(entry.command);
    const QKeySequence key = KeyEquivalent::keySequence(entry);
    if (entry.target == CommandEntry::Target::responder) {
        // The edit keys stay with the focused control (a text field, the
        // panel table), which handles them itself; the item only shows them.
        if (!key.isEmpty())
            action->setText(entry.title + u'\t' + key.toString(QKeySequence::NativeText));
    } else {
        action->setShortcuts(KeyEquivalent::keySequences(entry));
    }
    // Quitting and hiding work from every window of the program, as the
    // application's own menu does.
    if (entry.target == CommandEntry::Target::application)
        action->setShortcutContext(Qt::ApplicationShortcut);
    action->setCheckable(entry.checkable);
    action->setProperty(entryProperty, QVariant::fromValue(EntryHolder{entry}));
    // The registry outlives every menu of the window that owns both.
    QObject::connect(action, &QAction::triggered, action, [action, &registry, entry] {
        registry.perform(entry);
        // Qt flips a checkable action by itself; the mark shows the setting.
        if (entry.checkable)
            action->setChecked(registry.isChecked(entry));
    });
    return action;
}

void validate(QMenu* menu, const CommandRegistry& registry) {
    for (QAction* item : menu->actions()) {
        const QVariant held = item->property(entryProperty);
        if (!held.isValid())
            continue;
        const CommandEntry& entry = held.value<EntryHolder>().entry;
        item->setEnabled(registry.isEnabled(entry));
        if (entry.checkable)
            item->setChecked(registry.isChecked(entry));
    }
}

QMenu* menu(const CommandMenu& table, const CommandRegistry& registry, QWidget* parent) {
    auto* menu = new QMenu(table.title, parent);
    const QList<CommandEntry> entries = CommanderMenus::onlyBuilt(
        table.entries, [&registry](const QString& command) { return registry.isBuilt(command); });
    for (const CommandEntry& entry : entries) {
        if (entry.separator)
            menu->addSeparator();
        else
            menu->addAction(action(entry, registry, menu));
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [menu, &registry] { validate(menu, registry); });
    // Closed menus leave their keys live: the registry checks the rule again
    // when a key fires, so an item that was disabled while the menu was open
    // does not stay dead after the active panel changes.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction* item : menu->actions())
            item->setEnabled(true);
    });
    return menu;
}

void buildMainMenu(QMenuBar* bar, const CommandRegistry& registry, QWidget* keyHost) {
    const QList<CommandMenu> menus =
        CommanderMenus::onlyBuilt(CommanderMenus::mainMenu(), [&registry](const QString& command) {
            return registry.isBuilt(command);
        });
    for (const CommandMenu& table : menus) {
        QMenu* built = menu(table, registry, bar);
        bar->addMenu(built);
        for (QAction* item : built->actions()) {
            if (!item->isSeparator())
                keyHost->addAction(item);
        }
    }
}
} // namespace MenuBuilder
