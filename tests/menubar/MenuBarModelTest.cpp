/*
 * Drives MenuBarModel directly, with no window: tests feed it keys, modifier changes and mouse
 * places, then compare its mode, its highlight and the calls noted by ScriptedHost. The host's log
 * holds lines such as "show 2", "hide", "beep" and "perform newTab", in the order they happened. A
 * chosen command is sent only from the event loop, so a test calls settle() before it looks for a
 * "perform" line, or for the lack of one. The host's fields also set the surroundings: disabled
 * and checked commands, text being edited, and whether there is a window.
 */
#include "menubar/MenuBarModel.h"
#include "ScriptedHost.h"
#include "kit/Eventually.h"
#include "window/CommanderMenus.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {
using Mode = MenuBarModel::Mode;
using Idle = MenuBarModel::Idle;
using Selected = MenuBarModel::Selected;
using Open = MenuBarModel::Open;
using Place = MenuBarModel::Place;

// Titles: 0 Files, 1 Mark, 2 Commands, 3 Net, 4 Show, 5 Configuration.
constexpr int files = 0, mark = 1, commands = 2, net = 3, show = 4, configuration = 5;

// Makes a key press as the model receives it. Only codes above 0x20 and below Key_Escape, where
// Qt's non-character keys begin, get characters: Key_C gives "C", while Space, F10 and the arrows
// leave them empty. The letter is upper case whether or not Shift is among the modifiers.
MenuKey key(int code, Qt::KeyboardModifiers modifiers = {}) {
    MenuKey key{code, modifiers, {}};
    if (code > 0x20 && code < Qt::Key_Escape)
        key.characters = QString(QChar(char16_t(code)));
    return key;
}

// `held` is what is down after the change and `changed` is the key that moved. Alt going down is
// therefore (Alt, Key_Alt), and Alt coming up is (none, Key_Alt).
MenuFlags flags(Qt::KeyboardModifiers held, int changed) {
    return {held, changed};
}

// Gives each test its own host and a model that already has the full set of six menus.
class MenuBarModelTest : public testing::Test {
protected:
    MenuBarModelTest() { model.setMenus(CommanderMenus::commanderMenus(true)); }

    // Puts the bar into `mode` the way a user would get there.
    void start(const Mode& mode) {
        // Back to idle first, so that a row in a table does not depend on where the row before it
        // ended.
        model.dismiss();
        if (const auto* selected = std::get_if<Selected>(&mode)) {
            // Escape in an open menu steps back to its title, which reaches any index directly;
            // F10 from idle would only select title 0.
            model.open(selected->index, true);
            model.keyDown(key(Qt::Key_Escape));
        } else if (const auto* open = std::get_if<Open>(&mode)) {
            model.open(open->index, true);
        }
        ASSERT_EQ(model.mode(), mode);
        // Getting here may have shown and hidden the drop-down; the log must hold only what the
        // test itself causes.
        host.log.clear();
    }

    // Runs the commands that choosing scheduled.
    void settle() { QCoreApplication::processEvents(); }

    // Gives a readable word for an empty highlight, so a failed comparison prints text and no
    // empty optional is dereferenced.
    QString highlightedTitle() const {
        return model.highlighted() ? model.entries()[*model.highlighted()].item.title
                                   : QStringLiteral("(none)");
    }

    // Declared before the model, which is constructed with it, so it is created first and
    // destroyed last.
    ScriptedHost host;
    MenuBarModel model{host};
};
} // namespace

