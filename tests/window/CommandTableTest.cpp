/*
 * Checks the menu entries of the program, their keys and the rules that enable them, first as data
 * and then through live Qt widgets. CommanderMenus supplies the entries, ShortcutText and
 * KeyEquivalent turn an entry into shown text and into key sequences, and CommandRules decides
 * whether a command may run. The widget tests join these parts: handlers go into a
 * CommandRegistry, MenuBuilder makes the menus from it, and key presses are sent to a focused
 * field. Those tests need an active window before they rely on focus or shortcuts. Many entries
 * are looked up by their visible title, so rewording a title breaks the rows that name it.
 */
#include "QtPrint.h"
#include "window/CommandRules.h"
#include "window/CommanderMenus.h"
#include "window/ShortcutText.h"
#include "window/ui/CommandRegistry.h"
#include "window/ui/KeyEquivalent.h"
#include "window/ui/MenuBuilder.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <stdexcept>

#include <QHash>

#include <gtest/gtest.h>

namespace {
// The result is a pointer, so the tests keep the menu list in a local variable for as long as they
// read the entry. The one call on a temporary list only compares the result with nullptr.
const CommandEntry* find(const QList<CommandMenu>& menus, const QString& title) {
    return CommanderMenus::entryTitled(menus, title);
}

// Decodes as UTF-8 because titles such as "Delete…" hold a character outside ASCII.
QStringList strings(std::initializer_list<const char*> texts) {
    QStringList result;
    for (const char* text : texts)
        result << QString::fromUtf8(text);
    return result;
}

// A separator becomes "-", so a comparison of lists checks where the separators stand as well as
// the order of the entries.
QStringList titles(const QList<CommandEntry>& entries) {
    QStringList result;
    for (const CommandEntry& entry : entries)
        result << (entry.separator ? QStringLiteral("-") : entry.title);
    return result;
}
} // namespace

// The comparison is by exact text, so the order of the modifiers matters: "Alt+Shift+Return"
// passes where "Shift+Alt+Return" would not.
TEST(CommandTable, ShortcutTexts) {
    const QList<CommandMenu> menus = CommanderMenus::commanderMenus(true);
    // In "Ctrl++" the first plus joins and the second is the key itself. An empty text means that
    // the entry shows no key.
    const std::pair<const char*, const char*> rows[] = {
        {"Previous Tab", "Ctrl+Shift+Tab"},
        {"Rename", "Shift+F6"},
        {"Calculate Folder Sizes", "Alt+Shift+Return"},
        {"Parent Folder", "Ctrl+Up"},
        {"Show Hidden Files", "Ctrl+Shift+."},
        {"Mark by Pattern…", "Ctrl++"},
        {"Target = Source", "Ctrl+="},
        {"Back", "Ctrl+["},
        {"Left Panel Disk / Places…", "Ctrl+F1"},
        {"Pack…", "Alt+F5"},
        {"Copy Path", "Ctrl+Shift+C"},
        {"Next Tab", "Ctrl+Tab"},
        {"Clear Saved Passwords…", ""},
        {"Settings…", ""}, // the in-window variant has no key here
    };
    for (const auto& [title, text] : rows) {
        const CommandEntry* entry = find(menus, QString::fromUtf8(title));
        // A missing title ends the whole test, since the next line reads through the pointer; the
        // rows after it are then not checked.
        ASSERT_NE(entry, nullptr) << title;
        EXPECT_EQ(ShortcutText::text(*entry), QString::fromUtf8(text)) << title;
    }
}

// Both sides are parsed key sequences, so the order of modifiers in a row has no effect:
// "Shift+Alt+Return" is the key that ShortcutTexts spells the other way round. This variant also
// gives Settings a key, Ctrl+comma, which the in-window one lacks.
TEST(CommandTable, KeySequencesMapModifiersOntoThisKeyboard) {
    const QList<CommandMenu> menus = CommanderMenus::commanderMenus(false);
    const std::pair<const char*, const char*> rows[] = {
        {"Previous Tab", "Ctrl+Shift+Tab"},
        {"Pack…", "Alt+F5"},
        {"Parent Folder", "Ctrl+Up"},
        {"Calculate Folder Sizes", "Shift+Alt+Return"},
        {"Settings…", "Ctrl+,"},
        {"Show Hidden Files", "Ctrl+Shift+."},
        {"Multi-Rename…", "Ctrl+M"},
        {"Flat View", "Ctrl+B"},
        {"Quick Filter", "Ctrl+S"},
    };
    for (const auto& [title, sequence] : rows) {
        const CommandEntry* entry = find(menus, QString::fromUtf8(title));
        ASSERT_NE(entry, nullptr) << title;
        EXPECT_EQ(KeyEquivalent::keySequence(*entry), QKeySequence(QString::fromUtf8(sequence)))
            << title;
    }
}

