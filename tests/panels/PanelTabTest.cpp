/*
 * Checks how a panel's open tabs are saved to and restored from a Preferences file, and how tabs
 * behave at run time. The storage tests work on one file path, filling it through a Preferences
 * object or by hand before restoring, or restoring without filling it; the panel's name, "left" or
 * "right", prefixes the keys. The last two tests need no file: one pushes a history past its
 * limit, the other leaves, switches, enters and closes tabs in turn.
 */
#include "panels/PanelTab.h"
#include "Printers.h"
#include "panels/PanelTabState.h"
#include "settings/Preferences.h"

#include "kit/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
QString storeFile() {
    return QFile::decodeName(TestEnvironment::root()) + QStringLiteral("/tabs.conf");
}
} // namespace

TEST(PanelTabs, FirstStartIsOneHomeTab) {
    Preferences store(storeFile());
    const PanelTabs tabs = PanelTabs::restore(store, QStringLiteral("left"));
    ASSERT_EQ(tabs.tabs.size(), 1);
    EXPECT_EQ(tabs.tabs[0].url, Location::local(QFile::encodeName(QDir::homePath())));
    EXPECT_EQ(tabs.index, 0);
}

TEST(PanelTabs, PathsComeBackByteForByteAndServerTabsAsHome) {
    // A lone E9 byte is not valid UTF-8 and a raw newline would end a line in the file, so this
    // path survives only if it is escaped as bytes. The comma in the first path tests the list
    // separator the same way.
    const QByteArray odd("/tmp/caf\xe9/line\nbreak");
    {
        Preferences store(storeFile());
        PanelTabs tabs;
        tabs.tabs = {PanelTab{Location::local("/srv/plain, with comma"), {}, {}, std::nullopt},
                     PanelTab{Location::local(odd), {}, {}, std::nullopt},
                     PanelTab{Location::server(QStringLiteral("sftp"), QStringLiteral("u"),
                                               QStringLiteral("h"), 22, "/x"),
                              {},
                              {},
                              std::nullopt}};
        // Index 2 is the server tab. It comes back as a home tab instead of being dropped, so the
        // saved index still points at a tab.
        tabs.index = 2;
        tabs.save(store, QStringLiteral("right"));
        store.sync();
    }
    Preferences store(storeFile());
    const PanelTabs restored = PanelTabs::restore(store, QStringLiteral("right"));
    ASSERT_EQ(restored.tabs.size(), 3);
    EXPECT_EQ(restored.tabs[0].url.path(), QByteArray("/srv/plain, with comma"));
    EXPECT_EQ(restored.tabs[1].url.path(), odd);
    EXPECT_EQ(restored.tabs[2].url.path(), QFile::encodeName(QDir::homePath()));
    EXPECT_EQ(restored.index, 2);
    // The other panel's keys are its own.
    EXPECT_EQ(PanelTabs::restore(store, QStringLiteral("left")).tabs.size(), 1);
}