TEST_F(MenuBarModelTest, KeyTable) {
    // One key press: the mode before it, the key, and the mode after it. `swallowed` is the
    // expected result of keyDown: true when the bar keeps the key, false when the key goes on to
    // the rest of the program.
    struct Row {
        const char* name;
        Mode from;
        MenuKey key;
        Mode to;
        bool swallowed;
        QStringList log; // besides showing and hiding the drop-down
    };
    const QStringList none;
    const QStringList beep{QStringLiteral("beep")};
    // The table runs through idle, selected and open in turn. Idle lets keys it has no use for
    // pass, while a bar in use keeps them and beeps, as with X or F5. Combinations with Ctrl are
    // the exception: they send the bar back to idle and are still passed on, so Ctrl+R can reach
    // the main menu.
    const Row rows[] = {
        {"idle F10", Idle{}, key(Qt::Key_F10), Selected{files}, true, none},
        {"idle Shift+F10", Idle{}, key(Qt::Key_F10, Qt::ShiftModifier), Idle{}, false, none},
        {"idle Alt+F10", Idle{}, key(Qt::Key_F10, Qt::AltModifier), Idle{}, false, none},
        {"idle Alt+C", Idle{}, key(Qt::Key_C, Qt::AltModifier), Open{commands}, true, none},
        {"idle Alt+O (Configuration's o)", Idle{}, key(Qt::Key_O, Qt::AltModifier),
         Open{configuration}, true, none},
        {"idle Alt+Shift+C", Idle{}, key(Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier), Idle{},
         false, none},
        {"idle Alt+Q, no title's letter", Idle{}, key(Qt::Key_Q, Qt::AltModifier), Idle{}, false,
         none},
        {"idle C", Idle{}, key(Qt::Key_C), Idle{}, false, none},
        {"idle Down", Idle{}, key(Qt::Key_Down), Idle{}, false, none},
        {"selected Return", Selected{mark}, key(Qt::Key_Return), Open{mark}, true, none},
        {"selected Space", Selected{mark}, key(Qt::Key_Space), Open{mark}, true, none},
        {"selected Enter", Selected{mark}, key(Qt::Key_Enter), Open{mark}, true, none},
        {"selected Down", Selected{mark}, key(Qt::Key_Down), Open{mark}, true, none},
        {"selected Up", Selected{mark}, key(Qt::Key_Up), Open{mark}, true, none},
        {"selected Escape", Selected{mark}, key(Qt::Key_Escape), Idle{}, true, none},
        {"selected F10", Selected{mark}, key(Qt::Key_F10), Idle{}, true, none},
        {"selected Left", Selected{mark}, key(Qt::Key_Left), Selected{files}, true, none},
        {"selected Right", Selected{mark}, key(Qt::Key_Right), Selected{commands}, true, none},
        {"selected Left wraps", Selected{files}, key(Qt::Key_Left), Selected{configuration}, true,
         none},
        {"selected Right wraps", Selected{configuration}, key(Qt::Key_Right), Selected{files}, true,
         none},
        {"selected S", Selected{mark}, key(Qt::Key_S), Open{show}, true, none},
        {"selected Alt+N", Selected{mark}, key(Qt::Key_N, Qt::AltModifier), Open{net}, true, none},
        {"selected X", Selected{mark}, key(Qt::Key_X), Selected{mark}, true, beep},
        {"selected F5", Selected{mark}, key(Qt::Key_F5), Selected{mark}, true, beep},
        {"selected Ctrl+R", Selected{mark}, key(Qt::Key_R, Qt::ControlModifier), Idle{}, false,
         none},
        {"open Escape", Open{show}, key(Qt::Key_Escape), Selected{show}, true, none},
        {"open F10", Open{show}, key(Qt::Key_F10), Idle{}, true, none},
        {"open Left", Open{show}, key(Qt::Key_Left), Open{net}, true, none},
        {"open Right", Open{show}, key(Qt::Key_Right), Open{configuration}, true, none},
        {"open Left wraps", Open{files}, key(Qt::Key_Left), Open{configuration}, true, none},
        {"open Right wraps", Open{configuration}, key(Qt::Key_Right), Open{files}, true, none},
        {"open Down", Open{show}, key(Qt::Key_Down), Open{show}, true, none},
        {"open Alt+F", Open{show}, key(Qt::Key_F, Qt::AltModifier), Open{files}, true, none},
        {"open J without Alt is no item's", Open{show}, key(Qt::Key_J), Open{show}, true, beep},
        {"open X", Open{show}, key(Qt::Key_X), Open{show}, true, beep},
        {"open F3", Open{show}, key(Qt::Key_F3), Open{show}, true, beep},
        {"open Ctrl+R", Open{show}, key(Qt::Key_R, Qt::ControlModifier), Idle{}, false, none},
        {"open Ctrl+Shift+Alt+F", Open{show},
         key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier), Idle{}, false,
         none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.from);
        EXPECT_EQ(model.keyDown(row.key), row.swallowed);
        EXPECT_EQ(model.mode(), row.to);
        QStringList log = host.log;
        // Show lines end in a title index, as in "show 2", so they are matched by prefix. What
        // remains is a beep or something unexpected.
        log.removeIf([](const QString& line) {
            return line == QLatin1String("hide") || line.startsWith(QLatin1String("show"));
        });
        EXPECT_EQ(log, row.log);
        // The drop-down is on screen exactly while a menu is open.
        EXPECT_EQ(host.shownTitle, model.openTitle().value_or(-1));
        // Every mode but idle underlines the letters it was reached with.
        EXPECT_EQ(model.showsMnemonics(), !model.isIdle());
        // Without this a command chosen by mistake would still be waiting in the event loop, and
        // the check below would miss it.
        settle();
        EXPECT_FALSE(host.log.join(u',').contains(QLatin1String("perform")));
    }
}