// The text a menu shows is what Qt itself writes for the key the entry
// answers to, for every entry of both menu variants.
TEST(CommandTable, ShortcutTextsNameTheKeysTheEntriesAnswerTo) {
    for (const bool inWindow : {false, true}) {
        for (const CommandMenu& menu : CommanderMenus::commanderMenus(inWindow)) {
            for (const CommandEntry& entry : menu.entries) {
                if (entry.separator)
                    continue;
                // Entries without a key are checked too: an empty sequence is written as an empty
                // string, so their text must be empty as well.
                EXPECT_EQ(ShortcutText::text(entry),
                          KeyEquivalent::keySequence(entry).toString(QKeySequence::NativeText))
                    << entry.title.toStdString();
            }
        }
    }
}

// Two entries on one key would make Qt fire neither.
TEST(CommandTable, NoTwoEntriesOfTheMainMenuShareAKey) {
    // Maps each key seen so far to the title of the entry that claimed it last, which lets a
    // failure name both entries.
    QHash<QKeySequence, QString> owners;
    for (const CommandMenu& menu : CommanderMenus::mainMenu()) {
        for (const CommandEntry& entry : menu.entries) {
            // All keys of an entry are taken, not just the first, so a clash between one entry's
            // additional key and another's main key is found as well.
            for (const QKeySequence& key : KeyEquivalent::keySequences(entry)) {
                // Entries without a key would otherwise all seem to share the empty one.
                if (key.isEmpty())
                    continue;
                EXPECT_FALSE(owners.contains(key))
                    << key.toString().toStdString() << ": " << entry.title.toStdString() << " and "
                    << owners.value(key).toStdString();
                // Inserted only after the check, or every key would clash with itself.
                owners.insert(key, entry.title);
            }
        }
    }
}

// Whole lists are compared, so order and number count: Back must give Ctrl+[ first and Alt+Left
// second, and Refresh exactly one key.
TEST(CommandTable, LinuxKeysComeAfterTheDesignedKey) {
    const QList<CommandMenu> menus = CommanderMenus::mainMenu();
    // The keypad keys carry no Ctrl. The keypad modifier is what tells them from the same
    // character typed on the main part of the keyboard.
    const std::pair<const char*, QList<QKeySequence>> rows[] = {
        {"Show Hidden Files",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period), QKeySequence(Qt::CTRL | Qt::Key_H)}},
        {"Back",
         {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), QKeySequence(Qt::ALT | Qt::Key_Left)}},
        {"Forward",
         {QKeySequence(Qt::CTRL | Qt::Key_BracketRight), QKeySequence(Qt::ALT | Qt::Key_Right)}},
        {"Mark by Pattern…",
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)}},
        {"Unmark by Pattern…",
         {QKeySequence(Qt::CTRL | Qt::Key_Minus),
          QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)}},
        {"Invert Marks",
         {QKeySequence(Qt::CTRL | Qt::Key_I), QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk)}},
        // Ctrl+H belongs to hidden files: hiding the program keeps no key.
        {"Hide Quorvane", {}},
        {"Refresh", {QKeySequence(Qt::CTRL | Qt::Key_R)}},
    };
    for (const auto& [title, keys] : rows) {
        const CommandEntry* entry = find(menus, QString::fromUtf8(title));
        ASSERT_NE(entry, nullptr) << title;
        EXPECT_EQ(KeyEquivalent::keySequences(*entry), keys) << title;
    }
}

