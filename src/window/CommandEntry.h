#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

// One item of the command table: what the menus, the function-key bar and the
// context menu show, and the named command they all send to the window.
struct CommandEntry {
    // Who carries the command out. The window controller runs the named
    // commands; "responder" commands go to whatever has keyboard focus (a text
    // field, the panel table); "application" commands act on the program.
    enum class Target { controller, responder, application };

    // The modifier keys as the table names them. Mapped onto the keyboard by
    // KeyEquivalent::keySequence.
    enum Modifier : int { commandKey = 1, optionKey = 2, shiftKey = 4, controlKey = 8 };

    QString title;
    int key = 0; // a Qt::Key (printable keys are their character's code); 0: none
    int modifiers = 0;
    QString command; // empty only for separators
    Target target = Target::controller;
    bool separator = false;
    bool checkable = false; // carries a check mark (toggleHidden and flatView)
    // Keys that fire the entry too, beside `key`, because Linux users expect
    // them there (Ctrl+H for hidden files, Alt+Left for back, the keypad's
    // marking keys). Given as they arrive on this keyboard; menus show only `key`.
    QList<QKeyCombination> linuxKeys;

    static CommandEntry makeSeparator() {
        CommandEntry entry;
        entry.separator = true;
        return entry;
    }
};

struct CommandMenu {
    QString title;
    QList<CommandEntry> entries;
};