// Starts from a fresh model without start(), so the log holds just the one show line for title 2.
// Moving to the neighbouring menu highlights that menu's first item as well.
TEST_F(MenuBarModelTest, OpeningFromTheKeyboardHighlightsTheFirstItem) {
    EXPECT_TRUE(model.keyDown(key(Qt::Key_C, Qt::AltModifier)));
    EXPECT_EQ(highlightedTitle(), QStringLiteral("Open Terminal Here"));
    EXPECT_EQ(host.log, QStringList{QStringLiteral("show 2")});
    model.keyDown(key(Qt::Key_Right));
    EXPECT_EQ(model.mode(), Mode(Open{net}));
    EXPECT_EQ(highlightedTitle(), QStringLiteral("Connect to Server (SFTP / FTP / SMB)…"));
}

// Choosing has two steps: keyDown hides the drop-down and returns to idle at once, and the command
// follows from the event loop. The log is therefore compared both before and after settle().
TEST_F(MenuBarModelTest, ReturnAndALetterChooseAfterTheDropDownIsGone) {
    start(Open{show});
    model.keyDown(key(Qt::Key_Down)); // Show Hidden Files
    EXPECT_TRUE(model.keyDown(key(Qt::Key_Return)));
    EXPECT_EQ(model.mode(), Mode(Idle{}));
    EXPECT_EQ(host.log, QStringList{QStringLiteral("hide")}); // not yet sent
    settle();
    EXPECT_EQ(host.log,
              (QStringList{QStringLiteral("hide"), QStringLiteral("perform toggleHidden")}));

    start(Open{show});
    EXPECT_TRUE(model.keyDown(key(Qt::Key_N)));
    settle();
    EXPECT_EQ(host.log, (QStringList{QStringLiteral("hide"), QStringLiteral("perform newTab")}));

    // Return with nothing highlighted (opened by the mouse) chooses nothing.
    model.titlePressed(show);
    // Drops the show line of the press, so that an empty log proves Return did nothing.
    host.log.clear();
    EXPECT_TRUE(model.keyDown(key(Qt::Key_Return)));
    settle();
    EXPECT_EQ(model.mode(), Mode(Open{show}));
    EXPECT_TRUE(host.log.isEmpty());
}

// A disabled entry still owns its letter: P is taken and answered with a beep, and the menu stays
// open.
TEST_F(MenuBarModelTest, ALetterOfOnlyADisabledEntryBeepsAndChoosesNothing) {
    host.disabled = {QStringLiteral("packFiles")};
    start(Open{files});
    EXPECT_TRUE(model.keyDown(key(Qt::Key_P)));
    settle();
    EXPECT_EQ(host.log, QStringList{QStringLiteral("beep")});
    EXPECT_EQ(model.mode(), Mode(Open{files}));
    // The enabled neighbour's letter still works.
    EXPECT_TRUE(model.keyDown(key(Qt::Key_U)));
    settle();
    // The log still holds the earlier beep and now the hide as well, so only its last line is
    // compared.
    EXPECT_EQ(host.log.last(), QStringLiteral("perform unpackFiles"));

    // Highlighted by the arrows, a disabled entry is not chosen by Return.
    start(Open{files});
    // The arrows stop on disabled entries too, and the loop relies on it: if moveHighlight skipped
    // them, packFiles would never be highlighted and the loop would not end.
    while (model.entries()[*model.highlighted()].item.command != QLatin1String("packFiles"))
        model.moveHighlight(1);
    EXPECT_TRUE(model.keyDown(key(Qt::Key_Return)));
    settle();
    // Return on a disabled entry is silent, unlike its letter: it is taken, but there is no beep,
    // no hide and no command.
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_EQ(model.mode(), Mode(Open{files}));
}

