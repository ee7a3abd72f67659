/*
 * Checks how on/off settings come back from a preferences store: the fallback when nothing usable
 * is stored, the value after a store is closed and its file opened again, and where the standard
 * store keeps its file. The first and last tests share Preferences::standard(), and the last one
 * writes to it.
 */
#include "settings/Settings.h"
#include "settings/Notifier.h"
#include "settings/Preferences.h"

#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(Settings, FallbacksWithNothingStored) {
    const bool expected[] = {false, true, true, true, true, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Settings::isOn(Settings::Index(i), Preferences::standard()), expected[i]) << i;
    EXPECT_EQ(Settings::option(Settings::confirmTrash).key, QStringLiteral("confirmTrash"));
}

TEST(Settings, StoredBooleansSurviveAReopenAndOtherValuesReadAsFallback) {
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/quorvane/test.conf");
    {
        // This store goes out of scope before the file is opened again, so the checks below read
        // through a second object.
        Preferences store(file);
        QSignalSpy spy(&Notifier::shared(), &Notifier::settingsChanged);
        Settings::set(Settings::option(Settings::showHidden), true, store);
        Settings::set(Settings::option(Settings::functionBar), false, store);
        // One signal per set call, counted before the direct setValue calls.
        EXPECT_EQ(spy.count(), 2);
        // Neither "maybe" nor the number 0 counts as a stored boolean. Both settings read as on
        // below, although 0 converted as a number would give off.
        store.setValue(QStringLiteral("windowMenu"), QStringLiteral("maybe"));
        store.setValue(QStringLiteral("spaceAdvances"), 0);
    }
    Preferences reopened(file);
    EXPECT_TRUE(Settings::isOn(Settings::option(Settings::showHidden), reopened));
    EXPECT_FALSE(Settings::isOn(Settings::option(Settings::functionBar), reopened));
    EXPECT_TRUE(Settings::isOn(Settings::option(Settings::windowMenu), reopened));
    EXPECT_TRUE(Settings::isOn(Settings::option(Settings::spaceAdvances), reopened));
}

TEST(Settings, StandardStoreLivesUnderTheConfigFolder) {
    Settings::set(Settings::imageGallery, true, Preferences::standard());
    Preferences::standard().sync();
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/quorvane/quorvane.conf");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(Settings::isOn(Settings::imageGallery, Preferences::standard()));
}
