#include "panels/PanelTab.h"
#include "Printers.h"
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

TEST(PanelTabs, TheStoredIndexIsClamped) {
    Preferences store(storeFile());
    store.setValue(QStringLiteral("left.tabs"),
                   QStringList{QStringLiteral("/a"), QStringLiteral("/b")});
    for (const auto& [stored, expected] : {std::pair{9, 1}, {-4, 0}, {1, 1}}) {
        store.setValue(QStringLiteral("left.tabIndex"), stored);
        EXPECT_EQ(PanelTabs::restore(store, QStringLiteral("left")).index, expected) << stored;
    }
    store.setValue(QStringLiteral("left.tabIndex"), QStringLiteral("not a number"));
    EXPECT_EQ(PanelTabs::restore(store, QStringLiteral("left")).index, 0);
}

TEST(PanelHistory, BackKeepsTheFiftyNewest) {
    QList<Location> back;
    for (int i = 0; i < 51; ++i)
        PanelHistory::push(back, Location::local("/d" + QByteArray::number(i)));
    ASSERT_EQ(back.size(), 50);
    EXPECT_EQ(back.first().path(), QByteArray("/d1"));
    EXPECT_EQ(back.last().path(), QByteArray("/d50"));
}