// The host's answers are copied into the entries on opening. In the Show menu entry 0 is refresh,
// entry 1 toggleHidden and entry 2 a separator, which counts as not enabled.
TEST_F(MenuBarModelTest, EnablingAndCheckMarksAreReadWhenTheMenuOpens) {
    host.checked = {QStringLiteral("toggleHidden")};
    host.disabled = {QStringLiteral("refresh")};
    model.open(show, false);
    EXPECT_FALSE(model.entries()[0].enabled);
    EXPECT_TRUE(model.entries()[1].checked);
    EXPECT_EQ(model.entries()[1].shortcut, QStringLiteral("Ctrl+Shift+."));
    EXPECT_FALSE(model.entries()[2].enabled); // the separator
    host.checked.clear();
    host.disabled.clear();
    // The menu is still open from the first call; opening it again reads the host afresh, so the
    // changed answers show up.
    model.open(show, false);
    EXPECT_TRUE(model.entries()[0].enabled);
    EXPECT_FALSE(model.entries()[1].checked);
}

// The press only arms the model and is passed on; the release is what changes the mode and is
// taken. The same pair of events leads from idle to the first title, and from a selected title or
// an open menu back to idle.
TEST_F(MenuBarModelTest, AltTappedAloneSelectsFilesAndTappedAgainReturnsToIdle) {
    EXPECT_FALSE(model.flagsChanged(flags(Qt::AltModifier, Qt::Key_Alt)));
    EXPECT_TRUE(model.altArmed());
    EXPECT_TRUE(model.flagsChanged(flags({}, Qt::Key_Alt)));
    EXPECT_EQ(model.mode(), Mode(Selected{files}));
    EXPECT_TRUE(model.showsMnemonics());

    EXPECT_FALSE(model.flagsChanged(flags(Qt::AltModifier, Qt::Key_Alt)));
    EXPECT_TRUE(model.flagsChanged(flags({}, Qt::Key_Alt)));
    EXPECT_EQ(model.mode(), Mode(Idle{}));
    EXPECT_FALSE(model.showsMnemonics());

    // From an open menu too.
    start(Open{net});
    model.flagsChanged(flags(Qt::AltModifier, Qt::Key_Alt));
    EXPECT_TRUE(model.flagsChanged(flags({}, Qt::Key_Alt)));
    EXPECT_EQ(model.mode(), Mode(Idle{}));
    EXPECT_EQ(host.shownTitle, -1);
}

