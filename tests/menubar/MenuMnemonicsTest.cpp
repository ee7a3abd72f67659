#include "menubar/MenuMnemonics.h"
#include "window/CommanderMenus.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {
struct Expected {
    const char* title;
    const char* letter; // "" for none
    std::optional<int> position;
};

// The mnemonics of one menu of the in-window table, compared row by row.
void expectMenu(const QString& menuTitle, const std::vector<Expected>& rows) {
    QList<CommandMenu> menus = CommanderMenus::commanderMenus(true);
    const auto menu = std::find_if(menus.begin(), menus.end(),
                                   [&](const CommandMenu& m) { return m.title == menuTitle; });
    ASSERT_NE(menu, menus.end());
    QStringList titles;
    for (const CommandEntry& entry : menu->entries)
        titles << (entry.separator ? QString() : entry.title);
    const QList<std::optional<int>> found = MenuMnemonics::mnemonics(titles);
    ASSERT_EQ(titles.size(), qsizetype(rows.size()));
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const Expected& row = rows[size_t(i)];
        EXPECT_EQ(titles[i], QString::fromUtf8(row.title));
        EXPECT_EQ(found[i], row.position) << row.title;
        EXPECT_EQ(MenuMnemonics::letter(titles[i], found[i]).toStdString(), row.letter)
            << row.title;
    }
}
} // namespace

TEST(MenuMnemonics, TheSixTitlesShareTheirLetters) {
    QStringList titles;
    for (const CommandMenu& menu : CommanderMenus::commanderMenus(true))
        titles << menu.title;
    const QList<std::optional<int>> found = MenuMnemonics::mnemonics(titles);
    QStringList letters;
    for (qsizetype i = 0; i < titles.size(); ++i)
        letters << MenuMnemonics::letter(titles[i], found[i]);
    EXPECT_EQ(letters.join(u' '), QStringLiteral("f m c n s o"));
    // The C of Configuration is taken by Commands: its o, the second letter.
    EXPECT_EQ(found[5], 1);
}

// On Linux the Files menu says "Reveal in File Manager"; its letter is still
// the i of "in". "Move to Trash" gets t from the first word starting with
// a free letter: the t of "to".
TEST(MenuMnemonics, FilesMenuItems) {
    expectMenu(QStringLiteral("Files"), {
                                            {"View", "v", 0},
                                            {"Edit", "e", 0},
                                            {"Copy…", "c", 0},
                                            {"Move…", "m", 0},
                                            {"Rename", "r", 0},
                                            {"New Folder…", "n", 0},
                                            {"", "", std::nullopt},
                                            {"Move to Trash", "t", 5},
                                            {"Delete Permanently…", "d", 0},
                                            {"", "", std::nullopt},
                                            {"Pack…", "p", 0},
                                            {"Unpack…", "u", 0},
                                            {"Multi-Rename…", "l", 2},
                                            {"", "", std::nullopt},
                                            {"Reveal in File Manager", "i", 7},
                                            {"Copy Path", "o", 1},
                                            {"Properties…", "s", 9},
                                            {"Create Link…", "a", 3},
                                            {"", "", std::nullopt},
                                            {"Quit", "q", 0},
                                        });
}

TEST(MenuMnemonics, CommandsMenuItems) {
    expectMenu(QStringLiteral("Commands"), {
                                               {"Open Terminal Here", "o", 0},
                                               {"Calculate Folder Sizes", "c", 0},
                                               {"Find Files…", "f", 0},
                                               {"", "", std::nullopt},
                                               {"Back", "b", 0},
                                               // F by Find Files…, o by Open Terminal Here
                                               {"Forward", "r", 2},
                                               {"Parent Folder", "p", 0},
                                               {"Home", "h", 0},
                                               {"Go to Path…", "g", 0},
                                               {"Places and Hotlist", "a", 7},
                                               {"Left Panel Disk / Places…", "l", 0},
                                               {"Right Panel Disk / Places…", "d", 12},
                                               {"", "", std::nullopt},
                                               {"Swap Panels", "s", 0},
                                               {"Target = Source", "t", 0},
                                               {"Command Line", "m", 2},
                                               {"", "", std::nullopt},
                                               // C, F and r are taken
                                               {"Create Checksum File…", "e", 2},
                                               {"Verify Checksum File", "v", 0},
                                               {"", "", std::nullopt},
                                               // m by Command Line, n and y then
                                               {"Compare Panels", "n", 10},
                                               {"Compare Panels by Content", "y", 16},
                                               {"Synchronize Folders…", "i", 8},
                                           });
}

TEST(MenuMnemonics, CandidateOrder) {
    struct Case {
        const char* name;
        QStringList titles;
        QList<std::optional<int>> expected;
    };
    const Case cases[] = {
        {"first letter first", {QStringLiteral("Alpha")}, {0}},
        // a word start before any later letter of the first word
        {"word start before inner letters", {QStringLiteral("ab"), QStringLiteral("a bc")}, {0, 2}},
        // no free word start: letters from the start
        {"inner letter",
         {QStringLiteral("ab"), QStringLiteral("ab x"), QStringLiteral("abx")},
         {0, 3, 1}},
        {"nothing free",
         {QStringLiteral("ab"), QStringLiteral("b"), QStringLiteral("ab")},
         {0, 0, std::nullopt}},
        {"digit when the letters are taken", {QStringLiteral("a"), QStringLiteral("a2")}, {0, 1}},
        // "1st": 1 is no letter, so position 0 is no candidate; s is a word start
        {"leading digit", {QStringLiteral("1st")}, {1}},
        {"upper and lower case are one letter",
         {QStringLiteral("Mark"), QStringLiteral("mode")},
         {0, 1}},
        {"punctuation only", {QStringLiteral("= …")}, {std::nullopt}},
        {"empty title", {QString(), QStringLiteral("E")}, {std::nullopt, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuMnemonics::mnemonics(c.titles), c.expected) << c.name;
}

// A letter written as a base and a combining accent is one character: one
// position, underlined as a whole.
TEST(MenuMnemonics, PositionsCountUserPerceivedCharacters) {
    const QString title = QStringLiteral("e\u0301te\u0301 E\u0301t");
    EXPECT_EQ(MenuMnemonics::characters(title).size(), 6);
    const QList<std::optional<int>> found =
        MenuMnemonics::mnemonics({QStringLiteral("x"), title, QStringLiteral("E\u0301cole")});
    EXPECT_EQ(found[1], 0);
    EXPECT_EQ(MenuMnemonics::letter(title, 0), QStringLiteral("e\u0301"));
    // é is taken, whether upper or lower case; the next candidate is c.
    EXPECT_EQ(found[2], 1);
    const std::optional<MenuMnemonics::Span> span = MenuMnemonics::span(title, 4);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->start, 6);
    EXPECT_EQ(span->length, 2);
    EXPECT_EQ(MenuMnemonics::span(title, 0)->length, 2);
    EXPECT_FALSE(MenuMnemonics::span(title, 6));
    EXPECT_TRUE(MenuMnemonics::letter(title, 6).isEmpty());
    EXPECT_TRUE(MenuMnemonics::letter(title, std::nullopt).isEmpty());
}
