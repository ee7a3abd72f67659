/*
 * Checks the places menu of a panel: the order of its sections, the hotlist that two panels share
 * and what choosing an entry does. The menu is brought up to date when it is about to show, so the
 * helpers emit that signal first, and a test has to fetch the menu again after each change. The
 * panel tests read titles and trigger actions as a user would, while one test builds the entry
 * list directly for a server location. The hotlist itself lives in the standard preferences, not
 * in a panel.
 */
#include "PanelFixture.h"
#include "Printers.h"

#include "panels/Hotlist.h"
#include "panels/ui/PlacesMenu.h"
#include "settings/Preferences.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QToolButton>

namespace {
QMenu* placesMenu(PanelView& panel) {
    QMenu* menu = panel.placesButton()->menu();
    // What the button does before it pops the menu up.
    Q_EMIT menu->aboutToShow();
    return menu;
}

// The menu's titles, separators as "--".
QStringList titles(QMenu* menu) {
    QStringList list;
    for (const QAction* action : menu->actions())
        list.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    return list;
}

// Gives the first action with that title, or null if there is none, which choose() reports as a
// failure.
QAction* actionTitled(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

const QString addTitle = QStringLiteral("Add Current Folder to Hotlist");
const QString removeTitle = QStringLiteral("Remove Current Folder from Hotlist");

class PlacesMenuTest : public PanelTest {
protected:
    // A second panel that reports to the same delegate as the fixture's own, so both behave as the
    // two halves of one window.
    std::unique_ptr<PanelView> makeRight(const QByteArray& folder) {
        auto right = std::make_unique<PanelView>(QStringLiteral("right"));
        right->controller()->setDelegate(&delegate);
        right->controller()->navigate(Location::local(folder), std::nullopt, false, false);
        return right;
    }
    void choose(PanelView& p, const QString& title) {
        QAction* action = actionTitled(placesMenu(p), title);
        // Leaves the helper before a null action could be triggered.
        ASSERT_NE(action, nullptr) << title.toStdString();
        action->trigger();
    }
};
} // namespace

TEST_F(PlacesMenuTest, StandardFoldersThenAnEmptyHotlistThenVolumes) {
    open(tree.path());
    const QStringList list = titles(placesMenu(*view));
    ASSERT_GE(list.size(), 4);
    EXPECT_EQ(list[0], QStringLiteral("Home"));
    const qsizetype add = list.indexOf(addTitle);
    // Index 0 is Home and the entry before the command is a separator, so the command can come at
    // index 2 at the earliest. This also keeps the indexes below from going negative.
    ASSERT_GT(add, 1);
    EXPECT_EQ(list[add - 1], QStringLiteral("--"));
    EXPECT_EQ(list[add + 1], QStringLiteral("--"));
    EXPECT_EQ(list[add + 2], QStringLiteral("Connect to Server\u2026"));
    EXPECT_EQ(list[add + 3], QStringLiteral("--"));
    // One separator each before the hotlist, the server command and the volumes. An empty hotlist
    // adds none of its own.
    EXPECT_EQ(list.count(QStringLiteral("--")), 3);
    // The standard folders sit between Home and the separator, titled by name.
    for (const QString& name : list.mid(1, add - 2))
        EXPECT_TRUE((QStringList{QStringLiteral("Desktop"), QStringLiteral("Documents"),
                                 QStringLiteral("Downloads"), QStringLiteral("Applications")})
                        .contains(name))
            << name.toStdString();
    // The root file system is always mounted.
    EXPECT_TRUE(list.mid(add + 4).contains(QStringLiteral("/"))) << list.join(u' ').toStdString();
}

TEST_F(PlacesMenuTest, TheHotlistIsSharedByBothPanels) {
    tree.create({"one/", "two/", "three/"});
    open(tree.path("one"));
    auto right = makeRight(tree.path("two"));

    choose(*view, addTitle);
    panel->navigate(Location::local(tree.path("three")));
    choose(*view, addTitle);
    // The right panel's menu, opened afterwards, lists both in the order added.
    const QStringList rightTitles = titles(placesMenu(*right));
    // The menu shows text while the tree hands out bytes, so the path is decoded as a file name
    // before the two are compared.
    const QString one = QFile::decodeName(tree.path("one"));
    const QString three = QFile::decodeName(tree.path("three"));
    const qsizetype at = rightTitles.indexOf(one);
    ASSERT_GE(at, 0) << rightTitles.join(u' ').toStdString();
    // value() yields an empty string past the end of the list, so a missing entry fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(rightTitles.value(at + 1), three);
    EXPECT_EQ(rightTitles.value(at + 2), addTitle);

    // Choosing an entry navigates with history.
    choose(*right, one);
    EXPECT_EQ(right->controller()->currentURL().path(), tree.path("one"));
    EXPECT_EQ(right->controller()->backHistory().last().path(), tree.path("two"));
    // The right panel now stands in a listed folder, so the command has changed from adding to
    // removing.
    choose(*right, removeTitle);
    EXPECT_EQ(Hotlist::paths(Preferences::standard()), QByteArrayList{tree.path("three")});
    // The left panel sees the removal; its own folder is still listed.
    const QStringList leftTitles = titles(placesMenu(*view));
    EXPECT_FALSE(leftTitles.contains(one));
    EXPECT_TRUE(leftTitles.contains(removeTitle));
}

TEST_F(PlacesMenuTest, AGoneHotlistFolderAlertsAndThePanelStays) {
    tree.create({"here/", "gone/"});
    // Listed through the store while the folder exists and deleted afterwards. The menu still has
    // to offer it, as the failure is only reported on choosing it.
    Hotlist::toggle(Preferences::standard(), Location::local(tree.path("gone")));
    ASSERT_TRUE(QDir(QFile::decodeName(tree.path("gone"))).removeRecursively());
    open(tree.path("here"));
    choose(*view, QFile::decodeName(tree.path("gone")));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Cannot open \u201C")))
        << alerts[0].toStdString();
    // A failed visit must not leave the panel in a folder that is gone.
    EXPECT_EQ(panel->currentURL().path(), tree.path("here"));
}

TEST(PlacesEntriesTest, OnAServerTheHotlistCommandIsMissing) {
    const Location server =
        Location::server(QStringLiteral("sftp"), QStringLiteral("u"), QStringLiteral("h"), 0, "/a");
    const QList<PlaceVolumes::Volume> volumes = {{"/media/x", QStringLiteral("X"), false}};
    // The hotlist and the volumes are passed in, so neither the preferences nor the mounts of the
    // machine play a part.
    const QList<PlacesMenu::Entry> entries = PlacesMenu::entries(server, {"/a"}, volumes);
    for (const PlacesMenu::Entry& entry : entries)
        EXPECT_NE(entry.kind, PlacesMenu::Entry::toggleHotlist);
    ASSERT_GE(entries.size(), 3);
    // Checked from the end, because the number of standard folders at the front depends on the
    // machine. Backwards come the volume, a separator, the server command, a separator and the
    // hotlist folder.
    EXPECT_EQ(entries.last().title, QStringLiteral("X"));
    EXPECT_EQ(entries.last().location, Location::local("/media/x"));
    EXPECT_EQ(entries[entries.size() - 2].kind, PlacesMenu::Entry::separator);
    EXPECT_EQ(entries[entries.size() - 3].kind, PlacesMenu::Entry::connectToServer);
    EXPECT_EQ(entries[entries.size() - 4].kind, PlacesMenu::Entry::separator);
    EXPECT_EQ(entries[entries.size() - 5].title, QStringLiteral("/a"));
}

// Qt names where the desktop folder would be whether or not it was made; the
// menu offers it only while it is there.
TEST_F(PlacesMenuTest, OffersOnlyStandardFoldersThatExist) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    ASSERT_FALSE(desktop.isEmpty());
    // Should the desktop be set to the home folder itself, the removal below would empty the home.
    // The test stops here in that case.
    ASSERT_NE(QDir::cleanPath(desktop), QDir::cleanPath(QDir::homePath()));
    // Gives a known start, whether or not the folder was there before.
    QDir(desktop).removeRecursively();
    open(tree.path());
    EXPECT_FALSE(titles(placesMenu(*view)).contains(QStringLiteral("Desktop")));
    ASSERT_TRUE(QDir().mkpath(desktop));
    EXPECT_TRUE(titles(placesMenu(*view)).contains(QStringLiteral("Desktop")));
    // A file where the folder would be is no place either.
    ASSERT_TRUE(QDir(desktop).removeRecursively());
    QFile file(desktop);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(titles(placesMenu(*view)).contains(QStringLiteral("Desktop")));
    // Frees the name again, so that a desktop folder can be made there later.
    QFile::remove(desktop);
}