// Each case puts one event between Alt going down and coming up. That must disarm the tap, so the
// release is passed on and the bar stays idle.
TEST_F(MenuBarModelTest, AltWithSomethingElseInBetweenDoesNothing) {
    struct Case {
        const char* name;
        std::function<void()> between;
    };
    const Case cases[] = {
        {"a key", [&] { EXPECT_FALSE(model.keyDown(key(Qt::Key_Q, Qt::AltModifier))); }},
        {"a mouse press", [&] { EXPECT_FALSE(model.mouseDown(Place::elsewhere)); }},
        {"Shift down and up",
         [&] {
             // Alt and Shift are both down here, and Shift is the key that changed.
             EXPECT_FALSE(
                 model.flagsChanged(flags(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Shift)));
             // Shift is up again, so the held modifiers are Alt alone, just as after a plain Alt
             // press. Only the changed key tells the two apart, and the tap must not be armed
             // again.
             EXPECT_FALSE(model.flagsChanged(flags(Qt::AltModifier, Qt::Key_Shift)));
         }},
        {"Ctrl down and up",
         [&] {
             model.flagsChanged(flags(Qt::AltModifier | Qt::ControlModifier, Qt::Key_Control));
             model.flagsChanged(flags(Qt::AltModifier, Qt::Key_Control));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that wrongly selected a title must not spoil the next one.
        model.dismiss();
        model.flagsChanged(flags(Qt::AltModifier, Qt::Key_Alt));
        c.between();
        EXPECT_FALSE(model.flagsChanged(flags({}, Qt::Key_Alt)));
        EXPECT_EQ(model.mode(), Mode(Idle{}));
    }
    // Another modifier tapped alone does nothing either.
    model.flagsChanged(flags(Qt::ControlModifier, Qt::Key_Control));
    // Ctrl is pressed and released exactly as Alt would be, so this shows that the tap depends on
    // which key it was.
    EXPECT_FALSE(model.flagsChanged(flags({}, Qt::Key_Control)));
    EXPECT_EQ(model.mode(), Mode(Idle{}));
}

// With the host reporting an edited text field, an idle bar leaves Alt and Alt+letter to the field
// but still takes F10. The restriction holds for the idle mode only: `editing` stays true to the
// end, yet the last Alt tap is taken.
TEST_F(MenuBarModelTest, WhileTextIsEditedAltIsIgnoredButF10Works) {
    host.editing = true;
    model.flagsChanged(flags(Qt::AltModifier, Qt::Key_Alt));
    EXPECT_FALSE(model.altArmed());
    EXPECT_FALSE(model.flagsChanged(flags({}, Qt::Key_Alt)));
    EXPECT_FALSE(model.keyDown(key(Qt::Key_F, Qt::AltModifier)));
    EXPECT_EQ(model.mode(), Mode(Idle{}));
    EXPECT_TRUE(model.keyDown(key(Qt::Key_F10)));
    EXPECT_EQ(model.mode(), Mode(Selected{files}));
    // Once the bar is in use, Alt tapped alone leaves it again.
    model.flagsChanged(flags(Qt::AltModifier, Qt::Key_Alt));
    EXPECT_TRUE(model.flagsChanged(flags({}, Qt::Key_Alt)));
    EXPECT_EQ(model.mode(), Mode(Idle{}));
}

// Highlighting moves in a ring over the items, and a separator costs no step. The checks use
// titles where the real menus are involved and indices for the small menus made up below.
TEST_F(MenuBarModelTest, HighlightWrapsAndSkipsSeparators) {
    start(Open{files});
    EXPECT_EQ(highlightedTitle(), QStringLiteral("View"));
    model.moveHighlight(-1);
    EXPECT_EQ(highlightedTitle(), QStringLiteral("Quit"));
    model.moveHighlight(1);
    EXPECT_EQ(highlightedTitle(), QStringLiteral("View"));
    // Six steps down from View end on Move to Trash. A separator lies between it and New Folder…,
    // so one step in either direction crosses both the line and the gap.
    for (int i = 0; i < 6; ++i)
        model.moveHighlight(1);
    EXPECT_EQ(highlightedTitle(), QStringLiteral("Move to Trash")); // over the separator
    model.moveHighlight(-1);
    EXPECT_EQ(highlightedTitle(), QStringLiteral("New Folder…"));

    // With nothing highlighted, Down starts at the top and Up at the bottom.
    model.titlePressed(files); // closes it
    // The second press opens the menu again, this time by mouse and so without a highlight.
    model.titlePressed(files);
    EXPECT_EQ(highlightedTitle(), QStringLiteral("(none)"));
    model.moveHighlight(-1);
    EXPECT_EQ(highlightedTitle(), QStringLiteral("Quit"));

    // Separators at both ends, and a menu of separators only.
    model.setMenus(
        {{QStringLiteral("A"),
          {CommandEntry::makeSeparator(), CommanderMenus::commanderMenus(true)[0].entries[0],
           CommandEntry::makeSeparator()}},
         {QStringLiteral("B"), {CommandEntry::makeSeparator()}}});
    // Menu A has a separator at 0, the View entry at 1 and a separator at 2. Opening skips to 1,
    // and a step in either direction passes 2 and 0 and comes round to 1 again.
    model.open(0, true);
    EXPECT_EQ(model.highlighted(), 1);
    model.moveHighlight(1);
    EXPECT_EQ(model.highlighted(), 1);
    model.moveHighlight(-1);
    EXPECT_EQ(model.highlighted(), 1);
    // With separators only there is nothing to land on: the highlight stays empty, and the search
    // for the next item has to end rather than go round for ever.
    model.open(1, true);
    EXPECT_EQ(model.highlighted(), std::nullopt);
    model.moveHighlight(1);
    EXPECT_EQ(model.highlighted(), std::nullopt);
}

// mouseDown returns whether the press is kept from the widget under it. Only a press outside an
// open menu is kept. Presses in the drop-down or on the strip pass and leave the mode alone, so
// the views can handle them.
TEST_F(MenuBarModelTest, MousePresses) {
    struct Row {
        const char* name;
        Mode from;
        Place place;
        bool swallowed;
        Mode to;
    };
    const Row rows[] = {
        {"idle, anywhere", Idle{}, Place::elsewhere, false, Idle{}},
        {"open, outside", Open{mark}, Place::elsewhere, true, Idle{}},
        {"selected, outside: the click goes on", Selected{mark}, Place::elsewhere, false, Idle{}},
        {"open, in the drop-down", Open{mark}, Place::dropDown, false, Open{mark}},
        {"open, on the strip", Open{mark}, Place::titleStrip, false, Open{mark}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.from);
        EXPECT_EQ(model.mouseDown(row.place), row.swallowed);
        EXPECT_EQ(model.mode(), row.to);
    }
}

// Follows the mouse from a title into the drop-down. The numbers passed to titleDragged and
// titleReleased are entry indices in the open menu, and nullopt means the pointer is over no
// entry. In Show, 0 is Refresh, 2 a separator and 3 New Tab.
TEST_F(MenuBarModelTest, TitlePressDragAndRelease) {
    start(Selected{mark}); // letters underlined
    model.titlePressed(show);
    EXPECT_EQ(model.mode(), Mode(Open{show}));
    // Pressing with the mouse drops the underlined letters that the selection by keyboard had
    // turned on.
    EXPECT_FALSE(model.showsMnemonics());
    EXPECT_EQ(model.highlighted(), std::nullopt);

    // Released where it was pressed, without a drag: the menu stays open.
    model.titleReleased(std::nullopt);
    EXPECT_EQ(model.mode(), Mode(Open{show}));
    // Dragged over the entries: they highlight, separators never.
    model.titleDragged(3);
    EXPECT_EQ(highlightedTitle(), QStringLiteral("New Tab"));
    model.titleDragged(2);
    EXPECT_EQ(model.highlighted(), std::nullopt);
    model.titleDragged(0);
    EXPECT_TRUE(model.dragMoved());
    // Removes the show line from the press, leaving only what the release causes.
    host.log.clear();
    // Released over entry 0 after a drag, the button chooses it as Return would: hide at once,
    // refresh from the event loop.
    model.titleReleased(0);
    EXPECT_EQ(model.mode(), Mode(Idle{}));
    settle();
    EXPECT_EQ(host.log, (QStringList{QStringLiteral("hide"), QStringLiteral("perform refresh")}));

    // A drag released off the drop-down leaves it open.
    model.titlePressed(show);
    model.titleDragged(std::nullopt);
    model.titleReleased(std::nullopt);
    EXPECT_EQ(model.mode(), Mode(Open{show}));
    // Pressing the open menu's title closes it.
    model.titlePressed(show);
    EXPECT_EQ(model.mode(), Mode(Idle{}));
    // Dragging with no menu open does nothing.
    model.titleDragged(0);
    // The flag was true during the first drag, so this also shows that it does not outlast the
    // menu.
    EXPECT_FALSE(model.dragMoved());
}

// Titles run from 0 to 5, so 6 is the first index past the end and must be ignored.
TEST_F(MenuBarModelTest, NothingOpensWithoutAWindowOrMenus) {
    model.open(6, true);
    EXPECT_EQ(model.mode(), Mode(Idle{}));
    host.window = false;
    model.open(0, true);
    EXPECT_EQ(model.mode(), Mode(Idle{}));
    host.window = true;

    model.setMenus({});
    // With no title to select, F10 and the Alt tap are not taken, and the keys stay free for the
    // rest of the program.
    EXPECT_FALSE(model.keyDown(key(Qt::Key_F10)));
    model.flagsChanged(flags(Qt::AltModifier, Qt::Key_Alt));
    EXPECT_FALSE(model.flagsChanged(flags({}, Qt::Key_Alt)));
    EXPECT_EQ(model.mode(), Mode(Idle{}));
}

// Replacing the menus while one is open closes it, even when the new set is the same, because the
// open index and the entries belong to the old list. The letters are worked out again, one for
// each of the six titles.
TEST_F(MenuBarModelTest, NewMenusDismiss) {
    start(Open{commands});
    model.setMenus(CommanderMenus::commanderMenus(true));
    EXPECT_EQ(model.mode(), Mode(Idle{}));
    EXPECT_EQ(host.shownTitle, -1);
    EXPECT_EQ(model.titleMnemonics().size(), 6);
}
