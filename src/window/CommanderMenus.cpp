/*
 * Builds the window's menus, function-key bar and panel context menu as lists of CommandEntry
 * values. Rows come from item(), which ties a title and a key to a command string.
 * commanderMenus() assembles the six shared menus, and mainMenu() sets the application, Edit and
 * Window menus around them; the onlyBuilt() functions cut such lists down to what isBuilt accepts.
 * The strings multiRename, disconnect and flatView are also matched as literals in
 * CommandRules::isEnabled, so they have to change in both places together.
 */
#include "window/CommanderMenus.h"

#include <Qt>

#include <utility>

namespace {
using Target = CommandEntry::Target;
constexpr int cmd = CommandEntry::commandKey;
constexpr int opt = CommandEntry::optionKey;
constexpr int shift = CommandEntry::shiftKey;
constexpr int ctrl = CommandEntry::controlKey;

// Key 0 gives an entry without a key. The texts pass through fromUtf8 because titles hold
// characters outside ASCII, such as “…”. Fields without a parameter here, such as linuxKeys and
// checkable, keep their defaults until the caller sets them.
CommandEntry item(const char* title, int key, int modifiers, const char* command,
                  Target target = Target::controller) {
    CommandEntry entry;
    entry.title = QString::fromUtf8(title);
    entry.key = key;
    entry.modifiers = modifiers;
    entry.command = QString::fromUtf8(command);
    entry.target = target;
    return entry;
}

// `entry` with `keys` beside its own key.
CommandEntry withLinuxKeys(CommandEntry entry, QList<QKeyCombination> keys) {
    entry.linuxKeys = std::move(keys);
    return entry;
}

CommandEntry separator() {
    return CommandEntry::makeSeparator();
}

// Several rows share a function key and differ only in modifiers: F5 alone copies, with opt it
// packs, with cmd and shift it creates a link. A new row needs a pair of key and modifiers that is
// free in the other menus too, since mainMenu() puts them side by side.
CommandMenu filesMenu(bool forWindow) {
    CommandMenu menu{QStringLiteral("Files"),
                     {
                         item("View", Qt::Key_F3, 0, "viewFile"),
                         item("Edit", Qt::Key_F4, 0, "editFile"),
                         item("Copy…", Qt::Key_F5, 0, "copyFiles"),
                         item("Move…", Qt::Key_F6, 0, "moveFiles"),
                         item("Rename", Qt::Key_F6, shift, "renameFile"),
                         item("New Folder…", Qt::Key_F7, 0, "newFolder"),
                         separator(),
                         item("Move to Trash", Qt::Key_F8, 0, "trashFiles"),
                         item("Delete Permanently…", Qt::Key_F8, shift, "deleteFiles"),
                         separator(),
                         item("Pack…", Qt::Key_F5, opt, "packFiles"),
                         item("Unpack…", Qt::Key_F9, opt, "unpackFiles"),
                         // After Unpack, so that it takes no letter another
                         // item had before it came.
                         item("Multi-Rename…", Qt::Key_M, cmd, "multiRename"),
                         separator(),
                         item("Reveal in File Manager", Qt::Key_R, cmd | shift, "revealInFinder"),
                         item("Copy Path", Qt::Key_C, cmd | shift, "copyPath"),
                         item("Properties…", Qt::Key_Return, opt, "showProperties"),
                         item("Create Link…", Qt::Key_F5, cmd | shift, "createLink"),
                     }};
    // mainMenu() gets its Quit from applicationMenu(), so only the in-window variant adds one
    // here; otherwise two entries of the main menu would hold the same key.
    if (forWindow) {
        menu.entries << separator()
                     << item("Quit", Qt::Key_Q, cmd, "terminate", Target::application);
    }
    return menu;
}

// Both variants of Mark All have the same title and key, but the responder one passes isShown()
// without a question to isBuilt, while markAll is dropped when isBuilt refuses it.
CommandMenu markMenu(bool forWindow) {
    return {QStringLiteral("Mark"),
            {
                forWindow ? item("Mark All", Qt::Key_A, cmd, "markAll")
                          : item("Mark All", Qt::Key_A, cmd, "selectAll", Target::responder),
                item("Unmark All", Qt::Key_A, cmd | shift, "unmarkAll"),
                withLinuxKeys(item("Invert Marks", Qt::Key_I, cmd, "invertMarks"),
                              {Qt::KeypadModifier | Qt::Key_Asterisk}),
                separator(),
                withLinuxKeys(item("Mark by Pattern…", Qt::Key_Plus, cmd, "markPattern"),
                              {Qt::KeypadModifier | Qt::Key_Plus}),
                withLinuxKeys(item("Unmark by Pattern…", Qt::Key_Minus, cmd, "unmarkPattern"),
                              {Qt::KeypadModifier | Qt::Key_Minus}),
            }};
}

// F2 serves three commands across this menu, kept apart by modifiers alone: cmd opens the right
// panel's places, shift compares the panels, and shift with opt compares them by content.
CommandMenu commandsMenu() {
    return {
        QStringLiteral("Commands"),
        {
            item("Open Terminal Here", Qt::Key_T, cmd | shift, "openTerminal"),
            item("Calculate Folder Sizes", Qt::Key_Return, opt | shift, "calculateFolderSizes"),
            item("Find Files…", Qt::Key_F7, opt, "findFiles"),
            separator(),
            withLinuxKeys(item("Back", Qt::Key_BracketLeft, cmd, "goBack"),
                          {Qt::AltModifier | Qt::Key_Left}),
            withLinuxKeys(item("Forward", Qt::Key_BracketRight, cmd, "goForward"),
                          {Qt::AltModifier | Qt::Key_Right}),
            item("Parent Folder", Qt::Key_Up, cmd, "goParent"),
            item("Home", Qt::Key_H, cmd | shift, "goHome"),
            item("Go to Path…", Qt::Key_L, cmd, "goToPath"),
            item("Places and Hotlist", Qt::Key_D, cmd, "showHotlist"),
            item("Left Panel Disk / Places…", Qt::Key_F1, cmd, "showLeftPlaces"),
            item("Right Panel Disk / Places…", Qt::Key_F2, cmd, "showRightPlaces"),
            separator(),
            item("Swap Panels", Qt::Key_U, cmd, "swapPanels"),
            item("Target = Source", Qt::Key_Equal, cmd, "targetEqualsSource"),
            item("Command Line", Qt::Key_E, cmd, "focusCommandLine"),
            separator(),
            // No keys: none is what users of such programs know them by,
            // and the free ones are better kept for commands used daily.
            item("Create Checksum File…", 0, 0, "createChecksums"),
            item("Verify Checksum File", 0, 0, "verifyChecksums"),
            separator(),
            item("Compare Panels", Qt::Key_F2, shift, "comparePanels"),
            item("Compare Panels by Content", Qt::Key_F2, shift | opt, "comparePanelsByContent"),
            item("Synchronize Folders…", Qt::Key_S, cmd | shift, "synchronizeFolders"),
        }};
}

CommandMenu netMenu() {
    return {QStringLiteral("Net"),
            {
                item("Connect to Server (SFTP / FTP / SMB)…", Qt::Key_K, cmd, "connectToServer"),
                item("Network…", Qt::Key_N, cmd | shift, "showNetwork"),
                item("Disconnect", Qt::Key_K, cmd | shift, "disconnect"),
                separator(),
                item("Clear Saved Passwords…", 0, 0, "clearCredentials"),
            }};
}

CommandMenu showMenu() {
    CommandEntry hidden =
        withLinuxKeys(item("Show Hidden Files", Qt::Key_Period, cmd | shift, "toggleHidden"),
                      {Qt::ControlModifier | Qt::Key_H});
    // item() has no parameter for a check mark, so the two toggles are built as locals and placed
    // in the list afterwards.
    hidden.checkable = true;
    CommandEntry flat = item("Flat View", Qt::Key_B, cmd, "flatView");
    flat.checkable = true;
    return {QStringLiteral("Show"),
            {
                item("Refresh", Qt::Key_R, cmd, "refresh"),
                hidden,
                separator(),
                item("New Tab", Qt::Key_T, cmd, "newTab"),
                item("Close Tab", Qt::Key_W, cmd, "closeTab"),
                item("Next Tab", Qt::Key_Tab, ctrl, "nextTab"),
                item("Previous Tab", Qt::Key_Tab, ctrl | shift, "previousTab"),
                separator(),
                item("Equal Panel Widths", Qt::Key_E, cmd | shift, "equalPanels"),
                separator(),
                flat,
                item("Quick Filter", Qt::Key_S, cmd, "quickFilter"),
            }};
}

// In the main menu this entry holds the comma key and the application menu's Settings… has none,
// so the key belongs to a single entry.
CommandMenu configurationMenu(bool forWindow) {
    return {QStringLiteral("Configuration"),
            {forWindow ? item("Settings…", 0, 0, "showSettings")
                       : item("Settings…", Qt::Key_Comma, cmd, "showSettings")}};
}

// Entries aimed at the application go through isBuilt like those for the controller, so it has to
// accept about, hide, terminate, minimize and zoom or they vanish. The tests run left to right,
// and isBuilt is not called for separators or responder entries.
bool isShown(const CommandEntry& entry, const std::function<bool(const QString&)>& isBuilt) {
    return entry.separator || entry.target == Target::responder || isBuilt(entry.command);
}
} // namespace

