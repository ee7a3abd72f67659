#pragma once

#include "menubar/DropDownEntry.h"
#include "menubar/MenuKey.h"
#include "window/CommandEntry.h"

#include <QList>
#include <QObject>

#include <optional>
#include <variant>

class MenuBarHost;

// The state machine of the menu bar drawn inside the main window: which
// title is selected or open, the drop-down's entries and highlight, whether
// mnemonics are underlined, and what every key, modifier change and mouse
// press does to it. It knows no widgets: the host draws, places the
// drop-down and sends the commands.
class MenuBarModel : public QObject {
    Q_OBJECT
public:
    // A title is highlighted without a drop-down, a title's drop-down is
    // shown, or nothing.
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Selected {
        int index = 0;
        friend bool operator==(const Selected&, const Selected&) = default;
    };
    struct Open {
        int index = 0;
        friend bool operator==(const Open&, const Open&) = default;
    };
    using Mode = std::variant<Idle, Selected, Open>;

    // Where a mouse button went down.
    enum class Place { dropDown, titleStrip, elsewhere };

    explicit MenuBarModel(MenuBarHost& host, QObject* parent = nullptr);

    // Dismisses, then takes the menus and their titles' mnemonics.
    void setMenus(QList<CommandMenu> menus);

    const QList<CommandMenu>& menus() const { return m_menus; }
    const QList<std::optional<int>>& titleMnemonics() const { return m_titleMnemonics; }
    const Mode& mode() const { return m_mode; }
    bool isIdle() const { return std::holds_alternative<Idle>(m_mode); }
    // The title that is selected or open.
    std::optional<int> activeTitle() const;
    std::optional<int> openTitle() const;
    bool showsMnemonics() const { return m_showsMnemonics; }
    bool altArmed() const { return m_altArmed; }
    bool dragMoved() const { return m_dragMoved; }
    // The open drop-down's rows (those of the last menu opened).
    const QList<DropDownEntry>& entries() const { return m_entries; }
    std::optional<int> highlighted() const { return m_highlighted; }

    // Opens the title's drop-down. From the keyboard the first entry that is
    // not a separator is highlighted and mnemonics show; from the mouse
    // nothing is highlighted. Enabling is asked now.
    void open(int index, bool keyboard);
    // Dismisses, then sends the entry's command on the next turn of the
    // event loop, once the drop-down is gone. Nothing for an index out of
    // range, a disabled entry or one without a command.
    void choose(int entry);
    // Steps the highlight by +1 or -1 with wrap-around, skipping separators.
    void moveHighlight(int step);
    // The entry under the pointer in the drop-down (none: nothing).
    void highlight(std::optional<int> entry);

    // The mouse on the title strip: a press on a title, the pointer dragged
    // with the button held (over the drop-down's entry `entry`, or none),
    // and the button released there.
    void titlePressed(int index);
    void titleDragged(std::optional<int> entry);
    void titleReleased(std::optional<int> entry);

    // The first menu (or enabled entry of the open drop-down) whose
    // mnemonic letter is the key's first character, lower-cased.
    std::optional<int> titleIndex(const MenuKey& key) const;
    std::optional<int> itemIndex(const MenuKey& key) const;

    // A key pressed in the main window; true when the bar takes it. A key
    // with Ctrl (the Command key) held while a title is selected or open
    // dismisses and goes on to the window's key equivalents.
    bool keyDown(const MenuKey& key);
    // A modifier key went down or up in the main window. Alt pressed and
    // released alone selects the first title, or dismisses when the bar is
    // not idle; that release is taken. Everything else goes on.
    bool flagsChanged(const MenuFlags& flags);
    // A mouse button went down anywhere in the program; true when the click
    // is taken (a click outside an open drop-down only closes it).
    bool mouseDown(Place place);

    // Takes the drop-down off the screen; idle, no mnemonics, Alt disarmed.
    void dismiss();

private:
    void select(int index);
    int wrapped(int index) const;

    MenuBarHost& m_host;
    QList<CommandMenu> m_menus;
    QList<std::optional<int>> m_titleMnemonics;
    Mode m_mode;
    bool m_showsMnemonics = false;
    bool m_altArmed = false;
    bool m_dragMoved = false;
    QList<DropDownEntry> m_entries;
    std::optional<int> m_highlighted;
};