// The flag selects the variant: true is the menu inside the window, false the one that goes into
// the main menu.
TEST(CommandTable, VariantsDifferOnlyWhereTheyShould) {
    const QList<CommandMenu> window = CommanderMenus::commanderMenus(true);
    const QList<CommandMenu> main = CommanderMenus::commanderMenus(false);
    QStringList menuTitles;
    for (const CommandMenu& menu : window)
        menuTitles << menu.title;
    // The indexes below rest on this order, with Files at 0 and Mark at 1. A failure here does not
    // stop the test, so the ones after it may only follow from a changed order.
    EXPECT_EQ(menuTitles, (strings({"Files", "Mark", "Commands", "Net", "Show", "Configuration"})));
    EXPECT_EQ(window[0].entries.last().title, QStringLiteral("Quit"));
    EXPECT_EQ(window[0].entries.last().target, CommandEntry::Target::application);
    EXPECT_NE(main[0].entries.last().title, QStringLiteral("Quit"));
    // The first entry of Mark differs by variant: inside the window it names markAll, while in the
    // main menu it is aimed at the responder, which is the focused widget in
    // EditCommandsReachTheFocusedField.
    EXPECT_EQ(window[1].entries[0].command, QStringLiteral("markAll"));
    EXPECT_EQ(main[1].entries[0].target, CommandEntry::Target::responder);

    QStringList mainTitles;
    for (const CommandMenu& menu : CommanderMenus::mainMenu())
        mainTitles << menu.title;
    // The main menu holds the six menus above in the same order, with the program's own menu
    // before them, Edit after Files, and Window at the end.
    EXPECT_EQ(mainTitles, (strings({"Quorvane", "Files", "Edit", "Mark", "Commands", "Net", "Show",
                                    "Configuration", "Window"})));
    EXPECT_EQ(find(CommanderMenus::mainMenu(), QStringLiteral("Check for Updates…")), nullptr);
}

TEST(CommandTable, EnablingRules) {
    struct Row {
        const char* command;
        bool local;
        bool ejectable;
        bool enabled;
    };
    // The first six commands need a local folder. disconnect is the other way round: it is enabled
    // off local folders, and on a local one only if that can be ejected, so local=true gives false
    // or true depending on ejectable. Names without a rule, even the empty one, are enabled.
    const Row rows[] = {
        {"packFiles", false, false, false},
        {"unpackFiles", false, false, false},
        {"revealInFinder", false, false, false},
        {"openTerminal", false, false, false},
        {"calculateFolderSizes", false, false, false},
        {"findFiles", false, false, false},
        {"disconnect", false, false, true},
        {"packFiles", true, false, true},
        {"openTerminal", true, false, true},
        {"disconnect", true, false, false},
        {"disconnect", true, true, true},
        {"copyPath", false, false, true},
        {"swapPanels", false, false, true},
        {"", false, false, true},
    };
    for (const Row& row : rows) {
        // Whether the folder can be ejected is passed as a function for the rule to call. It
        // captures the row by reference, which holds because the panel is used only within this
        // pass of the loop.
        CommandRules::ActivePanel active{row.local, [&row] { return row.ejectable; }};
        EXPECT_EQ(CommandRules::isEnabled(QString::fromUtf8(row.command), active), row.enabled)
            << row.command << " local=" << row.local << " ejectable=" << row.ejectable;
    }
}

TEST(CommandTable, ServerPanelContextMenuHasSixItems) {
    EXPECT_EQ(titles(CommanderMenus::panelContextEntries(false)),
              (strings({"Open", "View", "Edit", "Copy Path", "Rename", "Delete…"})));
    // A local panel offers twelve entries, with Move to Trash where the server panel has Delete.
    // As titles() would show a separator as "-", the two lists also prove that neither menu
    // contains one.
    EXPECT_EQ(
        titles(CommanderMenus::panelContextEntries(true)),
        (strings({"Open", "Open With…", "View", "Edit", "Reveal in File Manager", "Copy", "Pack…",
                  "Unpack…", "Copy Path", "Rename", "Move to Trash", "Properties…"})));
}

TEST(CommandTable, UnbuiltCommandsAreLeftOutWithTheirSeparators) {
    // All three commands sit in the Files menu; terminate is the one that keeps Quit.
    const QSet<QString> built{QStringLiteral("revealInFinder"), QStringLiteral("copyPath"),
                              QStringLiteral("terminate")};
    const QList<CommandMenu> menus = CommanderMenus::onlyBuilt(
        CommanderMenus::commanderMenus(true),
        [&built](const QString& command) { return built.contains(command); });
    // Stops the test before menus[0] is read from a list that might be empty.
    ASSERT_EQ(menus.size(), 1); // only Files has something left
    // Separators whose neighbours were dropped go with them, and a single one is left between Copy
    // Path and Quit.
    EXPECT_EQ(titles(menus[0].entries),
              (strings({"Reveal in File Manager", "Copy Path", "-", "Quit"})));
}