namespace CommanderMenus {

QList<CommandMenu> commanderMenus(bool forWindow) {
    return {filesMenu(forWindow), markMenu(forWindow),         commandsMenu(), netMenu(),
            showMenu(),           configurationMenu(forWindow)};
}

CommandMenu applicationMenu() {
    return {QStringLiteral("Quorvane"),
            {
                item("About Quorvane", 0, 0, "about", Target::application),
                separator(),
                item("Settings…", 0, 0, "showSettings"),
                separator(),
                // Ctrl+H shows hidden files on Linux, so hiding has no key.
                item("Hide Quorvane", 0, 0, "hide", Target::application),
                item("Quit Quorvane", Qt::Key_Q, cmd, "terminate", Target::application),
            }};
}

// Cut, Copy and Paste go to the focused control and so survive onlyBuilt(); Paste and Move goes to
// the controller and stays only if isBuilt accepts it.
CommandMenu editMenu() {
    return {QStringLiteral("Edit"),
            {
                item("Cut", Qt::Key_X, cmd, "cut", Target::responder),
                item("Copy", Qt::Key_C, cmd, "copy", Target::responder),
                item("Paste", Qt::Key_V, cmd, "paste", Target::responder),
                item("Paste and Move", Qt::Key_V, cmd | opt, "pasteAndMove"),
            }};
}

CommandMenu windowMenu() {
    return {QStringLiteral("Window"),
            {
                // Ctrl+M is Multi-Rename's; the window manager has its own key.
                item("Minimize", 0, 0, "minimize", Target::application),
                item("Zoom", 0, 0, "zoom", Target::application),
            }};
}

QList<CommandMenu> mainMenu() {
    QList<CommandMenu> six = commanderMenus(false);
    // takeFirst() relies on Files being the first of the six and removes it, so Edit can follow it
    // and the append below adds just the other five: 3 + 5 + 1 makes nine menus.
    QList<CommandMenu> menus{applicationMenu(), six.takeFirst(), editMenu()};
    menus << six << windowMenu();
    return menus;
}

// The key names are only text in the titles; the keys are 0 because the Files menu already binds
// F3 to F8 to these same commands. F8 Delete runs trashFiles, not deleteFiles.
QList<CommandEntry> functionBarEntries() {
    return {item("F3 View", 0, 0, "viewFile"),        item("F4 Edit", 0, 0, "editFile"),
            item("F5 Copy", 0, 0, "copyFiles"),       item("F6 Move", 0, 0, "moveFiles"),
            item("F7 New Folder", 0, 0, "newFolder"), item("F8 Delete", 0, 0, "trashFiles")};
}

QList<CommandEntry> panelContextEntries(bool local) {
    QList<CommandEntry> entries{item("Open", 0, 0, "openItem")};
    // Beside Open, as in the desktop's file managers; only a local file (or
    // an archive's unpacked copy) can be handed to a desktop application.
    if (local)
        entries << item("Open With…", 0, 0, "openWith");
    entries << item("View", 0, 0, "viewFile") << item("Edit", 0, 0, "editFile");
    if (local) {
        entries << item("Reveal in File Manager", 0, 0, "revealInFinder")
                << item("Copy", 0, 0, "copyToClipboard") << item("Pack…", 0, 0, "packFiles")
                << item("Unpack…", 0, 0, "unpackFiles");
    }
    entries << item("Copy Path", 0, 0, "copyPath") << item("Rename", 0, 0, "renameFile");
    // One command under two titles: the entry differs in wording between a local and a server
    // panel, but both run trashFiles.
    entries << (local ? item("Move to Trash", 0, 0, "trashFiles")
                      : item("Delete…", 0, 0, "trashFiles"));
    // Last, where the desktop's file managers keep it.
    if (local)
        entries << item("Properties…", 0, 0, "showProperties");
    return entries;
}

// The result points into `menus`, so the caller has to keep that list alive and unchanged while
// using it. Titles must match exactly, ellipsis included. In mainMenu(), “Settings…” finds the
// application menu's entry without a key, not the later one in Configuration.
const CommandEntry* entryTitled(const QList<CommandMenu>& menus, const QString& title) {
    for (const CommandMenu& menu : menus) {
        for (const CommandEntry& entry : menu.entries) {
            if (entry.title == title)
                return &entry;
        }
    }
    return nullptr;
}

QList<CommandEntry> onlyBuilt(const QList<CommandEntry>& entries,
                              const std::function<bool(const QString&)>& isBuilt) {
    QList<CommandEntry> kept;
    for (const CommandEntry& entry : entries) {
        if (!isShown(entry, isBuilt))
            continue;
        // A separator is kept only after a real entry. For separator, A, separator, B, separator,
        // C with only A built, the first is skipped because kept is empty and the third because a
        // separator is already last, which leaves A and one separator.
        if (entry.separator && (kept.isEmpty() || kept.last().separator))
            continue;
        kept << entry;
    }
    // Two separators never stand together in kept, so removing one is enough; in the example above
    // only A remains.
    if (!kept.isEmpty() && kept.last().separator)
        kept.removeLast();
    return kept;
}

QList<CommandMenu> onlyBuilt(const QList<CommandMenu>& menus,
                             const std::function<bool(const QString&)>& isBuilt) {
    QList<CommandMenu> kept;
    for (const CommandMenu& menu : menus) {
        // The filtered menu is a new one and the caller's stays as it was. If isBuilt refuses
        // every command of a menu without responder entries, its separators go too and the menu is
        // left out.
        CommandMenu shown{menu.title, onlyBuilt(menu.entries, isBuilt)};
        if (!shown.entries.isEmpty())
            kept << shown;
    }
    return kept;
}
} // namespace CommanderMenus
