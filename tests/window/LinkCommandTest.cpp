#include "AlertScript.h"
#include "QtPrint.h"
#include "WindowFixture.h"

#include "panels/PanelController.h"
#include "window/CommandRoutes.h"
#include "window/CommanderMenus.h"

#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString u(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray linkText(const QByteArray& path) {
    char held[4096] = {};
    const ssize_t size = ::readlink(path.constData(), held, sizeof held - 1);
    return size < 0 ? QByteArray() : QByteArray(held, int(size));
}
} // namespace

using LinkCommandTest = WindowTest;

// The dialog offers the cursor item's own name (its bytes kept, though they
// are not UTF-8) and the three kinds; the link lands in the other panel's
// folder, which then shows it under the cursor.
TEST_F(LinkCommandTest, EachKindIsMadeInTheOtherFolder) {
    tree.create({"left/caf\xe9.txt=odd", "right/taken.txt=mine"});
    open();
    cursorOn(window->left(), "caf\xe9.txt");
    const QByteArray item = tree.path("left/caf\xe9.txt");
    {
        AlertScript script;
        script.press(u("Relative Symbolic Link"));
        ASSERT_TRUE(perform("createLink"));
        ASSERT_EQ(script.forms.size(), 1);
        EXPECT_EQ(script.seen[0], u("Create a link to \u201Ccaf\uFFFD.txt\u201D in:|") +
                                      QFile::decodeName(tree.path("right")) + u("/"));
        EXPECT_EQ(script.forms[0].buttons,
                  QStringList({u("Symbolic Link"), u("Relative Symbolic Link"), u("Hard Link"),
                               u("Cancel")}));
    }
    EXPECT_EQ(linkText(tree.path("right/caf\xe9.txt")), QByteArray("../left/caf\xe9.txt"));
    EXPECT_EQ(read("right/caf\xe9.txt"), "odd");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return window->right()->cursorItem() &&
               window->right()->cursorItem()->name == QByteArray("caf\xe9.txt");
    }));
    {
        AlertScript script;
        script.type(u("absolute"), u("Symbolic Link")).type(u("hard"), u("Hard Link"));
        ASSERT_TRUE(perform("createLink"));
        ASSERT_TRUE(perform("createLink"));
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(linkText(tree.path("right/absolute")), item);
    struct stat one {};
    struct stat two {};
    ASSERT_EQ(::stat(item.constData(), &one), 0);
    ASSERT_EQ(::lstat(tree.path("right/hard").constData(), &two), 0);
    EXPECT_EQ(one.st_ino, two.st_ino);
}

// A taken name is named in an alert and keeps its file; Cancel makes nothing.
TEST_F(LinkCommandTest, TakenNameIsRefusedAndCancelMakesNothing) {
    tree.create({"left/taken.txt=new", "right/taken.txt=mine"});
    open();
    cursorOn(window->left(), "taken.txt");
    AlertScript script;
    script.press(u("Symbolic Link")).press(u("OK")).press(u("Cancel"));
    ASSERT_TRUE(perform("createLink"));
    ASSERT_TRUE(perform("createLink"));
    ASSERT_EQ(script.seen.size(), 3) << script.seen.join(u("\n")).toStdString();
    EXPECT_EQ(script.seen[1], u("Cannot create the link|\u201Ctaken.txt\u201D already exists in "
                                "\u201C") +
                                  QFile::decodeName(tree.path("right")) + u("\u201D."));
    EXPECT_EQ(read("right/taken.txt"), "mine");
    EXPECT_EQ(linkText(tree.path("right/taken.txt")), QByteArray());
}

// On ".." there is nothing to link: no dialog comes up.
TEST_F(LinkCommandTest, NothingToLinkOnTheParentRow) {
    open();
    cursorOn(window->left(), "..");
    AlertScript script;
    ASSERT_TRUE(perform("createLink"));
    EXPECT_TRUE(script.seen.isEmpty()) << script.seen.join(u("\n")).toStdString();
}

// Ctrl+Shift+F5 in the table; a server folder in the other panel is refused
// with a sentence rather than a link into nowhere.
TEST_F(LinkCommandTest, KeyAndServerRefusal) {
    const QList<CommandMenu> menus = CommanderMenus::mainMenu();
    const CommandEntry* entry = CommanderMenus::entryTitled(menus, u("Create Link…"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->command, u("createLink"));
    EXPECT_EQ(entry->key, int(Qt::Key_F5));
    EXPECT_EQ(entry->modifiers, CommandEntry::commandKey | CommandEntry::shiftKey);
    const std::optional<CommandRoute> route = CommandRoutes::of(u("createLink"));
    ASSERT_TRUE(route);
    EXPECT_FALSE(route->isOfferedAt(CommandPlace::server));
    const CommandPlace place = route->placeOf(CommandPlace::local, CommandPlace::server);
    ASSERT_EQ(place, CommandPlace::server);
    const std::optional<Alert> refusal = route->refusalAt(place);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, u("Links are made between local folders"));
    EXPECT_EQ(route->placeOf(CommandPlace::local, CommandPlace::archive), CommandPlace::archive);
}