// The menus are built from the registry: an item only for what is built, the
// rule asked again when a key fires, so a key of a disabled command does nothing.
TEST(CommandTable, MainMenuKeysObeyTheEnablingRuleEvenWithTheBarHidden) {
    QMainWindow window;
    CommandRegistry registry;
    int terminals = 0;
    int swaps = 0;
    bool local = false;
    registry.add(QStringLiteral("openTerminal"), [&] { ++terminals; });
    registry.add(QStringLiteral("swapPanels"), [&] { ++swaps; });
    // The rule reads the variable by reference, so changing it later turns the server panel into a
    // local one without building the menus again.
    registry.setEnabledRule([&local](const QString& command) {
        return CommandRules::isEnabled(command, {local, [] { return false; }});
    });
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    MenuBuilder::buildMainMenu(window.menuBar(), registry, &window);
    // Hidden before any key is sent, so the presses below prove that the keys do not depend on a
    // visible bar.
    window.menuBar()->hide();
    window.show();
    window.activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so keys sent earlier could
    // be missed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    QStringList menuTitles;
    for (QAction* action : window.menuBar()->actions())
        menuTitles << action->text();
    // Both registered commands belong to Commands. Edit and Mark stay although nothing was
    // registered for them, because entries aimed at the focused widget work without a handler in
    // the registry.
    EXPECT_EQ(menuTitles, (strings({"Edit", "Mark", "Commands"})));

    QTest::keyClick(field, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(swaps, 1);
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(terminals, 0); // a server panel: Open Terminal Here is disabled
    // Nothing but this variable changes between the two presses, so the second can succeed only if
    // the rule is asked again at the moment of the key.
    local = true;
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(terminals, 1);

    // The menu shows the rule when it opens.
    local = false;
    QMenu* commands = nullptr;
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>()) {
        if (menu->title() == QLatin1String("Commands"))
            commands = menu;
    }
    ASSERT_NE(commands, nullptr);
    // Emitting the signal by hand stands in for opening the menu and brings the enabled states up
    // to date without a popup.
    Q_EMIT commands->aboutToShow();
    // Actions are found by object name, which has to be the command's name.
    auto* terminal = commands->findChild<QAction*>(QStringLiteral("openTerminal"));
    ASSERT_NE(terminal, nullptr);
    EXPECT_FALSE(terminal->isEnabled());
    EXPECT_TRUE(commands->findChild<QAction*>(QStringLiteral("swapPanels"))->isEnabled());
}

TEST(CommandTable, EditCommandsReachTheFocusedField) {
    QMainWindow window;
    CommandRegistry registry;
    auto* field = new QLineEdit(QStringLiteral("some text"), &window);
    window.setCentralWidget(field);
    window.show();
    field->setFocus();
    // Clears any selection first; otherwise text that was already selected would let the test pass
    // without the command doing anything.
    field->deselect();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CommandEntry selectAll;
    selectAll.command = QStringLiteral("selectAll");
    selectAll.target = CommandEntry::Target::responder;
    // The registry is empty here, so success shows that an entry aimed at the responder reaches
    // the focused field without a registered handler.
    EXPECT_TRUE(registry.perform(selectAll));
    EXPECT_EQ(field->selectedText(), QStringLiteral("some text"));
}

// Two areas claiming one name is a wiring fault: the second is refused
// loudly, and the first stays what runs.
TEST(CommandTable, ASecondCommandOfTheSameNameIsRefused) {
    CommandRegistry registry;
    QStringList ran;
    registry.add(QStringLiteral("swapPanels"), [&] { ran << QStringLiteral("first"); });
    EXPECT_THROW(
        registry.add(QStringLiteral("swapPanels"), [&] { ran << QStringLiteral("second"); }),
        std::logic_error);
    ASSERT_TRUE(registry.perform(QStringLiteral("swapPanels")));
    // Exactly one "first" shows that the refused add neither replaced the handler nor added a
    // second one beside it.
    EXPECT_EQ(ran, QStringList{QStringLiteral("first")});
}