TEST(PanelTabs, TheFileHoldsTheTabsAsTextAPersonCanEdit) {
    {
        Preferences store(storeFile());
        PanelTabs tabs;
        tabs.tabs = {PanelTab{Location::local("/srv/plain"), {}, {}, std::nullopt},
                     PanelTab{Location::local("/tmp/caf\xe9/100%"), {}, {}, std::nullopt}};
        tabs.save(store, QStringLiteral("left"));
        // The right panel gets a list of one, because a single entry must come out as plain text
        // too.
        tabs.tabs.removeLast();
        tabs.save(store, QStringLiteral("right"));
        store.sync();
    }
    QFile file(storeFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    // Byte E9 becomes %E9 and the percent sign itself %25, so /100% and a real escape cannot be
    // confused on reading.
    EXPECT_TRUE(text.contains("\nleft.tabs=/srv/plain, /tmp/caf%E9/100%25\n")) << text.data();
    EXPECT_TRUE(text.contains("\nright.tabs=/srv/plain\n")) << text.data();
    EXPECT_FALSE(text.contains("@Variant")) << text.data();
    EXPECT_FALSE(text.contains("@ByteArray")) << text.data();

    // A list edited by hand is read as it is written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\nleft.tabs=/srv/edited, /tmp/caf%e9\n");
    file.close();
    Preferences store(storeFile());
    const PanelTabs restored = PanelTabs::restore(store, QStringLiteral("left"));
    ASSERT_EQ(restored.tabs.size(), 2);
    EXPECT_EQ(restored.tabs[0].url.path(), QByteArray("/srv/edited"));
    EXPECT_EQ(restored.tabs[1].url.path(), QByteArray("/tmp/caf\xe9"));
}

TEST(PanelTabs, TheOlderVariantFormIsStillRead) {
    // Earlier versions stored a variant list of strings and, for paths that
    // are not UTF-8, bytes; their strings were never percent-encoded.
    struct Case {
        QVariantList stored;
        QList<QByteArray> expected;
    };
    // %41 would decode to "A" if the older form were read like the current one, so it has to come
    // back as it stands.
    const Case cases[] = {
        {{QStringLiteral("/srv/one%41")}, {"/srv/one%41"}},
        {{QByteArray("/tmp/caf\xe9")}, {"/tmp/caf\xe9"}},
        {{QStringLiteral("/a%41"), QByteArray("/tmp/caf\xe9"), QStringLiteral("/b")},
         {"/a%41", "/tmp/caf\xe9", "/b"}},
    };
    for (const Case& c : cases) {
        {
            Preferences store(storeFile());
            store.setValue(QStringLiteral("left.tabs"), c.stored);
            store.sync();
        }
        Preferences store(storeFile());
        QList<QByteArray> paths;
        for (const PanelTab& tab : PanelTabs::restore(store, QStringLiteral("left")).tabs)
            paths.append(tab.url.path());
        EXPECT_EQ(paths, c.expected);
    }
}

TEST(PanelTabs, TheStoredIndexIsClamped) {
    Preferences store(storeFile());
    store.setValue(QStringLiteral("left.tabs"),
                   QStringList{QStringLiteral("/a"), QStringLiteral("/b")});
    // With two tabs the valid indexes are 0 and 1: 9 falls to 1, -4 rises to 0, and 1 stays.
    for (const auto& [stored, expected] : {std::pair{9, 1}, {-4, 0}, {1, 1}}) {
        store.setValue(QStringLiteral("left.tabIndex"), stored);
        EXPECT_EQ(PanelTabs::restore(store, QStringLiteral("left")).index, expected) << stored;
    }
    store.setValue(QStringLiteral("left.tabIndex"), QStringLiteral("not a number"));
    EXPECT_EQ(PanelTabs::restore(store, QStringLiteral("left")).index, 0);
}

TEST(PanelHistory, BackKeepsTheFiftyNewest) {
    QList<Location> back;
    // Pushes /d0 to /d50, one more than fits, so the oldest at the front, /d0, is dropped.
    for (int i = 0; i < 51; ++i)
        PanelHistory::push(back, Location::local("/d" + QByteArray::number(i)));
    ASSERT_EQ(back.size(), 50);
    EXPECT_EQ(back.first().path(), QByteArray("/d1"));
    EXPECT_EQ(back.last().path(), QByteArray("/d50"));
}

TEST(PanelTabState, EachTabKeepsItsOwnHistoryAndClosingSelectsTheNeighbour) {
    const auto at = [](const char* path) { return Location::local(path); };
    PanelTabState state(PanelTabs{{PanelTab{at("/a"), {}, {}, std::nullopt}}, 0});
    EXPECT_FALSE(state.cycled(1));
    EXPECT_FALSE(state.closeSelected());

    state.visited(at("/a"));
    // Leaving records the URL and cursor in the tab selected at that moment, so it comes before
    // the new tab is opened or the index changes.
    state.leaveSelected(at("/b"), QByteArray("x"));
    state.openAfterSelected(PanelTab{at("/b"), {}, {}, std::nullopt});
    ASSERT_EQ(state.index(), 1);
    EXPECT_TRUE(state.back().isEmpty());
    state.visited(at("/b"));
    state.visited(at("/c"));

    // Backwards from the first tab wraps to the last; the selected tab is no
    // choice.
    EXPECT_EQ(state.cycled(1), 0);
    // From index 1 of two tabs, a step of -3 gives -2, which wraps to 0.
    EXPECT_EQ(state.cycled(-3), 0);
    EXPECT_FALSE(state.canSelect(1));
    EXPECT_FALSE(state.canSelect(2));

    state.leaveSelected(at("/d"), std::nullopt);
    state.setIndex(0);
    state.enterSelected();
    EXPECT_EQ(state.back(), QList<Location>{at("/a")});
    EXPECT_EQ(state.selected().cursor, QByteArray("x"));

    state.setIndex(1);
    state.enterSelected();
    EXPECT_EQ(state.back(), (QList<Location>{at("/b"), at("/c")}));
    ASSERT_TRUE(state.closeSelected());
    EXPECT_EQ(state.index(), 0);
    // Tab 0 was left at /b, so that URL, not the /a it started with, is what it holds now.
    EXPECT_EQ(state.selected().url, at("/b"));
}
